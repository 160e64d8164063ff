// Stage 7: full-text catalogs, linked to the stored tables they index and to those tables'
// indexed columns.
#include <cstdlib>

#include "core/JobStop.h"
#include "core/Progress.h"
#include "datastore/Sql.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

namespace {

// Links one stored catalog to the stored tables it indexes, with each table's key index name, then
// to each table's indexed columns that are stored; tables and columns are found by name through
// the session's lookups.
void LinkCatalogTables(ExtractionSession& s, int catalogID, const std::string& catalogName) {
    s.Log(2, "Extracting full-text catalog tables from database '" + s.DB +
                 "' full-text catalog '" + catalogName + "'");
    ServerRows tables = s.Run(ServerStatements::FullTextTables(s.DB, catalogName), 2);
    for (std::size_t i = 0; i < tables.Count(); ++i) {
        const std::string tableName = tables.Text(i, "TABLE_NAME");
        const std::string owner = tables.Text(i, "TABLE_OWNER");
        const std::string keyIndex = tables.Text(i, "FULLTEXT_KEY_INDEX_NAME");
        // The lookup's text becomes the id through atoi, so a text that does not start with a
        // positive number gives 0 or less and the table is not linked.
        const int tableID = std::atoi(
            s.rows
                .TableByName(Sql("SELECT TableID FROM t_Tables WHERE TableName = ") +
                                 Str(tableName) + " AND fk_DatabaseID = " + Num(s.DatabaseID) +
                                 " AND fk_ParseID = " + Num(s.ParseID),
                             "TableID", tableName)
                .c_str());
        if (tableID > 0)
            s.Store().ExecuteSQL(Sql("INSERT INTO t_FullTextCatalogsTables (fk_FullTextCatalogID, "
                                     "fk_TableID, FullTextCatalogTableIndexName) VALUES (") +
                                 Num(catalogID) + ", " + Num(tableID) + ", " + Str(keyIndex) + ")");

        s.Log(2, "Extracting full-text catalog table columns from database '" + s.DB + "' table '" +
                     tableName + "'");
        ServerRows columns = s.Run(ServerStatements::FullTextColumns(s.DB, owner, tableName), 2);
        // The column query runs and is logged for every table, but only a stored table gets column
        // links.
        if (tableID <= 0) continue;
        for (std::size_t c = 0; c < columns.Count(); ++c) {
            // Rows naming another table are skipped.
            if (columns.Text(c, "TABLE_NAME") != tableName) continue;
            const std::string columnName = columns.Text(c, "FULLTEXT_COLUMN_NAME");
            const int columnID =
                std::atoi(s.rows
                              .TableColumnByName(
                                  Sql("SELECT ColumnID FROM t_TableColumns WHERE fk_TableID = ") +
                                      Num(tableID) + " AND ColumnName = " + Str(columnName),
                                  "ColumnID", tableID, columnName)
                              .c_str());
            if (columnID > 0)
                s.Store().ExecuteSQL(
                    Sql("INSERT INTO t_FullTextCatalogsTableColumns (fk_TableID, fk_ColumnID) "
                        "VALUES (") +
                    Num(tableID) + ", " + Num(columnID) + ")");
        }
    }
}

}  // namespace

// The counting pass only counts catalogs and adds the count to JobObjectCount. The extracting pass
// stores each catalog, advances progress by one per catalog (the same unit the count adds) and
// links the catalog's tables.
void ExtractFullTextCatalogs(ExtractionSession& s) {
    s.Status(s.CountOnly ? "Counting full-text catalogs in database " + s.DB
                         : "Extracting full-text catalogs from database " + s.DB);
    s.Log(1, "Extracting full-text catalogs from database '" + s.DB + "'");
    ServerRows catalogs = s.Run(ServerStatements::FullTextCatalogs(s.DB), 2);
    for (std::size_t i = 0; i < catalogs.Count(); ++i) {
        // After a stop, C holds only the catalogs handled before it.
        if (JobStopRequested()) break;  // between catalogs: each one is whole
        if (!s.CountOnly) {
            const std::string name = catalogs.Text(i, "NAME");
            s.Item(s.DB + ".." + name);
            // The catalog's id is the identity of the inserted row and keys every link made below.
            const int catalogID = s.Store().ExecuteSQLReturnIdentity(
                Sql("INSERT INTO t_FullTextCatalogs (fk_ParseID, fk_DatabaseID, "
                    "FullTextCatalogName, FullTextCatalogNumberOfTables) VALUES (") +
                Num(s.ParseID) + ", " + Num(s.DatabaseID) + ", " + Str(name) + ", " +
                Num(catalogs.Int(i, "NUMBER_FULLTEXT_TABLES")) + ")");
            AdvanceProgress(s.ctx, 1);
            LinkCatalogTables(s, catalogID, name);
        }
        // C is increased in both passes, so it counts each catalog whether or not it was stored.
        ++s.C;
    }
    if (s.CountOnly) s.ctx.JobObjectCount += s.C;
}

}  // namespace vellumark
