/*
 * Wraps one of two sources behind a single forward-only row reader: a SQLite prepared statement
 * stepped one row at a time, or a PostgreSQL result held whole in memory. The constructors record
 * each column's lower-cased name and how its values are read (Yes/No, date/time, or by PostgreSQL
 * type). Each field read finds the column by name and converts the current row's value to a Value.
 * A SQLite set needs Start once before any field is read. Close hands the statement back to its
 * session, or finalizes or clears it, and the destructor and move assignment both go through it.
 */
#include "datastore/RecordSet.h"

#include "core/Clock.h"
#include "core/Text.h"
#include "datastore/DataStoreSession.h"
#include "datastore/PgConnection.h"

namespace vellumark {

RecordSet::RecordSet(std::shared_ptr<DataStoreSession> session, std::string sqlText,
                     sqlite3_stmt* statement)
    : session_(std::move(session)), sqlText_(std::move(sqlText)), statement_(statement) {
    int n = sqlite3_column_count(statement_);
    lowerNames_.reserve(n);
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(statement_, i);
        lowerNames_.push_back(ToLowerAscii(name ? name : ""));
        // The declared type is upper-cased before comparing, so "yesno" in a table definition
        // still marks the column. A column with no declared type, such as an expression, gets
        // neither flag and reads by its stored type.
        const char* decl = sqlite3_column_decltype(statement_, i);
        std::string type = decl ? ToUpperAscii(decl) : "";
        yesNo_.push_back(type == "YESNO");
        dateTime_.push_back(type == "DATETIME");
    }
}

namespace {
enum PgKind { kPgText, kPgInteger, kPgReal, kPgBool, kPgYesNo, kPgDateTime };
}  // namespace

RecordSet::RecordSet(std::shared_ptr<DataStoreSession> session, PGresult* result,
                     const PgConnection* server)
    : session_(std::move(session)), result_(result) {
    const int n = PQnfields(result_);
    for (int i = 0; i < n; ++i) {
        lowerNames_.push_back(ToLowerAscii(PQfname(result_, i)));
        int kind = kPgText;
        switch (PQftype(result_, i)) {
            case 20:  // int8
            case 21:  // int2
            case 23:  // int4
            case 26:  // oid
                kind = kPgInteger;
                break;
            case 700:   // float4
            case 701:   // float8
            case 1700:  // numeric
                kind = kPgReal;
                break;
            case 16:  // bool
                kind = kPgBool;
                break;
            default:
                break;
        }
        // The server's checks override the type code. The date/time check runs last, so a column
        // reported as both reads as a date.
        if (server && server->IsYesNo(result_, i)) kind = kPgYesNo;
        if (server && server->IsDateTime(result_, i)) kind = kPgDateTime;
        kinds_.push_back(kind);
    }
    // A PostgreSQL result is already fetched, so it has no Start step: its first row, if any, is
    // current at once, and an empty result starts at its end.
    row_ = 0;
    hasRow_ = PQntuples(result_) > 0;
}

RecordSet::~RecordSet() {
    Close();
}

RecordSet::RecordSet(RecordSet&& o) noexcept {
    *this = std::move(o);
}

RecordSet& RecordSet::operator=(RecordSet&& o) noexcept {
    if (this != &o) {
        Close();
        session_ = std::move(o.session_);
        sqlText_ = std::move(o.sqlText_);
        statement_ = o.statement_;
        result_ = o.result_;
        row_ = o.row_;
        kinds_ = std::move(o.kinds_);
        hasRow_ = o.hasRow_;
        lowerNames_ = std::move(o.lowerNames_);
        yesNo_ = std::move(o.yesNo_);
        dateTime_ = std::move(o.dateTime_);
        error_ = std::move(o.error_);
        // The moved-from set is left not open, so its destructor releases nothing now owned here.
        o.statement_ = nullptr;
        o.result_ = nullptr;
        o.hasRow_ = false;
    }
    return *this;
}

bool RecordSet::Start(std::string* error) {
    // Returns true both with a first row and with none (SQLITE_DONE). Only a failed step returns
    // false, filling error with the connection's message.
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) {
        hasRow_ = true;
        return true;
    }
    hasRow_ = false;
    if (rc == SQLITE_DONE) return true;
    if (error) *error = sqlite3_errmsg(sqlite3_db_handle(statement_));
    return false;
}

void RecordSet::MoveNext() {
    if (result_) {
        // Example: with 3 rows and row_ at 2, row_ becomes 3, which is not below 3, so the set is
        // at its end and later calls do nothing.
        if (hasRow_) hasRow_ = ++row_ < PQntuples(result_);
        return;
    }
    // A finished or failed statement is not stepped again. A failing step ends the rows and keeps
    // its message in error_.
    if (!statement_ || !hasRow_) return;
    int rc = sqlite3_step(statement_);
    hasRow_ = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        error_ = sqlite3_errmsg(sqlite3_db_handle(statement_));
}

void RecordSet::Close() {
    if (statement_) {
        // With a session, the statement goes back to it under its SQL text rather than being
        // finalized. session_ is dropped only afterwards, since Release needs it.
        if (session_)
            session_->Release(sqlText_, statement_);
        else
            sqlite3_finalize(statement_);
    }
    statement_ = nullptr;
    if (result_) PQclear(result_);
    result_ = nullptr;
    hasRow_ = false;
    session_.reset();
}

int RecordSet::ColumnIndex(std::string_view name) const {
    std::string lower = ToLowerAscii(name);
    // A name may come qualified ("t_Tables.TableName"); the layer reports bare column names.
    if (auto dot = lower.rfind('.'); dot != std::string::npos) lower = lower.substr(dot + 1);
    for (std::size_t i = 0; i < lowerNames_.size(); ++i)
        if (lowerNames_[i] == lower) return static_cast<int>(i);
    return -1;
}

bool RecordSet::FieldExists(std::string_view name) const {
    return ColumnIndex(name) >= 0;
}

// Reads row_ or the statement's current row without checking that one exists; Field checks AtEnd
// first.
Value RecordSet::ColumnValue(int i) const {
    if (result_) {
        if (PQgetisnull(result_, row_, i)) return Value::Null();
        std::string text(PQgetvalue(result_, row_, i),
                         static_cast<std::size_t>(PQgetlength(result_, row_, i)));
        switch (kinds_[i]) {
            case kPgInteger:
                return Value::Integer(std::stoll(text));
            case kPgReal:
                return Value::Real(std::stod(text));
            case kPgBool:
                return Value::YesNo(text == "t");
            case kPgYesNo:
                return Value::YesNo(std::stoll(text) != 0);
            case kPgDateTime: {
                LocalTime when{};
                // A date/time is shown in the general date format; text that does not parse as an
                // ISO date and time comes back unchanged.
                if (ParseIsoDateTime(text, when)) return Value::Text(FormatGeneralDate(when));
                return Value::Text(std::move(text));
            }
            default:
                return Value::Text(std::move(text));
        }
    }
    switch (sqlite3_column_type(statement_, i)) {
        case SQLITE_NULL:
            return Value::Null();
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(statement_, i);
            return yesNo_[i] ? Value::YesNo(v != 0) : Value::Integer(v);
        }
        case SQLITE_FLOAT: {
            double v = sqlite3_column_double(statement_, i);
            return yesNo_[i] ? Value::YesNo(v != 0) : Value::Real(v);
        }
        default: {
            const unsigned char* t = sqlite3_column_text(statement_, i);
            std::string text(t ? reinterpret_cast<const char*>(t) : "",
                             static_cast<std::size_t>(sqlite3_column_bytes(statement_, i)));
            // A Yes/No column stored as text goes through Value's own text-to-Boolean rule. The
            // Yes/No flag is checked before the date flag.
            if (yesNo_[i]) return Value::YesNo(Value::Text(text).AsBool());
            if (dateTime_[i]) {
                LocalTime when{};
                if (ParseIsoDateTime(text, when)) return Value::Text(FormatGeneralDate(when));
            }
            return Value::Text(std::move(text));
        }
    }
}

Value RecordSet::Field(std::string_view name) const {
    if (AtEnd()) return Value::Null();
    int i = ColumnIndex(name);
    if (i < 0) return Value::Null();
    return ColumnValue(i);
}

Value RecordSet::StoredValue(int i) const {
    // Unlike Field, nothing is turned into Yes/No or dates. PostgreSQL Yes/No and Boolean columns
    // come back as integers (Boolean as 1 or 0), and every other column, real numbers included,
    // comes back as its text.
    if (AtEnd()) return Value::Null();
    if (result_) {
        if (PQgetisnull(result_, row_, i)) return Value::Null();
        std::string text(PQgetvalue(result_, row_, i),
                         static_cast<std::size_t>(PQgetlength(result_, row_, i)));
        if (kinds_[i] == kPgInteger || kinds_[i] == kPgYesNo)
            return Value::Integer(std::stoll(text));
        if (kinds_[i] == kPgBool) return Value::Integer(text == "t" ? 1 : 0);
        return Value::Text(std::move(text));
    }
    switch (sqlite3_column_type(statement_, i)) {
        case SQLITE_NULL:
            return Value::Null();
        case SQLITE_INTEGER:
            return Value::Integer(sqlite3_column_int64(statement_, i));
        case SQLITE_FLOAT:
            return Value::Real(sqlite3_column_double(statement_, i));
        default: {
            const unsigned char* t = sqlite3_column_text(statement_, i);
            return Value::Text(
                std::string(t ? reinterpret_cast<const char*>(t) : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(statement_, i))));
        }
    }
}

std::vector<std::string> RecordSet::ColumnNames() const {
    std::vector<std::string> names;
    if (result_) {
        // Names keep the case the query gave them, unlike the lower-cased copies used for lookup.
        // A set that is not open gives an empty list.
        for (int i = 0; i < PQnfields(result_); ++i) names.emplace_back(PQfname(result_, i));
        return names;
    }
    if (!statement_) return names;
    for (int i = 0; i < sqlite3_column_count(statement_); ++i)
        names.emplace_back(sqlite3_column_name(statement_, i));
    return names;
}

}  // namespace vellumark
