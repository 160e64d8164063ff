// Stage 5: the foreign keys that reference each stored table, as pairs of stored columns.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/JobStop.h"
#include "datastore/Sql.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

namespace {
// std::atoi gives 0 for an empty or non-numeric text, and the callers below read 0 (or less) as
// "not found".
int KeyOf(const std::string& lookedUp) {
    return std::atoi(lookedUp.c_str());
}
}  // namespace

void ExtractTableRelationships(ExtractionSession& s) {
    s.Status("Extracting table relationships from database " + s.DB);
    s.Log(1, "Extracting table relationships from database '" + s.DB + "'");
    // The rows are copied into a vector so that the loop can index ahead of the current table to
    // build read-ahead batches.
    RecordSet list =
        s.Store().GetRecordSet(Sql("SELECT t_Tables.* FROM t_Tables WHERE fk_ParseID = ") +
                               Num(s.ParseID) + " AND fk_DatabaseID = " + Num(s.DatabaseID));
    struct Table {
        int id;
        std::string name, owner;
    };
    std::vector<Table> tables;
    for (; !list.AtEnd(); list.MoveNext())
        tables.push_back({static_cast<int>(list.Int("TableID")), list.Text("TableName"),
                          list.Text("TableOwner")});
    const std::size_t ahead = s.ObjectsAhead();
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (JobStopRequested()) break;  // between tables: each one's keys are whole
        // Each batch starts at a multiple of ahead: it drops what was read ahead before and queues
        // the foreign-key statements for up to ahead tables. With ahead 10 and 25 tables, the
        // batches start at 0, 10 and 20, and the last one holds 5. With ahead 0, nothing is
        // queued.
        if (ahead > 0 && t % ahead == 0) {
            s.ForgetReadAhead();
            std::vector<std::string> statements;
            for (std::size_t u = t; u < std::min(tables.size(), t + ahead); ++u)
                statements.push_back(
                    ServerStatements::ForeignKeys(s.DB, tables[u].owner, tables[u].name));
            s.ReadAhead(statements);
        }
        const int tableID = tables[t].id;
        const std::string& tableName = tables[t].name;
        const std::string& owner = tables[t].owner;
        // The statement is built by the same call with the same arguments as in the batch above,
        // so its text matches the queued one.
        ServerRows keys = s.Run(ServerStatements::ForeignKeys(s.DB, owner, tableName), 2);
        for (std::size_t i = 0; i < keys.Count(); ++i) {
            const std::string fkTable = keys.Text(i, "FKTABLE_NAME");
            const std::string pkColumn = keys.Text(i, "PKCOLUMN_NAME");
            const std::string fkColumn = keys.Text(i, "FKCOLUMN_NAME");
            const std::string pkName = keys.Text(i, "PK_NAME");
            const std::string fkName = keys.Text(i, "FK_NAME");

            // The referenced column belongs to the table being walked. It is looked up before the
            // referencing table is checked, but a 0 here only drops the pair at the test further
            // down.
            const int referencedColumn = KeyOf(s.rows.TableColumnByName(
                Sql("SELECT ColumnID FROM t_TableColumns WHERE fk_TableID = ") + Num(tableID) +
                    " AND ColumnName = " + Str(pkColumn),
                "ColumnID", tableID, pkColumn));
            // The referencing table is matched by name within this parse and database only; its
            // owner is not part of the match.
            const int referencingTable =
                KeyOf(s.rows.TableByName(Sql("SELECT TableID FROM t_Tables WHERE TableName = ") +
                                             Str(fkTable) + " AND fk_ParseID = " + Num(s.ParseID) +
                                             " AND fk_DatabaseID = " + Num(s.DatabaseID),
                                         "TableID", fkTable));
            // A referencing table that was not stored (owned by sys, say) has no columns to
            // link: the pair is left out, as is a pair whose column names match no stored column.
            if (referencingTable <= 0) continue;
            const int referencingColumn = KeyOf(s.rows.TableColumnByName(
                Sql("SELECT ColumnID FROM t_TableColumns WHERE fk_TableID = ") +
                    Num(referencingTable) + " AND ColumnName = " + Str(fkColumn),
                "ColumnID", referencingTable, fkColumn));
            // The referencing column is looked up only after its table is known; a missing column
            // on either side drops the pair.
            if (referencedColumn <= 0 || referencingColumn <= 0) continue;

            s.Store().ExecuteSQLReturnIdentity(
                Sql("INSERT INTO t_TableRelationships (fk_PrimaryKeyColumnID, "
                    "fk_ForeignKeyColumnID, PrimaryKeyName, ForeignKeyName) VALUES (") +
                Num(referencedColumn) + ", " + Num(referencingColumn) + ", " + Str(pkName) + ", " +
                Str(fkName) + ")");
        }
    }
}

}  // namespace vellumark
