// Counting the objects a run will document, to size the progress bar: database-level objects
// per database of the parse, server-level objects once per server group.
#include "docbuilder/DocBuilderClass.h"

namespace vellumark {

namespace {
template <typename T>
std::int32_t Count(const std::vector<T>& objects) {
    return static_cast<std::int32_t>(objects.size());
}
}  // namespace

std::int32_t DocBuilderClass::CountDatabaseSpecificObjects() {
    const ProjectSettings& project = Project();
    model::ParseReader reader = Reader();
    std::int32_t total = 0;
    for (const DocDatabase& database : reader.Databases()) {
        const std::int32_t id = database.DatabaseID;
        if (project.DocumentStoredProcedures) total += Count(reader.RoutineNames(id));
        if (project.DocumentTables) total += Count(reader.TableNames(id));
        if (project.DocumentViews) total += Count(reader.ViewNames(id));
        if (project.DocumentTriggers) total += Count(reader.TriggerNames(id));
        if (project.DocumentFullTextCatalogs) total += Count(reader.FullTextCatalogs(id));
    }
    return total;
}

std::int32_t DocBuilderClass::CountServerSpecificObjects() {
    const ProjectSettings& project = Project();
    model::ParseReader reader = Reader();
    std::int32_t total = 0;
    for (const DocServerGroup& group : reader.ServerGroups()) {
        if (project.DocumentDTSPackages) total += Count(reader.Packages(group.ConnectionID));
        if (project.DocumentJobs) total += Count(reader.Jobs(group.ConnectionID));
    }
    return total;
}

}  // namespace vellumark
