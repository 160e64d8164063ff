// Why a connection did not open: the driver's SQLSTATEs and numbers read as a refused login, no
// server, or another reason, both as a table and through the driver against the stand-in.
#include "server/LoginFailure.h"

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

TEST(LoginFailureTest, TheDriversMessagesGiveTheReason) {
    struct Case {
        const char* what;
        std::vector<LoginDiagnostic> diagnostics;
        LoginFailure expected;
    };
    const std::vector<Case> cases = {
        // FreeTDS: 18456 as 42000 (no LOGINACK yet), then its own 08001.
        {"refused, FreeTDS", {{"42000", 18456}, {"08001", 0}}, LoginFailure::Refused},
        // Microsoft's driver: 28000 with 18456.
        {"refused, Microsoft", {{"28000", 18456}}, LoginFailure::Refused},
        {"untrusted domain", {{"28000", 18452}, {"08001", 0}}, LoginFailure::Refused},
        // The server names a database it cannot open and adds 18456: the database is the reason.
        {"unknown database",
         {{"42000", 18456}, {"42000", 4060}, {"08001", 0}},
         LoginFailure::Other},
        {"nothing listens", {{"08001", 20009}, {"08001", 0}}, LoginFailure::Unreachable},
        {"no answer in time", {{"HYT00", 0}, {"08001", 0}}, LoginFailure::Unreachable},
        {"link failure", {{"08S01", 0}}, LoginFailure::Unreachable},
        {"driver not found", {{"IM002", 0}}, LoginFailure::Other},
        {"nothing said", {}, LoginFailure::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyLoginFailure(c.diagnostics), c.expected) << c.what;

    EXPECT_NE(LoginFailureReason(LoginFailure::Refused).find("refused the login"),
              std::string::npos);
    EXPECT_NE(LoginFailureReason(LoginFailure::Unreachable).find("No server answered"),
              std::string::npos);
    EXPECT_EQ(LoginFailureReason(LoginFailure::Other), "");
    EXPECT_EQ(LoginFailureReason(LoginFailure::None), "");
}

std::string Login(const std::string& database, const std::string& password) {
    AppContext ctx;
    SetServerVersion(ctx, 3);
    return BuildConnectionString(ctx, testing::StandinServer(), database, testing::kReader,
                                 password, false);
}

TEST(LoginFailureTest, AnOpenThatFailsSaysWhy) {
    testing::SilentListener silent;
    const std::vector<std::pair<std::string, LoginFailure>> cases = {
        {Login("Shop", testing::kReaderPassword), LoginFailure::None},
        {Login("", "wrong"), LoginFailure::Refused},
        {Login("Nowhere", testing::kReaderPassword), LoginFailure::Other},
        {"Driver={SQL Native Client};Server=127.0.0.1," + std::to_string(testing::ClosedPort()) +
             ";Uid=u;Pwd=p;",
         LoginFailure::Unreachable},
        {"Driver={SQL Native Client};Server=127.0.0.1," + std::to_string(silent.Port()) +
             ";Uid=u;Pwd=p;",
         LoginFailure::Unreachable},
        // A host name that does not resolve is no server either.
        {"Driver={SQL Native Client};Server=no-such-host.invalid;Uid=u;Pwd=p;",
         LoginFailure::Unreachable},
        // Refused before any connection is tried: not a matter of the server.
        {"Driver={SQL Native Client};Server=h;Uid=u;Pwd={a}};b};", LoginFailure::Other},
    };
    for (const auto& [connectionString, expected] : cases) {
        ServerConnection connection;
        ServerConnection::Options o;
        o.connectTimeoutSeconds = 2;
        connection.Open(connectionString, o);
        EXPECT_EQ(connection.OpenLoginFailure(), expected) << connectionString;
    }
}

}  // namespace
}  // namespace vellumark
