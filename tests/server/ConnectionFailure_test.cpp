// Why a connection did not open: the driver's SQLSTATEs and numbers read as a refused login, a
// database that cannot be opened, the server's own reason, no server, or another reason, both as
// a table and through the driver against the stand-in.
#include "server/ConnectionFailure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sockets.h"
#include "TestServer.h"
#include "core/AppContext.h"
#include "server/ConnectionString.h"
#include "server/ServerConnection.h"

namespace vellumark {
namespace {

TEST(ConnectionFailureTest, TheDriversMessagesGiveTheReason) {
    struct Case {
        const char* what;
        std::vector<OpenDiagnostic> diagnostics;
        ConnectionFailure expected;
        int telling;
    };
    using F = ConnectionFailure;
    const std::vector<Case> cases = {
        // FreeTDS: 18456 as 42000 (no LOGINACK yet), then its own 08001.
        {"refused, FreeTDS", {{"42000", 18456}, {"08001", 0}}, F::LoginRefused, 0},
        // Microsoft's driver: 28000 with 18456.
        {"refused, Microsoft", {{"28000", 18456}}, F::LoginRefused, 0},
        {"untrusted domain", {{"28000", 18452}, {"08001", 0}}, F::LoginRefused, 0},
        {"disabled login", {{"28000", 18470}}, F::LoginRefused, 0},
        // The server names a database it cannot open and adds 18456: the database is the reason.
        {"unknown database",
         {{"01000", 5701}, {"42000", 18456}, {"42000", 4060}, {"08001", 0}},
         F::DatabaseUnavailable,
         2},
        // The server answered with a reason of its own: not a refused login, not unreachable.
        {"too many connections", {{"08004", 17809}, {"08001", 0}}, F::ServerReason, 0},
        {"nothing listens", {{"08001", 20009}, {"08001", 0}}, F::Unreachable, 0},
        {"no answer in time", {{"HYT00", 0}, {"08001", 0}}, F::Unreachable, 0},
        {"link failure", {{"08S01", 0}}, F::Unreachable, 0},
        {"driver not found", {{"IM002", 0}}, F::Other, 0},
        {"only a message", {{"01000", 5701}}, F::Other, 0},
        {"nothing said", {}, F::None, -1},
    };
    for (const Case& c : cases) {
        const OpenFailureFinding found = ClassifyOpenFailure(c.diagnostics);
        EXPECT_EQ(found.failure, c.expected) << c.what;
        EXPECT_EQ(found.telling, c.telling) << c.what;
    }

    EXPECT_NE(ConnectionFailureReason(F::LoginRefused).find("refused the login"),
              std::string::npos);
    EXPECT_NE(ConnectionFailureReason(F::Unreachable).find("No server answered"),
              std::string::npos);
    for (F f : {F::None, F::Other, F::ServerReason, F::DatabaseUnavailable})
        EXPECT_EQ(ConnectionFailureReason(f), "");
}

std::string Login(const std::string& database, const std::string& password) {
    AppContext ctx;
    SetServerVersion(ctx, 3);
    return BuildConnectionString(ctx, testing::StandinServer(), database, testing::kReader,
                                 password, false);
}

TEST(ConnectionFailureTest, AnOpenThatFailsSaysWhy) {
    testing::SilentListener silent;
    const std::vector<std::pair<std::string, ConnectionFailure>> cases = {
        {Login("Shop", testing::kReaderPassword), ConnectionFailure::None},
        {Login("", "wrong"), ConnectionFailure::LoginRefused},
        {Login("Nowhere", testing::kReaderPassword), ConnectionFailure::DatabaseUnavailable},
        {"Driver={SQL Native Client};Server=127.0.0.1," + std::to_string(testing::ClosedPort()) +
             ";Uid=u;Pwd=p;",
         ConnectionFailure::Unreachable},
        {"Driver={SQL Native Client};Server=127.0.0.1," + std::to_string(silent.Port()) +
             ";Uid=u;Pwd=p;",
         ConnectionFailure::Unreachable},
        // A host name that does not resolve is no server either.
        {"Driver={SQL Native Client};Server=no-such-host.invalid;Uid=u;Pwd=p;",
         ConnectionFailure::Unreachable},
        // Refused before any connection is tried: not a matter of the server.
        {"Driver={SQL Native Client};Server=h;Uid=u;Pwd={a}};b};", ConnectionFailure::Other},
    };
    for (const auto& [connectionString, expected] : cases) {
        ServerConnection connection;
        ServerConnection::Options o;
        o.connectTimeoutSeconds = 2;
        connection.Open(connectionString, o);
        EXPECT_EQ(connection.OpenFailure(), expected) << connectionString;
    }
}

}  // namespace
}  // namespace vellumark
