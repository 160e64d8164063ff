#pragma once
// How the extraction tells the Activity box and the job log which login it is about to use.
// Passwords never appear: a user's own connection string is shown with its password masked.

#include <string>

#include "core/AppContext.h"
#include "server/ConnectionString.h"

namespace vellumark {

// A database's catalogue, or a server's msdb content (their Activity texts differ slightly).
enum class ConnectionPurpose { DatabaseCatalogue, ServerContent };

// The Activity text for the request.
std::string ConnectionActivityText(const ServerLoginRequest& request, ConnectionPurpose purpose);
// The job log line for the request: one tab, the text, CR LF.
std::string ConnectionLogLine(const ServerLoginRequest& request);

// Shows the Activity text and appends the log line.
void AnnounceConnection(AppContext& ctx, const ServerLoginRequest& request,
                        ConnectionPurpose purpose);

}  // namespace vellumark
