#pragma once
// Test Connection as both front ends run it: open the connection once with the described
// outcome and message, say why a failed one failed (a refused login or no server), and ask the
// server which version it runs, to compare with the version the connection names.

#include <string>

#include "core/AppContext.h"
#include "core/ConnectionEncryption.h"
#include "server/ConnectionTest.h"

namespace vellumark::jobs {

struct ConnectionCheck {
    ConnectionTestResult test;  // the outcome and its message, as Test Connection words them
    std::string reason;         // why it did not open, one sentence; "" when unknown or open
    int serverVersion = -1;     // the connection version the server runs; -1 when not known
};

// Tests `connectionString` (the user's own when `customString`) with the connection's
// encryption; when it opens, asks the server for its version.
ConnectionCheck CheckConnection(const AppContext& ctx, const std::string& connectionString,
                                bool customString, const ConnectionEncryption& encryption);

// A connection version by index as the version list shows it ("SQL Server 2005 9.0"); "" for
// an index that names none.
std::string ConnectionVersionLabel(int version);

// What it means that the server runs `serverVersion` while the connection names `chosen`, in
// one sentence starting "The server runs ..."; `chosenWhat` names the setting ("Database
// Version is"). "" when they agree or the server's version is not known.
std::string VersionMismatchNote(int serverVersion, int chosen, const std::string& chosenWhat);

}  // namespace vellumark::jobs
