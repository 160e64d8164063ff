// Stages 8 to 12: which stored objects and columns each stored procedure, table, view and
// trigger uses, and which use it (sp_depends), recorded as links between stored rows.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "core/JobStop.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "datastore/Sql.h"
#include "extract/CatalogueRules.h"
#include "extract/ExtractText.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

namespace {

// One row of an sp_depends result set.
struct DependencyRow {
    // The owner part is stripped by DependencyObjectName, so lookups below match on the bare name
    // only.
    std::string name;  // the object name, owner removed
    // ReferencedColumns compares this text exactly as given, while the dependents handlers
    // lower-case it first.
    std::string type;  // as the server gives it
    // Set only for rows of the referenced set, and true only when the server's column field is
    // non-null; dependents rows keep false and an empty column.
    bool hasColumn = false;
    std::string column;
};

// The object being examined.
struct Examined {
    // The DataStore row ID read from the stage's ID column; it becomes ObjectID or
    // DependsOnObjectID in t_Dependencies.
    int id = 0;
    std::string name;
    // Passed with the name to ServerStatements::Dependencies, both by Examine and by the
    // read-ahead in ExamineAll.
    std::string owner;
};

using RowHandler = std::function<void(const DependencyRow&)>;

// Name lookups and link inserts, all limited to the session's ParseID and DatabaseID; it keeps a
// reference to the session, so it must not outlive it.
class DependencyLookups {
  public:
    explicit DependencyLookups(ExtractionSession& s) : s_(s) {}

    // The stored column `column` of the stored table `table`; 0 when either is not stored.
    int TableColumn(const std::string& table, const std::string& column) {
        // The lookup comes back as text and atoi turns it into a number; text that is not a number
        // gives 0, which the next check treats as not stored.
        const int tableID = std::atoi(
            s_.rows
                .TableByName(Sql("SELECT t_Tables.* FROM t_Tables WHERE fk_ParseID = ") +
                                 Num(s_.ParseID) + " AND fk_DatabaseID = " + Num(s_.DatabaseID) +
                                 " AND t_Tables.TableName = " + Str(table),
                             "TableID", table)
                .c_str());
        // Zero or negative stops here, so no column query runs for a table that is not stored.
        if (tableID <= 0) return 0;
        return std::atoi(
            s_.rows
                .TableColumnByName(
                    Sql("SELECT t_TableColumns.* FROM t_TableColumns WHERE fk_TableID = ") +
                        Num(tableID) + " AND t_TableColumns.ColumnName = " + Str(column),
                    "ColumnID", tableID, column)
                .c_str());
    }

    // Same two-step lookup as TableColumn, over t_Views and t_ViewColumns; 0 when either the view
    // or the column is not stored.
    int ViewColumn(const std::string& view, const std::string& column) {
        const int viewID = std::atoi(
            s_.rows
                .ViewByName(Sql("SELECT t_Views.* FROM t_Views WHERE fk_ParseID = ") +
                                Num(s_.ParseID) + " AND fk_DatabaseID = " + Num(s_.DatabaseID) +
                                " AND t_Views.ViewName = " + Str(view),
                            "ViewID", view)
                .c_str());
        if (viewID <= 0) return 0;
        return std::atoi(
            s_.rows
                .ViewColumnByName(
                    Sql("SELECT t_ViewColumns.* FROM t_ViewColumns WHERE fk_ViewID = ") +
                        Num(viewID) + " AND t_ViewColumns.ColumnName = " + Str(column),
                    "ColumnID", viewID, column)
                .c_str());
    }

    // The SQL only narrows to this parse and database; the name is handed to ProceduresNamed
    // separately. The result can hold several rows or none.
    std::vector<StoredRow> Procedures(const std::string& name) {
        return s_.rows.ProceduresNamed(
            Sql("SELECT t_StoredProcedures.* FROM t_StoredProcedures WHERE fk_ParseID = ") +
                Num(s_.ParseID) + " AND fk_DatabaseID = " + Num(s_.DatabaseID),
            name);
    }

    std::vector<StoredRow> Views(const std::string& name) {
        return s_.rows.ViewsNamed(Sql("SELECT t_Views.* FROM t_Views WHERE fk_ParseID = ") +
                                      Num(s_.ParseID) +
                                      " AND fk_DatabaseID = " + Num(s_.DatabaseID),
                                  name);
    }

    // Triggers carry no parse or database key of their own, so they are limited through the parse
    // and database of their table.
    std::vector<StoredRow> Triggers(const std::string& name) {
        return s_.rows.TriggersNamed(
            Sql("SELECT t_Triggers.* FROM t_Triggers WHERE fk_TableID IN (SELECT t_Tables.TableID "
                "FROM t_Tables WHERE fk_ParseID = ") +
                Num(s_.ParseID) + " AND fk_DatabaseID = " + Num(s_.DatabaseID) + ")",
            name);
    }

    // Writes one t_Dependencies row per call, with the two IDs and type words in the order given
    // and the session's parse and database.
    void Link(int objectID, const char* objectType, int dependsOnObjectID,
              const char* dependencyObjectType) {
        s_.Store().ExecuteSQL(
            Sql("INSERT INTO t_Dependencies (fk_ParseID, fk_DatabaseID, ObjectID, ObjectType, "
                "DependsOnObjectID, DependencyObjectType) VALUES (") +
            Num(s_.ParseID) + ", " + Num(s_.DatabaseID) + ", " + Num(objectID) + ", " +
            Str(objectType) + ", " + Num(dependsOnObjectID) + ", " + Str(dependencyObjectType) +
            ")");
    }

  private:
    ExtractionSession& s_;
};

// The referenced flag decides whether the column field is read at all; only the referenced set is
// asked for one.
DependencyRow ReadRow(const ServerRecordSet& rs, bool referenced) {
    DependencyRow row;
    row.name = DependencyObjectName(rs.Text("name"));
    row.type = rs.Text("type");
    if (referenced) {
        Value column = rs.Field("column");
        row.hasColumn = !column.IsNull();
        // Read even when the field is null; hasColumn, not this text, tells callers whether a
        // column exists.
        row.column = column.AsText();
    }
    return row;
}

// Asks the server what X uses (the referenced set, the one with an updated column) and what
// uses X (the dependents set), and hands each row to the stage's handlers.
void Examine(ExtractionSession& s, const Examined& x, const RowHandler& onReferenced,
             const RowHandler& onDependent) {
    // Shows the object as database..name in the session's item display before the server call.
    s.Item(s.DB + ".." + x.name);
    const std::string statement = ServerStatements::Dependencies(s.DB, x.owner, x.name);
    s.Log(2, "Executing SQL statement: " + statement);
    ServerRecordSet rs = s.Send(statement, 2);
    if (!rs.IsOpen()) return;  // nothing uses X and X uses nothing (or the statement failed)
    // The referenced set comes first when X uses anything, and only it has an "updated" field;
    // when X uses nothing, the first set is already the dependents set and skips straight to the
    // loop below.
    if (FieldExists(rs, "updated")) {
        for (; !rs.AtEnd(); rs.MoveNext()) onReferenced(ReadRow(rs, true));
        // No further set, or a closed one, means nothing depends on X, so the dependents handler
        // never runs.
        if (!rs.NextRecordSet() || !rs.IsOpen()) return;
    }
    // Either the only result set or the second one, depending on the check above.
    for (; !rs.AtEnd(); rs.MoveNext()) onDependent(ReadRow(rs, false));
    rs.Close();
}

std::string Id(int id) {
    return std::to_string(id);
}

// "... '" + X + "' (" + id + ") depends on table column '" + N + "." + column id + "'"
void ReferencedColumns(ExtractionSession& s, DependencyLookups& find, const Examined& x,
                       const char* who, const char* objectType, const DependencyRow& row,
                       bool tablesAllowed, bool viewsAllowed) {
    // Referenced rows without a column are ignored, so only column-level uses become links.
    if (!row.hasColumn) return;
    if (row.type == "user table" && tablesAllowed) {
        const int column = find.TableColumn(row.name, row.column);
        // A column that is not stored, for example because its table is not documented, gives
        // neither a log line nor a link.
        if (column <= 0) return;
        s.Log(2, std::string(who) + " '" + x.name + "' (" + Id(x.id) +
                     ") depends on table column '" + row.name + "." + Id(column) + "'");
        find.Link(x.id, objectType, column, "table column");
    } else if (row.type == "view" && viewsAllowed) {
        const int column = find.ViewColumn(row.name, row.column);
        if (column <= 0) return;
        s.Log(2, std::string(who) + " '" + x.name + "' (" + Id(x.id) +
                     ") depends on view column '" + row.name + "." + Id(column) + "'");
        find.Link(x.id, objectType, column, "view column");
    }
}

// "<Who> 'Q' (id) is dependent upon <what> 'X' (id)", and the link.
void Dependent(ExtractionSession& s, DependencyLookups& find, const std::vector<StoredRow>& users,
               const char* who, const char* what, const Examined& x, const char* objectType,
               const char* dependencyObjectType) {
    // Every stored row passed in gets its own log line and link, with that row's ID first and the
    // examined object's ID second; an empty list writes nothing.
    for (const StoredRow& q : users) {
        s.Log(2, std::string(who) + " '" + q.name + "' (" + Id(q.id) + ") is dependent upon " +
                     what + " '" + x.name + "' (" + Id(x.id) + ")");
        find.Link(q.id, objectType, x.id, dependencyObjectType);
    }
}

// Walks a stored list read from the DataStore, examining each object.
void ExamineAll(ExtractionSession& s, const Sql& list, const char* idColumn, const char* nameColumn,
                const char* ownerColumn, bool advance,
                const std::function<void(const Examined&)>& examine) {
    // The whole list is read before any object is examined, because the read-ahead below needs the
    // owners and names of objects past the current one.
    RecordSet rows = s.Store().GetRecordSet(list);
    std::vector<Examined> objects;
    for (; !rows.AtEnd(); rows.MoveNext())
        objects.push_back(
            {static_cast<int>(rows.Int(idColumn)), rows.Text(nameColumn), rows.Text(ownerColumn)});
    // The batch size for read-ahead; 0 turns batching off and each object is examined on its own.
    const std::size_t ahead = s.ObjectsAhead();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (JobStopRequested()) break;  // between objects: each one's links are whole
        // Each batch starts at a multiple of ahead. With 25 objects and ahead 10, batches start at
        // i = 0 (objects 0 to 9), 10 (10 to 19) and 20 (20 to 24, clipped by min). The queued
        // statements are the same text Examine builds for those objects.
        if (ahead > 0 && i % ahead == 0) {
            // The previous batch is dropped before the next one is queued.
            s.ForgetReadAhead();
            std::vector<std::string> statements;
            for (std::size_t j = i; j < std::min(objects.size(), i + ahead); ++j)
                statements.push_back(
                    ServerStatements::Dependencies(s.DB, objects[j].owner, objects[j].name));
            s.ReadAhead(statements);
        }
        examine(objects[i]);
        // Only the trigger stage passes false, so examining triggers leaves the progress count
        // unchanged.
        if (advance) AdvanceProgress(s.ctx, 1);
    }
    s.LogEmptyLine();
}

}  // namespace

// Only status and log output; no server or DataStore access.
void AnnounceDependencies(ExtractionSession& s) {
    s.Status("Checking dependencies in " + s.DB);
    s.LogEmptyLine();
    s.Log(1, "Checking dependencies in '" + s.DB + "'");
}

// A procedure's column uses are linked only for tables and views the project documents. Its
// dependents are linked when they are procedures, functions, or triggers (the last only when
// triggers are documented).
void ExtractProcedureDependencies(ExtractionSession& s) {
    const ProjectSettings& o = s.Options();
    DependencyLookups find(s);
    s.Status("Checking dependencies for stored procedures in database " + s.DB);
    s.LogEmptyLine();
    s.Log(1, "Checking stored procedure dependencies in '" + s.DB + "'");
    ExamineAll(s,
               Sql("SELECT t_StoredProcedures.* FROM t_StoredProcedures WHERE fk_ParseID = ") +
                   Num(s.ParseID) + " AND fk_DatabaseID = " + Num(s.DatabaseID),
               "StoredProcedureID", "StoredProcedureName", "StoredProcedureOwner", true,
               [&](const Examined& x) {
                   Examine(
                       s, x,
                       [&](const DependencyRow& row) {
                           ReferencedColumns(s, find, x, "Stored procedure", "stored procedure",
                                             row, o.DocumentTables, o.DocumentViews);
                       },
                       [&](const DependencyRow& row) {
                           // Lower-cased so the comparisons below ignore the server's letter case.
                           const std::string type = ToLowerAscii(row.type);
                           if (type == "stored procedure")
                               Dependent(s, find, find.Procedures(row.name), "Stored procedure",
                                         "stored procedure", x, "stored procedure",
                                         "stored procedure");
                           else if (type.find("function") != std::string::npos)
                               Dependent(s, find, find.Procedures(row.name), "Function",
                                         "stored procedure or function", x, "stored procedure",
                                         "stored procedure");
                           else if (type == "trigger" && o.DocumentTriggers)
                               Dependent(s, find, find.Triggers(row.name), "Trigger",
                                         "stored procedure", x, "stored procedure", "trigger");
                       });
               });
}

// Tables use nothing, so the referenced handler is empty and any referenced set is read and
// dropped. Dependents are linked only for the kinds of object the project documents.
void ExtractTableDependencies(ExtractionSession& s) {
    const ProjectSettings& o = s.Options();
    DependencyLookups find(s);
    s.Status("Checking dependencies for tables in database " + s.DB);
    s.LogEmptyLine();
    s.Log(1, "Checking table dependencies in '" + s.DB + "'");
    ExamineAll(s,
               Sql("SELECT t_Tables.* FROM t_Tables WHERE fk_ParseID = ") + Num(s.ParseID) +
                   " AND fk_DatabaseID = " + Num(s.DatabaseID),
               "TableID", "TableName", "TableOwner", true, [&](const Examined& x) {
                   Examine(
                       s, x, [](const DependencyRow&) {},
                       [&](const DependencyRow& row) {
                           const std::string type = ToLowerAscii(row.type);
                           if (type == "stored procedure" && o.DocumentStoredProcedures)
                               Dependent(s, find, find.Procedures(row.name), "Stored procedure",
                                         "table", x, "table", "stored procedure");
                           else if (type == "view" && o.DocumentViews)
                               Dependent(s, find, find.Views(row.name), "View", "table", x, "table",
                                         "view");
                           else if (type == "trigger" && o.DocumentTriggers)
                               Dependent(s, find, find.Triggers(row.name), "Trigger", "table", x,
                                         "table", "trigger");
                       });
               });
}

// A view's dependents are linked for procedures and triggers when those are documented, and for
// views always.
void ExtractViewDependencies(ExtractionSession& s) {
    const ProjectSettings& o = s.Options();
    DependencyLookups find(s);
    s.Status("Checking dependencies for views in database " + s.DB);
    s.LogEmptyLine();
    s.Log(1, "Checking view dependencies in '" + s.DB + "'");
    ExamineAll(
        s,
        Sql("SELECT t_Views.* FROM t_Views WHERE fk_ParseID = ") + Num(s.ParseID) +
            " AND fk_DatabaseID = " + Num(s.DatabaseID),
        "ViewID", "ViewName", "ViewOwner", true, [&](const Examined& x) {
            Examine(
                s, x,
                [&](const DependencyRow& row) {
                    // The view-column flag is fixed at true, so a use of another view's column is
                    // linked whenever that column is stored.
                    ReferencedColumns(s, find, x, "View", "view", row, o.DocumentTables, true);
                },
                [&](const DependencyRow& row) {
                    const std::string type = ToLowerAscii(row.type);
                    if (type == "stored procedure" && o.DocumentStoredProcedures)
                        Dependent(s, find, find.Procedures(row.name), "Stored procedure", "view", x,
                                  "view", "stored procedure");
                    else if (type == "view")
                        Dependent(s, find, find.Views(row.name), "View", "view", x, "view", "view");
                    else if (type == "trigger" && o.DocumentTriggers)
                        Dependent(s, find, find.Triggers(row.name), "Trigger", "view", x, "view",
                                  "trigger");
                });
        });
}

// Only the columns a trigger uses are linked; its dependents set is read and dropped.
void ExtractTriggerDependencies(ExtractionSession& s) {
    const ProjectSettings& o = s.Options();
    DependencyLookups find(s);
    s.Status("Checking dependencies for triggers in database " + s.DB);
    s.LogEmptyLine();
    s.Log(1, "Checking trigger dependencies in '" + s.DB + "'");
    ExamineAll(s,
               Sql("SELECT t_Triggers.* FROM t_Triggers WHERE fk_TableID in (SELECT TableID from "
                   "t_Tables WHERE fk_ParseID = ") +
                   Num(s.ParseID) + " AND fk_DatabaseID = " + Num(s.DatabaseID) + ")",
               "TriggerID", "TriggerName", "TriggerOwner", false, [&](const Examined& x) {
                   Examine(
                       s, x,
                       [&](const DependencyRow& row) {
                           // Table and view column uses follow the project's table and view
                           // settings, as in the procedure stage.
                           ReferencedColumns(s, find, x, "Trigger", "trigger", row,
                                             o.DocumentTables, o.DocumentViews);
                       },
                       [](const DependencyRow&) {});
               });
}

}  // namespace vellumark
