#include "server/OdbcStatementReader.h"

#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <cstdio>

#include "core/Clock.h"
#include "core/Text.h"
#include "server/OdbcText.h"

namespace vellumark {

namespace {

// SQL Server's own type codes, as its drivers report them.
constexpr SQLSMALLINT kSqlSsVariant = -150;
constexpr SQLSMALLINT kSqlSsTime2 = -154;
constexpr SQLSMALLINT kSqlSsTimestampOffset = -155;

enum class ColumnKind { Integer, Bit, Real, DateTime, Binary, Text };

struct Column {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
};

ColumnKind KindOf(SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits) {
    switch (type) {
        case SQL_BIT:
            return ColumnKind::Bit;
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return ColumnKind::Integer;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return (digits == 0 && size <= 18) ? ColumnKind::Integer : ColumnKind::Real;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return ColumnKind::Real;
        case SQL_DATETIME:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case kSqlSsTime2:
        case kSqlSsTimestampOffset:
            return ColumnKind::DateTime;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return ColumnKind::Binary;
        case kSqlSsVariant:
        default:
            return ColumnKind::Text;
    }
}

class Reader {
  public:
    explicit Reader(SQLHSTMT statement) : stmt_(statement) {}

    // Reads the current result set. False when reading failed (the errors are in `errors`).
    bool ReadResultSet(ServerResultSet& set, std::vector<OdbcDiagnostic>& errors) {
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_, &count))) return Fail(errors);
        std::vector<Column> columns(static_cast<std::size_t>(count));
        for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
            if (!Describe(i, columns[i - 1])) return Fail(errors);
            set.columnNames.push_back(columns[i - 1].name);
            set.lowerNames.push_back(ToLowerAscii(columns[i - 1].name));
        }
        for (;;) {
            SQLRETURN rc = SQLFetch(stmt_);
            if (rc == SQL_NO_DATA) return true;
            if (!SQL_SUCCEEDED(rc)) return Fail(errors);
            std::vector<Value> row;
            row.reserve(columns.size());
            for (std::size_t c = 0; c < columns.size(); ++c) {
                Value v;
                if (!ReadField(static_cast<SQLUSMALLINT>(c + 1), columns[c].kind, v))
                    return Fail(errors);
                row.push_back(std::move(v));
            }
            set.rows.push_back(std::move(row));
        }
    }

  private:
    bool Fail(std::vector<OdbcDiagnostic>& errors) {
        auto found = ReadOdbcDiagnostics(SQL_HANDLE_STMT, stmt_);
        bool any = false;
        for (OdbcDiagnostic& d : found) {
            if (d.sqlState == "01004") continue;  // our own chunked reads
            errors.push_back(std::move(d));
            any = true;
        }
        if (!any) errors.push_back({"HY000", 0, "Reading the rows of the statement failed."});
        return false;
    }

    bool Describe(SQLUSMALLINT index, Column& column) {
        SqlWideString name(256, 0);
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        SQLRETURN rc =
            SQLDescribeColW(stmt_, index, name.data(), static_cast<SQLSMALLINT>(name.size()),
                            &nameLength, &type, &size, &digits, &nullable);
        if (!SQL_SUCCEEDED(rc)) return false;
        if (nameLength >= static_cast<SQLSMALLINT>(name.size())) {
            name.assign(static_cast<std::size_t>(nameLength) + 1, 0);
            rc = SQLDescribeColW(stmt_, index, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                 &nameLength, &type, &size, &digits, &nullable);
            if (!SQL_SUCCEEDED(rc)) return false;
        }
        name.resize(static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0)));
        column.name = SqlWideToUtf8(name);
        column.kind = KindOf(type, size, digits);
        return true;
    }

    bool ReadField(SQLUSMALLINT index, ColumnKind kind, Value& out) {
        SQLLEN indicator = 0;
        switch (kind) {
            case ColumnKind::Integer: {
                std::int64_t v = 0;
                if (!SQL_SUCCEEDED(
                        SQLGetData(stmt_, index, SQL_C_SBIGINT, &v, sizeof v, &indicator)))
                    return false;
                out = indicator == SQL_NULL_DATA ? Value::Null() : Value::Integer(v);
                return true;
            }
            case ColumnKind::Bit: {
                unsigned char v = 0;
                if (!SQL_SUCCEEDED(SQLGetData(stmt_, index, SQL_C_BIT, &v, sizeof v, &indicator)))
                    return false;
                out = indicator == SQL_NULL_DATA ? Value::Null() : Value::Integer(v ? 1 : 0);
                return true;
            }
            case ColumnKind::Real: {
                double v = 0;
                if (!SQL_SUCCEEDED(
                        SQLGetData(stmt_, index, SQL_C_DOUBLE, &v, sizeof v, &indicator)))
                    return false;
                out = indicator == SQL_NULL_DATA ? Value::Null() : Value::Real(v);
                return true;
            }
            case ColumnKind::DateTime: {
                SQL_TIMESTAMP_STRUCT t{};
                if (!SQL_SUCCEEDED(
                        SQLGetData(stmt_, index, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicator)))
                    return false;
                if (indicator == SQL_NULL_DATA) {
                    out = Value::Null();
                } else {
                    LocalTime lt{};
                    lt.tm_year = t.year - 1900;
                    lt.tm_mon = t.month - 1;
                    lt.tm_mday = t.day;
                    lt.tm_hour = t.hour;
                    lt.tm_min = t.minute;
                    lt.tm_sec = t.second;
                    out = Value::Text(FormatGeneralDate(lt));
                }
                return true;
            }
            case ColumnKind::Binary:
                return ReadBinary(index, out);
            case ColumnKind::Text:
                return ReadText(index, out);
        }
        return false;
    }

    // Long texts (procedure bodies, job commands) come in pieces of the buffer's size.
    bool ReadText(SQLUSMALLINT index, Value& out) {
        SqlWideString text;
        bool isNull = false;
        const SQLLEN bufferBytes = static_cast<SQLLEN>(wide_.size() * sizeof(SQLWCHAR));
        for (;;) {
            SQLLEN indicator = 0;
            SQLRETURN rc =
                SQLGetData(stmt_, index, SQL_C_WCHAR, wide_.data(), bufferBytes, &indicator);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) return false;
            if (indicator == SQL_NULL_DATA) {
                isNull = true;
                break;
            }
            const std::size_t capacity = wide_.size() - 1;  // one unit for the terminator
            bool truncated = rc == SQL_SUCCESS_WITH_INFO &&
                             (indicator == SQL_NO_TOTAL ||
                              static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) > capacity);
            std::size_t units =
                truncated ? capacity : static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
            text.append(wide_.data(), std::min(units, capacity));
            if (!truncated) break;
        }
        out = isNull ? Value::Null() : Value::Text(SqlWideToUtf8(text));
        return true;
    }

    // Binary values read as text: "0x" and two hexadecimal digits per byte.
    bool ReadBinary(SQLUSMALLINT index, Value& out) {
        std::string hex = "0x";
        bool isNull = false;
        for (;;) {
            SQLLEN indicator = 0;
            SQLRETURN rc = SQLGetData(stmt_, index, SQL_C_BINARY, bytes_.data(),
                                      static_cast<SQLLEN>(bytes_.size()), &indicator);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) return false;
            if (indicator == SQL_NULL_DATA) {
                isNull = true;
                break;
            }
            bool truncated =
                rc == SQL_SUCCESS_WITH_INFO &&
                (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > bytes_.size());
            std::size_t n = truncated ? bytes_.size() : static_cast<std::size_t>(indicator);
            for (std::size_t i = 0; i < n && i < bytes_.size(); ++i) {
                char two[3];
                std::snprintf(two, sizeof two, "%02X", bytes_[i]);
                hex += two;
            }
            if (!truncated) break;
        }
        out = isNull ? Value::Null() : Value::Text(hex);
        return true;
    }

    SQLHSTMT stmt_;
    SqlWideString wide_ = SqlWideString(8192, 0);
    std::vector<unsigned char> bytes_ = std::vector<unsigned char>(8192);
};

}  // namespace

namespace {

SQLHSTMT StartStatement(SQLHDBC dbc, int queryTimeoutSeconds,
                        std::vector<OdbcDiagnostic>& problems) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
        problems = ReadOdbcDiagnostics(SQL_HANDLE_DBC, dbc);
        if (problems.empty()) problems.push_back({"HY000", 0, "Cannot start a statement."});
        return SQL_NULL_HSTMT;
    }
    if (queryTimeoutSeconds > 0)
        SQLSetStmtAttr(
            stmt, SQL_ATTR_QUERY_TIMEOUT,
            reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(queryTimeoutSeconds)), 0);
    return stmt;
}

bool IsLostConnection(const OdbcDiagnostic& d) {
    return d.sqlState.rfind("08", 0) == 0;
}

// The stream from the server broke off: FreeTDS reports an unexpected end of it (20017) or a
// failed read or write (20004, 20006) as a message of its own before any lost link.
bool IsBrokenStream(const OdbcDiagnostic& d) {
    return d.nativeError == 20017 || d.nativeError == 20004 || d.nativeError == 20006;
}

bool IsTimeOut(const OdbcDiagnostic& d) {
    return d.sqlState == "HYT00" || d.sqlState == "HYT01";
}

}  // namespace

OdbcStatementResult RunOdbcStatement(SQLHDBC dbc, const std::string& sql, int queryTimeoutSeconds) {
    OdbcStatementResult result;
    result.rows = std::make_shared<ServerStatementImpl>();

    SQLHSTMT stmt = StartStatement(dbc, queryTimeoutSeconds, result.executeMessages);
    if (stmt == SQL_NULL_HSTMT) return result;

    SqlWideString text = Utf8ToSqlWide(sql);
    SQLRETURN rc = SQLExecDirectW(stmt, text.data(), static_cast<SQLINTEGER>(text.size()));
    if (rc != SQL_SUCCESS && rc != SQL_NO_DATA)
        result.executeMessages = ReadOdbcDiagnostics(SQL_HANDLE_STMT, stmt);

    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) {
        Reader reader(stmt);
        for (;;) {
            SQLSMALLINT columns = 0;
            if (SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)) && columns > 0) {
                ServerResultSet set;
                bool ok = reader.ReadResultSet(set, result.readErrors);
                result.rows->sets.push_back(std::move(set));
                if (!ok) break;
            }
            rc = SQLMoreResults(stmt);
            if (rc == SQL_NO_DATA) break;
            if (rc == SQL_ERROR) {
                for (OdbcDiagnostic& d : ReadOdbcDiagnostics(SQL_HANDLE_STMT, stmt))
                    result.readErrors.push_back(std::move(d));
                break;
            }
            if (!SQL_SUCCEEDED(rc)) break;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    result.rows->open = !result.rows->sets.empty();
    return result;
}

std::string OdbcBatchText(const std::vector<std::string>& statements) {
    // A marker first as well: a batch whose first result is an error loses the rest of its
    // results in FreeTDS, so the first statement must not come first.
    std::string text = std::string("SELECT 0 AS [") + kBatchStatementEnd + "];\n";
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::string& statement = statements[i];
        text += statement;
        const std::size_t last = statement.find_last_not_of(" \t\r\n");
        if (last == std::string::npos || statement[last] != ';') text += ";";
        text += "\nSELECT " + std::to_string(i + 1) + " AS [" + kBatchStatementEnd + "];\n";
    }
    return text;
}

namespace {

// The answer of one statement of a batch, built step by step as the driver moves through its
// part of the answer (SQLExecDirect or SQLMoreResults, then the rows of a result set). The
// first step stands for what SQLExecDirect would have done for the statement alone, every
// later one for a SQLMoreResults; RunOdbcStatement's rules are applied to them.
class BatchStatement {
  public:
    BatchStatement() { result_.rows = std::make_shared<ServerStatementImpl>(); }

    // A step of the driver that landed inside the statement's part (not on its marker).
    void Step(SQLRETURN rc, std::vector<OdbcDiagnostic> messages) {
        if (steps_++ == 0) {
            First(rc, std::move(messages));
        } else if (!stopped_ && rc == SQL_ERROR) {
            for (OdbcDiagnostic& d : messages) result_.readErrors.push_back(std::move(d));
            stopped_ = true;
        }
    }

    // The step that landed on the statement's marker: its end.
    void End(SQLRETURN rc, std::vector<OdbcDiagnostic> messages) {
        if (steps_++ == 0) {
            First(rc, std::move(messages));
        } else if (!stopped_ && rc != SQL_SUCCESS) {
            // Messages after the statement's last result set: whether a statement of its own
            // would show them (and how) is not certain, so its answer is not used.
            exact_ = false;
        }
    }

    // Reads the result set the last step landed on, unless the statement alone would not have.
    // False when reading failed (the failure is the statement's).
    bool ReadSet(SQLHSTMT stmt, std::vector<OdbcDiagnostic>& failure) {
        if (stopped_) return true;
        Reader reader(stmt);
        ServerResultSet set;
        std::vector<OdbcDiagnostic> errors;
        const bool ok = reader.ReadResultSet(set, errors);
        result_.rows->sets.push_back(std::move(set));
        if (!ok) {
            failure = errors;
            for (OdbcDiagnostic& d : errors) result_.readErrors.push_back(std::move(d));
            stopped_ = true;
        }
        return ok;
    }

    void Inexact() { exact_ = false; }
    bool Exact() const { return exact_; }

    OdbcStatementResult Take() {
        result_.rows->open = !result_.rows->sets.empty();
        return std::move(result_);
    }

  private:
    void First(SQLRETURN rc, std::vector<OdbcDiagnostic> messages) {
        if (rc != SQL_SUCCESS && rc != SQL_NO_DATA) result_.executeMessages = std::move(messages);
        // A statement whose execution fails alone has its rows left unread.
        if (rc == SQL_ERROR) stopped_ = true;
    }

    OdbcStatementResult result_;
    int steps_ = 0;
    bool stopped_ = false;
    bool exact_ = true;
};

constexpr int kNoMarker = -1;
constexpr int kBadMarker = -2;

// Reads the marker the driver stands on: its number, kNoMarker when this is not a marker,
// kBadMarker when it cannot be read. Fetch messages past the marker's row would belong to the
// next statement: `spill` tells.
int ReadMarker(SQLHSTMT stmt, bool& spill) {
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)) || columns != 1) return kNoMarker;
    SQLCHAR name[64] = {};
    SQLSMALLINT nameLength = 0;
    if (!SQL_SUCCEEDED(SQLDescribeColA(stmt, 1, name, sizeof name, &nameLength, nullptr, nullptr,
                                       nullptr, nullptr)))
        return kNoMarker;
    if (std::string(reinterpret_cast<const char*>(name)) != kBatchStatementEnd) return kNoMarker;
    long long number = 0;
    for (int row = 0;; ++row) {
        SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) break;
        if (rc == SQL_SUCCESS_WITH_INFO) spill = true;
        if (!SQL_SUCCEEDED(rc)) return kBadMarker;
        SQLBIGINT v = 0;
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SBIGINT, &v, sizeof v, &indicator)))
            return kBadMarker;
        if (row == 0) number = v;
    }
    return number >= 0 ? static_cast<int>(number) : kBadMarker;
}

}  // namespace

OdbcBatchResult RunOdbcBatch(SQLHDBC dbc, const std::vector<std::string>& statements,
                             int queryTimeoutSeconds) {
    OdbcBatchResult out;
    out.answers.resize(statements.size());
    if (statements.empty()) return out;
    std::vector<OdbcDiagnostic> problems;
    SQLHSTMT stmt = StartStatement(dbc, queryTimeoutSeconds, problems);
    if (stmt == SQL_NULL_HSTMT) return out;

    // Notes a failure that ends the whole batch; true when it does.
    bool brokenStream = false;
    auto fatal = [&out, &brokenStream](const std::vector<OdbcDiagnostic>& messages) {
        for (const OdbcDiagnostic& d : messages) {
            if (IsLostConnection(d)) out.connectionLost = true;
            if (IsTimeOut(d)) out.timedOut = true;
            if (IsBrokenStream(d)) brokenStream = true;
        }
        return out.connectionLost || out.timedOut || brokenStream;
    };

    std::size_t current = 0;  // the statement whose part the driver is in
    BatchStatement answer;
    SqlWideString text = Utf8ToSqlWide(OdbcBatchText(statements));
    SQLRETURN rc = SQLExecDirectW(stmt, text.data(), static_cast<SQLINTEGER>(text.size()));
    bool spillFirst = false;
    if (rc != SQL_SUCCESS || ReadMarker(stmt, spillFirst) != 0 || spillFirst) {
        // Not even the leading marker came back cleanly: every statement runs alone.
        if (rc != SQL_SUCCESS) fatal(ReadOdbcDiagnostics(SQL_HANDLE_STMT, stmt));
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }
    rc = SQLMoreResults(stmt);
    bool broke = false;
    int errorsInARow = 0;
    while (current < statements.size() && rc != SQL_NO_DATA) {
        std::vector<OdbcDiagnostic> messages;
        if (rc != SQL_SUCCESS) messages = ReadOdbcDiagnostics(SQL_HANDLE_STMT, stmt);
        if (rc != SQL_SUCCESS && fatal(messages)) {
            // FreeTDS may pass on a broken stream as a warning of a step in the middle of a
            // batch; for the statement alone it is the failure of that step.
            answer.Step(SQL_ERROR, std::move(messages));
            broke = !out.timedOut;
            break;
        }
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_ERROR) break;
        // A driver that keeps failing without moving on has lost its way.
        errorsInARow = rc == SQL_ERROR ? errorsInARow + 1 : 0;
        if (errorsInARow > 8) break;

        bool spill = false;
        const int marker = ReadMarker(stmt, spill);
        if (marker == kBadMarker) break;  // nothing after it is certain
        if (marker != kNoMarker) {
            if (static_cast<std::size_t>(marker) != current + 1) break;  // out of step
            answer.End(rc, std::move(messages));
            if (answer.Exact()) out.answers[current] = answer.Take();
            ++current;
            answer = BatchStatement();
            if (spill) answer.Inexact();
        } else {
            answer.Step(rc, std::move(messages));
            SQLSMALLINT columns = 0;
            if (SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)) && columns > 0) {
                std::vector<OdbcDiagnostic> failure;
                if (!answer.ReadSet(stmt, failure)) {
                    // The statement alone would have stopped here too; what follows it is not
                    // read (the connection may well be gone: FreeTDS reports an unexpected end
                    // of the stream, not a lost link).
                    fatal(failure);
                    broke = !out.timedOut;
                    break;
                }
            }
        }
        rc = SQLMoreResults(stmt);
    }
    // A broken read is the answer of the statement it happened in, as it would have been
    // alone; a time-out or an early end leaves that statement to be run again on its own.
    if (broke && current < statements.size()) {
        out.answers[current] = answer.Take();
        out.brokeAt = current;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return out;
}

}  // namespace vellumark
