/*
 * Fills a freshly created DataStore file with a generated parse, using plain SQLite inserts inside
 * one transaction. GenerateParse prepares one Insert per target table. Each call of an Insert
 * binds its values, runs the statement and returns the new rowid, which later inserts take as a
 * foreign key. The project, connection, database and parse rows come first, then each table with
 * its columns, relationships, trigger and indexes, and then views that point back at those tables.
 */
#include "ParseGenerator.h"

#include <sqlite3.h>

#include <vector>

#include "datastore/DataStoreSession.h"

namespace vellumark::bench {

namespace {

// One prepared INSERT, bound positionally from a list of values.
class Insert {
  public:
    // Prepared once, then stepped on every call until the destructor finalizes it. Copying is
    // deleted so that no two objects finalize the same statement.
    Insert(sqlite3* db, const char* sql) : db_(db) {
        sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
    }
    ~Insert() { sqlite3_finalize(s_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // Binds the arguments to positions 1, 2, 3 in the order given: the comma fold runs left to
    // right, so ++index gives each value the next number. It then steps once and resets for the
    // next call, and returns the connection's last inserted rowid.
    template <typename... Values>
    std::int64_t operator()(const Values&... values) {
        int index = 0;
        (Bind(++index, values), ...);
        sqlite3_step(s_);
        sqlite3_reset(s_);
        return sqlite3_last_insert_rowid(db_);
    }

  private:
    void Bind(int i, std::int64_t v) { sqlite3_bind_int64(s_, i, v); }
    void Bind(int i, int v) { sqlite3_bind_int64(s_, i, v); }
    // SQLITE_TRANSIENT has SQLite copy the text, so a temporary built in the call, such as "PK_" +
    // name, may end right after it.
    void Bind(int i, const std::string& v) {
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, const char* v) { sqlite3_bind_text(s_, i, v, -1, SQLITE_TRANSIENT); }

    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

// Builds the text of view v with every line ended by \r\n, a line comment, tab indents and twelve
// extra AND conditions; a and b are table names placed after dbo.
std::string ViewSql(int v, const std::string& a, const std::string& b) {
    std::string sql = "CREATE VIEW dbo.V_Report" + std::to_string(v) + "\r\nAS\r\n";
    sql += "-- Generated report view number " + std::to_string(v) + "\r\n";
    sql +=
        "SELECT\ta.ID,\r\n\ta.Name,  a.Amount,\r\n\tb.ID AS OtherID,\r\n\tb.Name AS OtherName\r\n";
    sql += "FROM dbo." + a + " a\r\n\tINNER JOIN dbo." + b + " b ON b.ID = a.ParentID\r\n";
    sql += "WHERE a.Amount > 0 AND b.Name <> '' -- only real rows\r\n";
    for (int i = 0; i < 12; ++i)
        sql += "\tAND (a.Code" + std::to_string(i) + " IS NULL OR a.Code" + std::to_string(i) +
               " BETWEEN 1 AND 100)\r\n";
    sql += "GROUP BY a.ID, a.Name, a.Amount, b.ID, b.Name\r\n";
    return sql;
}

}  // namespace

// Writes the tables before the views, because each view and its dependency rows take the ids of
// two tables already made. When views is above zero, tables must be at least 1, since both table
// indices are taken modulo tables.
bool GenerateParse(const std::string& path, int tables, int views, GeneratedParse& out,
                   std::string& error) {
    if (!CreateDataStore(path, &error)) return false;
    sqlite3* db = nullptr;
    // sqlite3_open may hand back a handle even when it fails, so its message is read before that
    // handle is closed.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    {
        out.projectName = "Bench";
        Insert project(
            db,
            "INSERT INTO t_Projects (ProjectName, HTMLOutput, TextOutput, RTFOutput, "
            "ColourCodeSource, DocumentTableColumnDescriptions, DocumentJobs, "
            "DocumentDTSPackages, DocumentStoredProcedures, DocumentFullTextCatalogs, "
            "DocumentTriggers, DocumentIndexes, DocumentTables, DocumentViews, "
            "DocumentDependencies, ReportTableHeaderFGColour, ReportTableHeaderBGColour, "
            "ReportTableBodyFGColour, ReportTableBodyBGColour) VALUES "
            "(?, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, '#000000', '#8888DD', "
            "'#000000', '#BBBBDD')");
        // Only the name is bound; every output and documentation flag is the literal 1.
        out.projectId = project(out.projectName);
        Insert connection(db,
                          "INSERT INTO t_Connections (DatabaseServer, fk_ConnectionVersionID) "
                          "VALUES ('BENCHSRV', 3)");
        // Nothing to bind, since the row is all literals; the call only returns its rowid.
        const std::int64_t connectionId = connection();
        Insert database(db,
                        "INSERT INTO t_Databases (DatabaseName, fk_ProjectID, fk_ConnectionID, "
                        "DatabaseDescription) VALUES ('Warehouse', ?, ?, "
                        "'Generated warehouse database')");
        const std::int64_t databaseId = database(out.projectId, connectionId);
        Insert parse(db,
                     "INSERT INTO t_Parses (fk_ProjectID, ParseDate) VALUES (?, "
                     "'2026-11-30 16:45:00')");
        out.parseId = parse(out.projectId);

        Insert table(db,
                     "INSERT INTO t_Tables (fk_ParseID, fk_DatabaseID, TableName, TableOwner, "
                     "PrimaryKeyName, TableDescription) VALUES (?, ?, ?, 'dbo', ?, ?)");
        Insert column(db,
                      "INSERT INTO t_TableColumns (fk_TableID, IsNullable, IsIdentity, "
                      "IsPrimaryKey, PrimaryKeySequence, Length, TypeName, ColumnName, "
                      "ColumnDescription) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Insert relationship(db,
                            "INSERT INTO t_TableRelationships (fk_PrimaryKeyColumnID, "
                            "fk_ForeignKeyColumnID, PrimaryKeyName, ForeignKeyName) VALUES "
                            "(?, ?, ?, ?)");
        Insert trigger(db,
                       "INSERT INTO t_Triggers (fk_TableID, TriggerName, TriggerOwner, "
                       "IsInsert, IsUpdate, IsDelete, TriggerDescription, TriggerText) VALUES "
                       "(?, ?, 'dbo', 1, 0, 1, '', 'CREATE TRIGGER t ON x FOR INSERT AS "
                       "SELECT 1')");
        Insert index(db,
                     "INSERT INTO t_TableIndexes (fk_TableID, IndexName, IndexDescription) "
                     "VALUES (?, ?, ?)");
        Insert indexColumn(db,
                           "INSERT INTO t_TableIndexColumns (fk_IndexID, fk_ColumnID) VALUES "
                           "(?, ?)");
        Insert view(db,
                    "INSERT INTO t_Views (fk_ParseID, fk_DatabaseID, ViewName, ViewOwner, "
                    "ViewText, ViewDescription) VALUES (?, ?, ?, 'dbo', ?, ?)");
        Insert viewColumn(db,
                          "INSERT INTO t_ViewColumns (fk_ViewID, IsNullable, IsPrimaryKey, "
                          "Length, TypeName, ColumnName) VALUES (?, ?, ?, ?, ?, ?)");
        Insert dependency(db,
                          "INSERT INTO t_Dependencies (fk_ParseID, fk_DatabaseID, ObjectID, "
                          "ObjectType, DependsOnObjectID, DependencyObjectType) VALUES "
                          "(?, ?, ?, ?, ?, ?)");

        // Rowids of a table and of its ID, Name and ParentID columns, kept so that later tables,
        // relationships and views can point back at them.
        struct TableKeys {
            std::int64_t id, idColumn, nameColumn, parentColumn;
            std::string name;
        };
        std::vector<TableKeys> made;
        made.reserve(static_cast<std::size_t>(tables));
        for (int t = 0; t < tables; ++t) {
            // Five-digit zero-padded names for t below 900000: t = 42 gives "100042", then
            // "00042", so the name is Table00042.
            const std::string name = "Table" + std::to_string(100000 + t).substr(1);
            // Tables 3, 10, 17 and so on get a two-part key: ID is not an identity, and a Version
            // column takes key position 2.
            const bool compound = t % 7 == 3;
            TableKeys k;
            k.name = name;
            k.id = table(out.parseId, databaseId, name, "PK_" + name,
                         t % 3 == 0 ? "Rows of " + name + " kept for <reporting> & audit" : "");
            // Arguments follow the column list: table, nullable, identity, primary key, key
            // position, length, type, name, description.
            k.idColumn = column(k.id, 0, compound ? 0 : 1, 1, 1, 0,
                                compound ? "int" : "int identity", "ID", "Row key");
            if (compound) column(k.id, 0, 0, 1, 2, 0, "smallint", "Version", "Key part two");
            k.nameColumn = column(k.id, 1, 0, 0, 0, 50, "varchar", "Name", "Display name");
            column(k.id, 1, 0, 0, 0, 0, "money", "Amount", "");
            column(k.id, 1, 0, 0, 0, 0, "datetime", "Created", "When the row was made");
            for (int c = 0; c < 3; ++c)
                column(k.id, 1, 0, 0, 0, 0, "int", "Code" + std::to_string(c), "");
            k.parentColumn = column(k.id, 1, 0, 0, 0, 0, "int", "ParentID", "The parent row");
            column(k.id, 1, 0, 0, 0, 255, "nvarchar", "Notes", "");

            // Chains every table after the first to the one before it, from its ParentID column to
            // that table's ID.
            if (t > 0) {
                const TableKeys& parent = made[static_cast<std::size_t>(t - 1)];
                relationship(parent.idColumn, k.parentColumn, "PK_" + parent.name,
                             "FK_" + name + "_" + parent.name);
            }
            if (t > 10) {
                // Always an earlier table, as the index is below t - 1: t = 11 gives 87109 % 10 =
                // 9, so table 9's ID is linked to table 11's Name column.
                const TableKeys& other = made[static_cast<std::size_t>((t * 7919) % (t - 1))];
                relationship(other.idColumn, k.nameColumn, "PK_" + other.name,
                             "FK_" + name + "_Name_" + other.name);
            }
            // Tables 0, 10, 20 and so on get a trigger and a dependency row tying it to the table.
            if (t % 10 == 0) {
                std::int64_t trig = trigger(k.id, "trg_" + name + "_Audit");
                dependency(out.parseId, databaseId, trig, "table", k.id, "trigger");
            }
            // Two indexes per table: the primary key on ID, and IX on ParentID then Name, whose
            // columns are added in that order.
            std::int64_t pk =
                index(k.id, "PK_" + name, "clustered, unique, primary key located on PRIMARY");
            indexColumn(pk, k.idColumn);
            std::int64_t ix =
                index(k.id, "IX_" + name + "_Parent", "nonclustered located on PRIMARY");
            indexColumn(ix, k.parentColumn);
            indexColumn(ix, k.nameColumn);
            made.push_back(std::move(k));
        }

        std::vector<std::int64_t> firstViewColumns;
        for (int v = 0; v < views; ++v) {
            // Consecutive table pairs, wrapping round: with 2000 tables, view 3 reads tables 12
            // and 13 and view 500 reads tables 0 and 1. With only one table, a and b are the same.
            const TableKeys& a = made[static_cast<std::size_t>((v * 4) % tables)];
            const TableKeys& b = made[static_cast<std::size_t>((v * 4 + 1) % tables)];
            const std::string name = "V_Report" + std::to_string(v);
            std::int64_t id = view(out.parseId, databaseId, name, ViewSql(v, a.name, b.name),
                                   v % 2 ? "Report view over " + a.name : "");
            std::int64_t first = viewColumn(id, 0, 1, 0, "int identity", "ID");
            viewColumn(id, 1, 0, 50, "varchar", "Name");
            viewColumn(id, 1, 0, 0, "money", "Amount");
            viewColumn(id, 1, 0, 0, "int", "OtherID");
            viewColumn(id, 1, 0, 50, "varchar", "OtherName");
            // The first column's rowid of each view, kept for the next view's dependency on it.
            firstViewColumns.push_back(first);

            dependency(out.parseId, databaseId, id, "table", a.id, "view");
            dependency(out.parseId, databaseId, id, "table", b.id, "view");
            dependency(out.parseId, databaseId, id, "view", a.idColumn, "table column");
            dependency(out.parseId, databaseId, id, "view", a.nameColumn, "table column");
            dependency(out.parseId, databaseId, id, "view", b.nameColumn, "table column");
            if (v > 0) {
                dependency(out.parseId, databaseId, id, "view",
                           firstViewColumns[static_cast<std::size_t>(v - 1)], "view column");
                // id - 1 is the previous view's rowid, since only this loop inserts into t_Views
                // and each insert takes the next rowid.
                dependency(out.parseId, databaseId, id, "view", id - 1, "view");
            }
        }
    }
    // The Insert objects ended at the closing brace above and finalized their statements, so none
    // is left open when the connection closes after the commit.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

}  // namespace vellumark::bench
