#pragma once
// The databases a saved connection's server holds, for the database editor to offer: asked of
// the server with the connection's own login, server version and encryption.

#include <string>
#include <vector>

#include "core/AppContext.h"

namespace vellumark::jobs {

struct ServerDatabases {
    bool Reached = false;            // the server answered the question
    std::vector<std::string> Names;  // its user databases by name (master, tempdb, model and
                                     // msdb left out)
    std::string Error;               // why not, one line (passwords masked), when not reached
};

// Asks the server of saved connection `connectionId` (5 seconds to connect, 10 to answer).
// Nothing is reported elsewhere: a server that cannot be reached is an ordinary answer.
ServerDatabases ListServerDatabases(AppContext& ctx, int connectionId);

}  // namespace vellumark::jobs
