#pragma once
// The four commands that remove rows from the DataStore: delete one parse, delete one project,
// purge the extracted data, purge everything. The DataStore does not cascade, so each command
// runs its fixed list of DELETE statements (children before parents), showing each phase in the
// Activity box. Asking the user first is the caller's job; the questions to ask are here.

#include <string>
#include <vector>

#include "datastore/Sql.h"

namespace vellumark {

struct AppContext;

inline constexpr const char* kConfirmDeleteParse =
    "Are you sure you want to remove the data for this parse from the DataStore?";
inline constexpr const char* kConfirmDeleteProject =
    "Are you sure you want to completely remove this project from the DataStore?";
inline constexpr const char* kConfirmPurgeData =
    "Are you sure you want to purge the data from the DataStore?";
inline constexpr const char* kConfirmPurgeEverything =
    "Are you sure you want to purge the data, projects and connection settings from the "
    "DataStore?";

// What a command did: whether it ran at all, and how many of its statements failed (each
// failure was reported; the command went on with the next statement).
struct DeleteResult {
    bool ran = false;
    int failedStatements = 0;
};

// One statement of a command, with the status shown just before it ("" for none).
struct DeleteStep {
    std::string status;
    Sql statement;
};

std::vector<DeleteStep> DeleteParseSteps(int parseId);
std::vector<DeleteStep> DeleteProjectSteps(int projectId);
std::vector<DeleteStep> PurgeDataSteps();
std::vector<DeleteStep> PurgeEverythingSteps();

// Removes the parse with all its catalogue rows. Does nothing when parseId is 0. Afterwards
// CurrentParseID is 0 and the status reads "Selected parse of project was removed from the
// DataStore".
DeleteResult DeleteParse(AppContext& ctx, int parseId);

// Removes the project, its parses and all their catalogue rows (its t_Databases rows stay; no
// reader reaches them without the project). Does nothing when projectId is 0. Afterwards
// CurrentParseID and CurrentProject.ProjectID are 0.
DeleteResult DeleteProject(AppContext& ctx, int projectId);

// Removes every parse and all extracted content; projects, databases and connections stay.
// Afterwards CurrentParseID is 0 and the status reads "DataStore Purged".
DeleteResult PurgeData(AppContext& ctx);

// Removes everything but the connection versions. Afterwards CurrentParseID and
// CurrentProject.ProjectID are 0 and the status reads "DataStore Purged".
DeleteResult PurgeEverything(AppContext& ctx);

}  // namespace vellumark
