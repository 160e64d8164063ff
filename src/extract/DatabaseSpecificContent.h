#pragma once
// Server-level content: the DTS packages and SQL Agent jobs of one server, read from its msdb
// once per server and pass of an extraction run, counted in the counting pass and stored under
// the run's parse in the extracting pass.

#include <string>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"

namespace vellumark {

// Counts (CountOnly) or stores the packages and jobs of the server ConnectionDatabaseServer;
// stored rows carry CurrentConnectionID. `dataStore` is the run's DataStore access object.
// Always returns true.
bool ExtractDatabaseSpecificContent(AppContext& ctx, DataStoreClass& dataStore, int ProjectID,
                                    int ParseID, int CurrentConnectionID,
                                    const std::string& ConnectionDatabaseServer,
                                    const std::string& ConnectionDatabaseUserName,
                                    const std::string& ConnectionDatabasePassword,
                                    bool UseTrustedConnection, bool UseConnectionString,
                                    const std::string& CustomConnectionString, bool CountOnly);

// The wording stored beside a job step's on_success_action or on_fail_action code (1 to 4);
// the empty text for any other code.
std::string JobStepActionWording(int action);

}  // namespace vellumark
