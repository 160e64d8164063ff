// vellumark connection test against stand-ins of two server versions: the outcome as before,
// and a line when the server runs another version than the connection is saved with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/Standin.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::RunResult;
using testing::Standin;

std::string Catalogue(const char* name) {
    return std::string(VELLUMARK_SOURCE_DIR) + "/tests/data/catalogs/" + name;
}

class ConnectionTestCommand : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Run({"init"}).status, 0); }
    RunResult Run(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        return testing::RunVellumark(home.Path(), std::move(args),
                                     testing::RunOptions().WithEnv(env));
    }
    // Saves the shop login to `server` with `version`; the new id.
    std::string Add(const std::string& server, const std::string& version) {
        const RunResult added =
            Run({"connection", "add", "--server", server, "--user", "reader", "--version", version},
                {"VELLUMARK_PASSWORD=Secret#1"});
        EXPECT_EQ(added.status, 0) << added.Describe();
        std::string id = added.out;
        while (!id.empty() && id.back() == '\n') id.pop_back();
        return id;
    }

    testing::TempFolder home;
};

TEST_F(ConnectionTestCommand, SaysWhenTheServerRunsAnotherVersion) {
    Standin shop2005(Catalogue("shop2005.json"));
    Standin shop2000(Catalogue("shop2000.json"));
    ASSERT_EQ(shop2005.Problem(), "");
    ASSERT_EQ(shop2000.Problem(), "");
    const std::string advice = " Edit Connections in the window changes it.\n";
    struct Case {
        const Standin* server;
        const char* version;
        std::string note;  // "" when nothing is to be said
    };
    const std::vector<Case> cases = {
        {&shop2005, "2",
         "The server runs SQL Server 2005 9.0, but the connection is saved as SQL Server 2000 "
         "8.0: descriptions and schemas are not read for SQL Server 2000."},
        {&shop2005, "4",
         "The server runs SQL Server 2005 9.0, but the connection is saved as SQL Server 2008 or "
         "later 10.0."},
        {&shop2005, "3", ""},
        {&shop2000, "3",
         "The server runs SQL Server 2000 8.0, but the connection is saved as SQL Server 2005 "
         "9.0: the extraction asks for catalogue views that SQL Server 2000 does not have."},
        {&shop2000, "2", ""},
    };
    for (const Case& c : cases) {
        const std::string id = Add(c.server->Server(), c.version);
        const RunResult test = Run({"connection", "test", id});
        // A working connection still passes, whatever its version.
        EXPECT_EQ(test.status, 0) << test.Describe();
        EXPECT_EQ(test.err, "");
        EXPECT_NE(test.out.find("\n\nConnection test totally successful!\nEncryption: "),
                  std::string::npos)
            << test.out;
        if (c.note.empty()) {
            EXPECT_EQ(test.out.find("The server runs"), std::string::npos) << test.out;
        } else {
            // The note is the last line, after the described outcome and the encryption.
            const std::string last = "\n" + c.note + advice;
            EXPECT_TRUE(test.out.size() > last.size() &&
                        test.out.compare(test.out.size() - last.size(), last.size(), last) == 0)
                << c.version << ": " << test.out;
        }
        EXPECT_EQ(test.out.find("Secret#1"), std::string::npos);
    }

    // A failed test says nothing about versions and fails as before.
    const std::string id = Add(shop2005.Server(), "2");
    shop2005.Stop();
    const RunResult failed = Run({"connection", "test", id});
    EXPECT_EQ(failed.status, 1) << failed.Describe();
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err.find("The server runs"), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace vellumark
