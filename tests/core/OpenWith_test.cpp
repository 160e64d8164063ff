/*
 * These tests check that OpenWith hands its target to the opener program as exactly one unchanged
 * argument. Each test installs a small shell script as the opener, which writes each argument it
 * receives on its own line, and then waits for that record to appear.
 */
#include "core/OpenWith.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::ReadFile;
using testing::TempFolder;

// An opener that writes each argument it got on a line of its own.
std::string MakeRecordingOpener(const TempFolder& folder) {
    const std::string script = folder.Path() + "/opener";
    // The script writes to a temporary file and then renames it. So "args" appears only once it is
    // complete, and the poll never reads a partial file.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                          << folder.Path() << "/args.tmp\"\nmv \"" << folder.Path()
                          << "/args.tmp\" \"" << folder.Path() << "/args\"\n";
    ::chmod(script.c_str(), 0700);
    return script;
}

// This polls for up to 200 × 10 ms, about two seconds, because the test does not assume the opener
// has finished when OpenWith returns.
std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadFile(path);
}

TEST(OpenWith, TheTargetReachesTheOpenerAsOneArgumentUntouched) {
    // The targets contain spaces, a query string with an ampersand, and shell metacharacters. Any
    // splitting or shell expansion would change the recorded line.
    const char* targets[] = {
        "/tmp/Reports/Sales and Co/Default.htm",
        "https://www.vellumark.example/w/Products.Scriptorix.asp?V=8.3&F=HelpAbout",
        "/tmp/x; touch /tmp/vellumark-injected $(id) `id` | cat",
    };
    for (const char* target : targets) {
        TempFolder folder;
        const std::string opener = MakeRecordingOpener(folder);
        std::string error;
        ASSERT_TRUE(OpenWith(target, &error, opener)) << error;
        EXPECT_EQ(WaitForFile(folder.Path() + "/args"), std::string(target) + "\n");
    }
    // If a shell had interpreted the third target, the touch command would have created this file.
    EXPECT_FALSE(std::filesystem::exists("/tmp/vellumark-injected"));
}

TEST(OpenWith, AMissingOpenerIsAFailureWithItsReason) {
    std::string error;
    // A missing opener must make OpenWith return false, with the opener's name in the error text.
    EXPECT_FALSE(OpenWith("/tmp", &error, "vellumark-no-such-opener"));
    EXPECT_NE(error.find("vellumark-no-such-opener"), std::string::npos);
}

}  // namespace
}  // namespace vellumark
