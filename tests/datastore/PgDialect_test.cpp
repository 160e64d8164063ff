// The one statement text the program writes, as PostgreSQL runs it; and where a DataStore is,
// with its password masked.
#include "datastore/PgDialect.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/DataStoreLocation.h"
#include "datastore/CatalogueDetailsSchema.h"
#include "datastore/DataStoreSession.h"

namespace vellumark {
namespace {

TEST(PgDialect, StatementsAreAdjustedWhereTheServersDiffer) {
    struct Case {
        const char* sqlite;
        bool storedOrder;
        const char* postgres;
    } cases[] = {
        // Values become numbered parameters; texts between quotes are left alone.
        {"SELECT * FROM t_Tables WHERE fk_ParseID = ? AND TableName = ?", false,
         "SELECT * FROM t_Tables WHERE fk_ParseID = $1 AND TableName = $2"},
        {"SELECT * FROM t_Views WHERE ViewName = 'why?' AND ViewID = ?", false,
         "SELECT * FROM t_Views WHERE ViewName = 'why?' AND ViewID = $1"},
        // Yes/No columns are integers on both: True and False are 1 and 0, but not in a text
        // or a qualified name.
        {"SELECT * FROM t_Connections WHERE UseTrustedConnection = True AND x = 'True'", false,
         "SELECT * FROM t_Connections WHERE UseTrustedConnection = 1 AND x = 'True'"},
        {"UPDATE t_Projects SET HTMLOutput = false", false, "UPDATE t_Projects SET HTMLOutput = 0"},
        // Stored order: by the key where SQLite uses its row id, by the hidden row number where
        // a table has no key; a join by the first table's (SQLite's outer loop for the joins
        // of a child to its parent's key); nothing added to ordered or counting queries.
        {"SELECT t_Tables.* FROM t_Tables WHERE fk_ParseID = ?", true,
         "SELECT t_Tables.* FROM t_Tables WHERE fk_ParseID = $1 ORDER BY TableID"},
        {"SELECT t_Dependencies.* FROM t_Dependencies WHERE fk_ParseID = ?", true,
         "SELECT t_Dependencies.* FROM t_Dependencies WHERE fk_ParseID = $1 ORDER BY rowid"},
        {"SELECT * FROM x_ParseOutcomes WHERE ParseID = ?", true,
         "SELECT * FROM x_ParseOutcomes WHERE ParseID = $1 ORDER BY ParseID"},
        {"SELECT count(*) FROM t_Tables", true, "SELECT count(*) FROM t_Tables"},
        // An unqualified rowid of one table is its key, or its hidden row number.
        {"SELECT SchemaName FROM t_Schemas ORDER BY rowid", false,
         "SELECT SchemaName FROM t_Schemas ORDER BY SchemaID"},
        {"SELECT * FROM t_Dependencies WHERE fk_ParseID IN (SELECT ParseID FROM t_Parses) ORDER "
         "BY rowid",
         false,
         "SELECT * FROM t_Dependencies WHERE fk_ParseID IN (SELECT ParseID FROM t_Parses) ORDER "
         "BY rowid"},
        {"SELECT * FROM t_Projects ORDER BY ProjectName", true,
         "SELECT * FROM t_Projects ORDER BY ProjectName"},
        {"SELECT a.* FROM t_Tables a INNER JOIN t_Views b ON a.TableID = b.ViewID", true,
         "SELECT a.* FROM t_Tables a INNER JOIN t_Views b ON a.TableID = b.ViewID ORDER BY "
         "a.TableID"},
        {"SELECT t_Databases.DatabaseID FROM t_Databases INNER JOIN t_Connections ON "
         "t_Connections.ConnectionID = t_Databases.fk_ConnectionID WHERE fk_ProjectID = 1",
         true,
         "SELECT t_Databases.DatabaseID FROM t_Databases INNER JOIN t_Connections ON "
         "t_Connections.ConnectionID = t_Databases.fk_ConnectionID WHERE fk_ProjectID = 1 ORDER "
         "BY t_Databases.DatabaseID"},
        {"SELECT t_TableIndexColumns.*, t_TableColumns.ColumnName FROM (t_TableIndexColumns "
         "INNER JOIN t_TableColumns ON t_TableColumns.ColumnID = t_TableIndexColumns.fk_ColumnID) "
         "WHERE t_TableIndexColumns.fk_IndexID = 3",
         true,
         "SELECT t_TableIndexColumns.*, t_TableColumns.ColumnName FROM (t_TableIndexColumns "
         "INNER JOIN t_TableColumns ON t_TableColumns.ColumnID = t_TableIndexColumns.fk_ColumnID) "
         "WHERE t_TableIndexColumns.fk_IndexID = 3 ORDER BY t_TableIndexColumns.rowid"},
        {"SELECT DISTINCT a.x FROM t_Tables a JOIN t_Views b ON a.TableID = b.ViewID", true,
         "SELECT DISTINCT a.x FROM t_Tables a JOIN t_Views b ON a.TableID = b.ViewID"},
        // INSERT OR REPLACE becomes an upsert on the table's key.
        {"INSERT OR REPLACE INTO x_ParseOutcomes ( ParseID, Outcome, ErrorCount ) VALUES ( ?, ?, "
         "? )",
         false,
         "INSERT INTO x_ParseOutcomes ( ParseID, Outcome, ErrorCount ) VALUES ( $1, $2, $3 ) ON "
         "CONFLICT (ParseID) DO UPDATE SET Outcome = EXCLUDED.Outcome, ErrorCount = "
         "EXCLUDED.ErrorCount"},
        {"INSERT OR REPLACE INTO x_ProjectOptions (fk_ProjectID, OptionName, OptionValue) VALUES "
         "(?, ?, ?)",
         false,
         "INSERT INTO x_ProjectOptions (fk_ProjectID, OptionName, OptionValue) VALUES ($1, $2, $3) "
         "ON CONFLICT (fk_ProjectID, OptionName) DO UPDATE SET OptionValue = "
         "EXCLUDED.OptionValue"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PgStatementText(c.sqlite, c.storedOrder), c.postgres) << c.sqlite;
}

TEST(PgDialect, NewRowsAreReadBackByTheirKeyOrRowNumber) {
    EXPECT_EQ(InsertTarget("INSERT INTO t_Parses ( fk_ProjectID) values ($1)"), "t_Parses");
    EXPECT_EQ(InsertTarget("  insert into t_Tables (x) VALUES (1)"), "t_Tables");
    EXPECT_EQ(InsertTarget("UPDATE t_Tables SET x = 1"), "");
    EXPECT_EQ(PgIdentityColumn("t_Parses"), "ParseID");
    EXPECT_EQ(PgIdentityColumn("T_TABLECOLUMNS"), "ColumnID");
    EXPECT_EQ(PgIdentityColumn("t_TableIndexColumns"), "rowid");
    EXPECT_EQ(PgIdentityColumn(""), "");
}

TEST(PgDialect, EveryTableOfTheSchemaIsCopied) {
    const std::vector<std::string> tables = DataStoreTableNames();
    EXPECT_EQ(tables.front(), "t_Projects");
    // The same tables as a new DataStore file holds, described and x_ alike.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("copied-tables-" + std::to_string(::getpid()) + ".db"))
                                 .string();
    std::string error;
    ASSERT_TRUE(CreateDataStore(file, &error)) << error;
    std::set<std::string> made;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* names = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite!_%' ESCAPE '!'",
                       -1, &names, nullptr);
    while (sqlite3_step(names) == SQLITE_ROW)
        made.insert(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
    sqlite3_finalize(names);
    sqlite3_close(db);
    std::filesystem::remove(file);
    EXPECT_EQ(std::set<std::string>(tables.begin(), tables.end()), made);
    EXPECT_EQ(made.count("x_OverlayTexts"), 1u);
    for (const char* x :
         {"x_IndexKeyOrder", "x_ColumnDetails", "x_ExtendedProperties", "x_CatalogueWarnings"})
        EXPECT_EQ(made.count(x), 1u) << x;
    // Every table without a key of its own gets a hidden row number on PostgreSQL.
    for (const std::string& s : PgSchemaStatements())
        if (s.rfind("CREATE TABLE ", 0) == 0)
            EXPECT_NE(s.find("PRIMARY KEY"), std::string::npos) << s;
}

TEST(DataStoreLocation, ServersAreToldFromFilesAndPasswordsMasked) {
    struct Case {
        const char* location;
        bool server;
        const char* shown;
    } cases[] = {
        {"/srv/vellumark/DataStore.db", false, "/srv/vellumark/DataStore.db"},
        {"relative/Team.db", false, "relative/Team.db"},
        {"/data/a=b.db", false, "/data/a=b.db"},
        {"postgresql://dba@db1:5433/vellumark", true, "postgresql://dba@db1:5433/vellumark"},
        {"postgres://dba:s3cret@db1/vellumark", true, "postgres://dba:******@db1/vellumark"},
        {"postgresql://db1/vm?user=dba&password=s3cret&sslmode=require", true,
         "postgresql://db1/vm?user=dba&password=******&sslmode=require"},
        {"host=db1 dbname=vellumark user=dba", true, "host=db1 dbname=vellumark user=dba"},
        {"host=db1 password=s3cret dbname=vm", true, "host=db1 password=****** dbname=vm"},
        {"host=db1 password = 'it\\'s a secret' dbname=vm", true,
         "host=db1 password = ****** dbname=vm"},
        {"service=team", true, "service=team"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsServerDataStore(c.location), c.server) << c.location;
        EXPECT_EQ(MaskDataStoreLocation(c.location), c.shown) << c.location;
        EXPECT_EQ(DataStoreLocationHasPassword(c.location), std::string(c.location) != c.shown)
            << c.location;
    }
}

}  // namespace
}  // namespace vellumark
