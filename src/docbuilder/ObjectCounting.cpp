// Counting the objects a run will document, to size the progress bar: database-level objects
// per database of the parse, server-level objects once per server group.
#include "docbuilder/DocBuilderClass.h"

namespace vellumark {

namespace {
std::int32_t CountRows(RecordSet rows) {
    std::int32_t count = 0;
    for (; !rows.AtEnd(); rows.MoveNext()) ++count;
    return count;
}
}  // namespace

std::int32_t DocBuilderClass::CountDatabaseSpecificObjects() {
    const ProjectSettings& project = ctx_.CurrentProject;
    const SqlNumber parse = Num(DocParseID);
    std::int32_t total = 0;
    for (const DocDatabase& database : GetParseDatabases()) {
        const SqlNumber databaseId = Num(database.DatabaseID);
        if (project.DocumentStoredProcedures)
            total += CountRows(DataStore.GetRecordSet(
                Sql("SELECT t_StoredProcedures.* ") + "FROM t_StoredProcedures " + "WHERE " +
                "fk_ParseID = " + parse + " AND fk_DatabaseID = " + databaseId));
        if (project.DocumentTables)
            total += CountRows(DataStore.GetRecordSet(Sql("SELECT t_Tables.* ") + "FROM t_Tables " +
                                                      "WHERE " + "fk_ParseID = " + parse +
                                                      " AND fk_DatabaseID = " + databaseId));
        if (project.DocumentViews)
            total += CountRows(DataStore.GetRecordSet(Sql("SELECT t_Views.* ") + "FROM t_Views " +
                                                      "WHERE " + "fk_ParseID = " + parse +
                                                      " AND fk_DatabaseID = " + databaseId));
        if (project.DocumentTriggers)
            total += CountRows(DataStore.GetRecordSet(
                Sql("SELECT t_Triggers.*, t_Tables.* ") + "FROM t_Triggers " +
                "INNER JOIN t_Tables ON t_Tables.TableID = t_Triggers.fk_TableID " + "WHERE " +
                "t_Tables.fk_ParseID = " + parse + " AND t_Tables.fk_DatabaseID = " + databaseId));
        if (project.DocumentFullTextCatalogs)
            total += CountRows(DataStore.GetRecordSet(
                Sql("SELECT t_FullTextCatalogs.* ") + "FROM t_FullTextCatalogs " + "WHERE " +
                "t_FullTextCatalogs.fk_ParseID = " + parse +
                " AND t_FullTextCatalogs.fk_DatabaseID = " + databaseId));
    }
    return total;
}

std::int32_t DocBuilderClass::CountServerSpecificObjects() {
    const ProjectSettings& project = ctx_.CurrentProject;
    const SqlNumber parse = Num(DocParseID);
    std::int32_t total = 0;
    for (const DocServerGroup& group : GetParseServerGroups()) {
        const SqlNumber connection = Num(group.ConnectionID);
        if (project.DocumentDTSPackages)
            total += CountRows(
                DataStore.GetRecordSet(Sql("SELECT t_Packages.* ") + "FROM t_Packages " + "WHERE " +
                                       "t_Packages.fk_ParseID = " + parse +
                                       " AND t_Packages.fk_ConnectionID = " + connection));
        if (project.DocumentJobs)
            total += CountRows(DataStore.GetRecordSet(
                Sql("SELECT t_Jobs.* ") + "FROM t_Jobs " + "WHERE " +
                "t_Jobs.fk_ParseID = " + parse + " AND t_Jobs.fk_ConnectionID = " + connection));
    }
    return total;
}

}  // namespace vellumark
