/*
 * Builds and runs the ordered DELETE statements that remove one parse, one project, all extracted
 * data, or everything from the DataStore. Each builder returns DeleteStep pairs of a status
 * message and a statement. RunSteps first removes the catalogue details of the affected parses,
 * then runs the steps in order, posting each non-empty status and counting failed statements
 * instead of stopping. Dependent rows go before the rows that select them, ending with parses and
 * projects, because the subqueries read the parent tables. The public entry points also clear the
 * context's current parse, and for projects and full purges the current project.
 */
#include "datastore/DeleteAndPurge.h"

#include "core/AppContext.h"
#include "core/Progress.h"
#include "datastore/CatalogueDetailsSchema.h"
#include "datastore/DataStoreClass.h"

namespace vellumark {

namespace {

// The tables of one parse: "(select TableID from t_Tables where fk_ParseID = P)".
Sql ParseTables(int parseId) {
    return Sql("(select TableID from t_Tables where fk_ParseID = ") + Num(parseId) + ")";
}

// A project's parses: "(select ParseID from t_Parses where fk_ProjectID = ID)".
Sql ProjectParses(int projectId) {
    return Sql("(select ParseID from t_Parses where fk_ProjectID = ") + Num(projectId) + ")";
}

// The tables of a project's parses.
Sql ProjectTables(int projectId) {
    // Nested: a project's tables are those of any of its parses, so one subquery reaches the
    // tables of every parse.
    return Sql("(select TableID from t_Tables where fk_ParseID in ") + ProjectParses(projectId) +
           ")";
}

// `detailsFilter` selects the parses whose catalogue details go first (empty: all of them).
DeleteResult RunSteps(AppContext& ctx, const std::vector<DeleteStep>& steps,
                      const Sql& detailsFilter) {
    DeleteResult result;
    result.ran = true;
    // A fresh DataStoreClass on the context's connection string runs every statement.
    DataStoreClass store(ctx);
    store.SetConnectionString(ctx.DataStoreConnectionString);
    // The details are kept beside the described tables: removed quietly, before the parses
    // that name them.
    RemoveCatalogueDetails(ctx, store, detailsFilter);
    for (const DeleteStep& step : steps) {
        if (!step.status.empty()) UpdateStatus(ctx, step.status);
        // A failed statement is counted and the rest still run, so a purge goes as far as it can;
        // no transaction wraps the steps.
        if (!store.ExecuteSQL(step.statement)) ++result.failedStatements;
    }
    return result;
}

std::vector<DeleteStep> PurgeSteps(bool everything) {
    std::vector<DeleteStep> steps = {
        {"Deleting Jobs from DataStore", "delete from t_JobSchedules"},
        {"", "delete from t_JobSteps"},
        {"", "delete from t_Jobs"},
        {"Deleting DTS Packages from DataStore", "delete from t_Packages"},
        {"Deleting Dependencies from DataStore", "delete from t_Dependencies"},
        {"Deleting Schemas from DataStore", "delete from t_Schemas"},
    };
    // The two index tables swap order: for everything, index columns go before indexes; otherwise
    // indexes go first.
    if (everything) {
        steps.push_back({"Deleting Tables from DataStore", "delete from t_TableIndexColumns"});
        steps.push_back({"", "delete from t_TableIndexes"});
    } else {
        steps.push_back({"Deleting Tables from DataStore", "delete from t_TableIndexes"});
        steps.push_back({"", "delete from t_TableIndexColumns"});
    }
    std::vector<DeleteStep> rest = {
        {"", "delete from t_TableColumns"},
        {"", "delete from t_TableRelationships"},
        {"", "delete from t_Tables"},
        {"Deleting Views from DataStore", "delete from t_ViewColumns"},
        {"", "delete from t_Views"},
        {"Deleting Triggers from DataStore", "delete from t_Triggers"},
        {"Deleting Stored Procedures from DataStore", "delete from t_StoredProcedures"},
        {"", "delete from t_StoredProcedureColumns"},
        {"Deleting Full-Text Catalogs from DataStore", "delete from t_FullTextCatalogs"},
        {"", "delete from t_FullTextCatalogsTableColumns"},
        {"", "delete from t_FullTextCatalogsTables"},
        {"Deleting Project Parses from DataStore", "delete from t_Parses"},
    };
    // The shared steps follow the index steps; databases, connections and projects come last, and
    // only when everything is purged.
    steps.insert(steps.end(), rest.begin(), rest.end());
    if (everything) {
        steps.push_back(
            {"Deleting Database Connections from DataStore", "delete from t_Databases"});
        steps.push_back({"", "delete from t_Connections"});
        steps.push_back({"Deleting Projects from DataStore", "delete from t_Projects"});
    }
    return steps;
}

}  // namespace

std::vector<DeleteStep> DeleteParseSteps(int parseId) {
    const SqlNumber p = Num(parseId);
    const Sql tables = ParseTables(parseId);
    // It ends with a space so the "or" appended after it stays a separate word; it is used twice
    // in the relationship delete, once for each end of a relationship.
    const Sql tableColumns =
        Sql("(select ColumnID from t_TableColumns where fk_TableID in ") + tables + ") ";
    // Relationships, index columns, indexes and columns are deleted while t_Tables still holds the
    // parse's tables, since their subqueries read it; job schedules and steps go before t_Jobs for
    // the same reason, and t_Tables and then t_Parses come last.
    return {
        {"Deleting Jobs in selected parse from DataStore",
         Sql("delete from t_JobSchedules where fk_JobID in (select JobID from t_Jobs where "
             "fk_ParseID = ") +
             p + ")"},
        {"", Sql("delete from t_JobSteps where fk_JobID in (select JobID from t_Jobs where "
                 "fk_ParseID = ") +
                 p + ")"},
        {"", Sql("delete from t_Jobs where fk_ParseID = ") + p},
        {"Deleting Dependencies in selected parse from DataStore",
         Sql("delete from t_Dependencies where fk_ParseID = ") + p},
        {"Deleting Schemas in selected parse from DataStore",
         Sql("delete from t_Schemas where fk_ParseID = ") + p},
        {"Deleting DTS Packages in selected parse from DataStore",
         Sql("delete from t_Packages where fk_ParseID = ") + p},
        {"Deleting Tables in selected parse from DataStore",
         Sql("delete from t_TableRelationships where fk_PrimaryKeyColumnID in ") + tableColumns +
             "or fk_ForeignKeyColumnID in " + tableColumns},
        {"", Sql("delete from t_TableIndexColumns where fk_IndexID in (select IndexID from "
                 "t_TableIndexes where fk_TableID in ") +
                 tables + ")"},
        {"", Sql("delete from t_TableIndexes where fk_TableID in ") + tables},
        {"", Sql("delete from t_TableColumns where fk_TableID in ") + tables},
        {"", Sql("delete from t_FullTextCatalogsTableColumns where fk_TableID in ") + tables},
        {"", Sql("delete from t_FullTextCatalogsTables where fk_TableID in ") + tables},
        {"Deleting Triggers from DataStore",
         Sql("delete from t_Triggers where fk_TableID in ") + tables},
        {"", Sql("delete from t_FullTextCatalogs where fk_ParseID = ") + p},
        {"", Sql("delete from t_Tables where fk_ParseID = ") + p},
        {"Deleting Views in selected parse from DataStore",
         Sql("delete from t_ViewColumns where fk_ViewID in (select ViewID from t_Views where "
             "fk_ParseID = ") +
             p + ")"},
        {"", Sql("delete from t_Views where fk_ParseID = ") + p},
        {"Deleting Stored Procedures in selected parse from DataStore",
         Sql("delete from t_StoredProcedureColumns where fk_StoredProcedureID in (select "
             "StoredProcedureID from t_StoredProcedures where fk_ParseID = ") +
             p + ")"},
        {"", Sql("delete from t_StoredProcedures where fk_ParseID = ") + p},
        {"Deleting selected parse from DataStore",
         Sql("delete from t_Parses where ParseID = ") + p},
    };
}

std::vector<DeleteStep> DeleteProjectSteps(int projectId) {
    const Sql parses = ProjectParses(projectId);
    const Sql tables = ProjectTables(projectId);
    const Sql tableColumns =
        Sql("(select ColumnID from t_TableColumns where fk_TableID in ") + tables + ") ";
    // The same order as for a parse, with each filter widened to the project's parses; index
    // columns are chosen here by their column, so they must go before t_TableColumns is cleared,
    // and t_Parses and then t_Projects go last.
    return {
        {"Deleting Jobs in selected project from DataStore",
         Sql("delete from t_JobSchedules where fk_JobID in (select JobID from t_Jobs where "
             "fk_ParseID in ") +
             parses + ")"},
        {"", Sql("delete from t_JobSteps where fk_JobID in (select JobID from t_Jobs where "
                 "fk_ParseID in ") +
                 parses + ")"},
        {"", Sql("delete from t_Jobs where fk_ParseID in ") + parses},
        {"Deleting DTS Packages in selected project from DataStore",
         Sql("delete from t_Packages where fk_ParseID in ") + parses},
        {"", Sql("delete from t_Dependencies where fk_ParseID in ") + parses},
        {"Deleting Schemas in selected project from DataStore",
         Sql("delete from t_Schemas where fk_ParseID in ") + parses},
        {"Deleting Tables in selected project from DataStore",
         Sql("delete from t_TableRelationships where fk_PrimaryKeyColumnID in ") + tableColumns +
             "or fk_ForeignKeyColumnID in " + tableColumns},
        {"", Sql("delete from t_TableIndexColumns where fk_ColumnID in (select ColumnID from "
                 "t_TableColumns where fk_TableID in ") +
                 tables + ")"},
        {"", Sql("delete from t_TableIndexes where fk_TableID in ") + tables},
        {"", Sql("delete from t_TableColumns where fk_TableID in ") + tables},
        {"", Sql("delete from t_FullTextCatalogsTableColumns where fk_TableID in ") + tables},
        {"", Sql("delete from t_FullTextCatalogsTables where fk_TableID in ") + tables},
        {"Deleting Triggers from DataStore",
         Sql("delete from t_Triggers where fk_TableID in ") + tables},
        {"Deleting Full-Text Catalogs from DataStore",
         Sql("delete from t_FullTextCatalogs where fk_ParseID in ") + parses + " "},
        {"", Sql("delete from t_Tables where fk_ParseID in ") + parses + " "},
        {"Deleting Views in selected project from DataStore",
         Sql("delete from t_ViewColumns where fk_ViewID in (select ViewID from t_Views where "
             "fk_ParseID in ") +
             parses + ") "},
        {"", Sql("delete from t_Views where fk_ParseID in ") + parses + " "},
        {"Deleting Stored Procedures in selected project from DataStore",
         Sql("delete from t_StoredProcedureColumns where fk_StoredProcedureID in (select "
             "StoredProcedureID from t_StoredProcedures where fk_ParseID in ") +
             parses + ") "},
        {"", Sql("delete from t_StoredProcedures where fk_ParseID in ") + parses + " "},
        {"Deleting selected project from DataStore",
         Sql("delete from t_Parses where fk_ProjectID = ") + Num(projectId)},
        {"", Sql("delete from t_Projects where ProjectID = ") + Num(projectId)},
    };
}

// Whole-table deletes that keep projects, connections and databases.
std::vector<DeleteStep> PurgeDataSteps() {
    return PurgeSteps(false);
}
// Whole-table deletes that also remove databases, connections and projects.
std::vector<DeleteStep> PurgeEverythingSteps() {
    return PurgeSteps(true);
}

DeleteResult DeleteParse(AppContext& ctx, int parseId) {
    // Id 0 means no parse is selected, so nothing runs and a default result is returned.
    if (parseId == 0) return {};
    DeleteResult result = RunSteps(ctx, DeleteParseSteps(parseId), Sql("= ") + Num(parseId));
    // Cleared because the selected parse no longer exists.
    ctx.CurrentParseID = 0;
    UpdateStatus(ctx, "Selected parse of project was removed from the DataStore");
    return result;
}

DeleteResult DeleteProject(AppContext& ctx, int projectId) {
    if (projectId == 0) return {};
    DeleteResult result =
        RunSteps(ctx, DeleteProjectSteps(projectId), Sql("in ") + ProjectParses(projectId));
    ctx.CurrentParseID = 0;
    ctx.CurrentProject.ProjectID = 0;
    UpdateStatus(ctx, "Selected project was removed from the DataStore");
    return result;
}

DeleteResult PurgeData(AppContext& ctx) {
    // An empty Sql filter removes the details of all parses.
    DeleteResult result = RunSteps(ctx, PurgeDataSteps(), Sql());
    ctx.CurrentParseID = 0;
    UpdateStatus(ctx, "DataStore Purged");
    return result;
}

DeleteResult PurgeEverything(AppContext& ctx) {
    DeleteResult result = RunSteps(ctx, PurgeEverythingSteps(), Sql());
    ctx.CurrentParseID = 0;
    // The current project is cleared here because this purge deletes t_Projects.
    ctx.CurrentProject.ProjectID = 0;
    UpdateStatus(ctx, "DataStore Purged");
    return result;
}

}  // namespace vellumark
