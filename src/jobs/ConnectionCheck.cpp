#include "jobs/ConnectionCheck.h"

#include <array>
#include <vector>

namespace vellumark::jobs {

namespace {

// The rows of t_ConnectionVersions, name and number.
constexpr std::array<const char*, 5> kVersionLabels = {"SQL Server 6.5 6.5", "SQL Server 7.0 7.0",
                                                       "SQL Server 2000 8.0", "SQL Server 2005 9.0",
                                                       "SQL Server 2008 or later 10.0"};
constexpr std::array<const char*, 5> kVersionNames = {"SQL Server 6.5", "SQL Server 7.0",
                                                      "SQL Server 2000", "SQL Server 2005",
                                                      "SQL Server 2008 or later"};

// Versions from 3 on are read with schemas and descriptions (the 2005 class).
constexpr int kFirst2005Class = 3;

bool Known(int version) {
    return version >= 0 && version < static_cast<int>(kVersionLabels.size());
}

}  // namespace

ConnectionCheck CheckConnection(const AppContext& ctx, const std::string& connectionString,
                                bool customString, const ConnectionEncryption& encryption) {
    ConnectionCheck check;
    check.test = TestConnection(connectionString, customString, encryption, ctx.Odbc);
    if (check.test.outcome == ConnectionTestResult::Outcome::Failed) {
        check.reason = ConnectionFailureReason(check.test.failure);
        return check;
    }
    // The same question the command line asks when it adds a connection without a version;
    // a server that does not answer it leaves the version unknown and the test as it was.
    std::vector<std::string> unanswered;
    check.serverVersion =
        AskServerConnectionVersion(connectionString, unanswered, encryption, ctx.Odbc);
    return check;
}

std::string ConnectionVersionLabel(int version) {
    return Known(version) ? kVersionLabels[static_cast<std::size_t>(version)] : "";
}

std::string VersionMismatchNote(int serverVersion, int chosen, const std::string& chosenWhat) {
    if (!Known(serverVersion) || serverVersion == chosen) return "";
    const std::string runs = "The server runs " + ConnectionVersionLabel(serverVersion);
    if (!Known(chosen)) return runs + ", but no version is chosen.";
    std::string note = runs + ", but " + chosenWhat + " " + ConnectionVersionLabel(chosen);
    if (chosen < kFirst2005Class && serverVersion >= kFirst2005Class)
        return note + ": descriptions and schemas are not read for " +
               kVersionNames[static_cast<std::size_t>(chosen)] + ".";
    if (chosen >= kFirst2005Class && serverVersion < kFirst2005Class)
        return note + ": the extraction asks for catalogue views that " +
               kVersionNames[static_cast<std::size_t>(serverVersion)] + " does not have.";
    return note + ".";
}

}  // namespace vellumark::jobs
