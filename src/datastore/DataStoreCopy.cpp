/*
 * Copies every table named by DataStoreTableNames from an existing DataStore into a newly created
 * one, SQLite or PostgreSQL on either side. CopyDataStore opens the source, creates and opens the
 * target, and runs the whole copy inside one target transaction: Begin starts it, Commit ends it,
 * and any failure goes through Rollback. For each table it clears the target's rows and reads the
 * source rows in stored order. It inserts them one statement per row, resets the PostgreSQL
 * identity sequence, and checks that both sides' counts equal the rows inserted. The report
 * carries the total row count and the first error.
 */
#include "datastore/DataStoreCopy.h"

#include <memory>
#include <vector>

#include "core/DataStoreLocation.h"
#include "core/Text.h"
#include "datastore/DataStoreSession.h"
#include "datastore/PgConnection.h"
#include "datastore/PgDialect.h"
#include "datastore/RecordSet.h"

namespace vellumark {

namespace {

// Returns the table's row count, or -1 when the query cannot be opened or yields no row; -1 never
// equals a copied count, so it makes the comparison in CopyDataStore fail.
long long CountRows(DataStoreSession& session, const std::string& table, std::string* error) {
    RecordSet rows = session.Query(Sql::Raw("SELECT count(*) AS n FROM " + table), false, error);
    return rows.IsOpen() && !rows.AtEnd() ? rows.Int("n") : -1;
}

// On PostgreSQL a real BEGIN is sent, because DataStoreSession::BeginTransaction only counts
// there; on SQLite the session's own transaction is used.
bool Begin(DataStoreSession& s) {
    return s.OnServer() ? s.Server()->ExecOk("BEGIN") : s.BeginTransaction();
}
// Mirrors Begin: COMMIT on the server connection, CommitTransaction for a file, with the server's
// reason in `error`.
bool Commit(DataStoreSession& s, std::string* error) {
    return s.OnServer() ? s.Server()->ExecOk("COMMIT", error) : s.CommitTransaction();
}
// The outcome of the rollback is not reported: the caller is already failing with its own reason.
void Rollback(DataStoreSession& s) {
    if (s.OnServer())
        s.Server()->ExecOk("ROLLBACK");
    else
        s.RollbackTransaction();
}

// After rows came in with their ids, the next id PostgreSQL hands out follows the highest.
bool RestartIdentities(DataStoreSession& s, const std::string& table, std::string* error) {
    const std::string column = PgOrderColumn(table);
    // The names are lowercased for pg_get_serial_sequence, since PostgreSQL folds unquoted
    // identifiers to lowercase.
    PgResult r = s.Server()->Exec("SELECT pg_get_serial_sequence('" + ToLowerAscii(table) + "', '" +
                                      ToLowerAscii(column) + "')",
                                  error);
    if (!r) return false;
    if (PQgetisnull(r.get(), 0, 0)) return true;  // a key given by the program (no identity)
    const std::string sequence = PQgetvalue(r.get(), 0, 0);
    // setval with is_called false makes the next nextval return exactly the given value: with a
    // highest id of 41 the next row gets 42, and an empty table gives coalesce(null, 0) + 1 = 1.
    return s.Server()->ExecOk("SELECT setval('" + sequence + "', coalesce((SELECT max(" + column +
                                  ") FROM " + table + "), 0) + 1, false)",
                              error);
}

}  // namespace

CopyReport CopyDataStore(const std::string& from, const std::string& to,
                         const std::function<void(const std::string&, long long)>& progress) {
    CopyReport report;
    // Trimmed, so " a.db" and "a.db" count as the same location and are refused.
    if (Trim(from) == Trim(to)) {
        report.error = "the DataStore cannot be copied onto itself";
        return report;
    }
    auto source = std::make_shared<DataStoreSession>(from);
    std::vector<std::string> errors;
    if (!source->Open(&errors)) {
        report.error = "cannot open " + source->Shown() + ": " +
                       (errors.empty() ? std::string("unknown error") : errors.front());
        return report;
    }
    // The target is made before it is opened; CreateDataStore refuses an existing file, so the
    // copy lands in a new DataStore.
    if (!CreateDataStore(to, &report.error)) return report;
    auto target = std::make_shared<DataStoreSession>(to);
    if (!target->Open(&errors)) {
        report.error = "cannot open " + target->Shown() + ": " +
                       (errors.empty() ? std::string("unknown error") : errors.front());
        return report;
    }
    if (!Begin(*target)) {
        report.error = "cannot start writing to " + target->Shown();
        return report;
    }
    // Every failure after Begin goes through here, so the target's transaction is rolled back and
    // nothing half-copied is kept; it returns the report so each caller can write return
    // fail(...).
    auto fail = [&](const std::string& why) {
        Rollback(*target);
        report.error = why;
        return report;
    };
    for (const std::string& table : DataStoreTableNames()) {
        std::string error;
        // A new DataStore comes with its connection versions and version row: the source's win.
        if (!target->Execute(Sql::Raw("DELETE FROM " + table), &error))
            return fail(table + ": " + error);
        // true asks for the stored order, so the rows arrive in a fixed order.
        RecordSet rows = source->Query(Sql::Raw("SELECT * FROM " + table), true, &error);
        if (!rows.IsOpen()) return fail(table + ": " + error);
        // columns keeps the positions of the copied columns in the same order as the names in
        // list, so each value lands in its named column.
        std::vector<int> columns;
        std::string list;
        std::string marks;
        const std::vector<std::string> names = rows.ColumnNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (EqualsIgnoreCase(names[i], "rowid")) continue;  // PostgreSQL's hidden row number
            columns.push_back(static_cast<int>(i));
            list += (list.empty() ? "" : ", ") + names[i];
            marks += marks.empty() ? "?" : ", ?";
        }
        const std::string insert = "INSERT INTO " + table + " (" + list + ") VALUES (";
        long long copied = 0;
        for (; !rows.AtEnd(); rows.MoveNext()) {
            // One INSERT per row: the fixed head is raw text and each value is appended as a Sql
            // piece, which the session binds as a parameter on SQLite.
            Sql statement = Sql::Raw(insert);
            bool first = true;
            for (int c : columns) {
                if (!first) statement += ", ";
                first = false;
                const Value v = rows.StoredValue(c);
                switch (v.kind()) {
                    case Value::Kind::Null:
                        statement += NullValue();
                        break;
                    // YesNo values are written as integers through AsInt, like Integer ones; every
                    // other kind goes as text.
                    case Value::Kind::Integer:
                    case Value::Kind::YesNo:
                        statement += Num(v.AsInt());
                        break;
                    default:
                        statement += Str(v.AsText());
                        break;
                }
            }
            statement += ")";
            if (!target->Execute(statement, &error)) return fail(table + ": " + error);
            ++copied;
        }
        // A read error ends the loop the same way the end of the rows does, so it is checked here.
        if (!rows.Error().empty()) return fail(table + ": " + rows.Error());
        rows.Close();
        // Run after the rows are in, so the sequence starts past the highest copied id.
        if (target->OnServer() && !RestartIdentities(*target, table, &error))
            return fail(table + ": " + error);
        // Both counts must equal the rows inserted: with 120 copied, 120 in the source and 119 in
        // the target, the copy fails with "120 rows in …, 119 in …".
        const long long expected = CountRows(*source, table, &error);
        const long long got = CountRows(*target, table, &error);
        if (expected != copied || got != copied)
            return fail(table + ": " + std::to_string(expected) + " rows in " + source->Shown() +
                        ", " + std::to_string(got) + " in " + target->Shown());
        report.rows += copied;
        // progress is optional and is told about a table only after its counts match.
        if (progress) progress(table, copied);
    }
    std::string error;
    // Nothing is kept on the target until this commit succeeds; a failure here leaves report.ok
    // false.
    if (!Commit(*target, &error)) {
        report.error = "cannot finish writing to " + target->Shown() + ": " + error;
        return report;
    }
    report.ok = true;
    return report;
}

}  // namespace vellumark
