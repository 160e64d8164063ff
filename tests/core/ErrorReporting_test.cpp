/*
 * These tests check how a reported error reaches the user and the log files. Each test's
 * TestContext counts the view's message boxes, keeps the last message and the accumulated error
 * text, and works in its own temporary home. With no current job log, ReportError shows the full
 * details in a box and appends a record to the error log. After MakeLogFile sets a current log,
 * ReportError only puts a short line on the view and writes the record into that job log instead.
 * The log-file tests check empty paths, appending, failed writes and how MakeLogFile names and
 * resets its files.
 */
#include <gtest/gtest.h>

#include "core/ErrorReporter.h"
#include "core/FileNames.h"
#include "core/LogFile.h"
#include "support/TestHome.h"

namespace vellumark {
namespace {

using testing::ReadFile;
using testing::TestContext;

// The fields run in the same order as the detail lines: number, description, module, method,
// argument names, argument values and task. Passing an empty task exercises the "Unspecified"
// wording.
ErrorInfo SampleError(std::string task = "Retrieving RecordSet") {
    return {-2147217865,    "The table does not exist.", "DataStoreClass",
            "GetRecordSet", "SQLStatement As String",    "SELECT * FROM t_Nothing",
            std::move(task)};
}

TEST(ReportError, WithoutJobLogShowsFullDetailsInBoxAndWritesErrorLog) {
    TestContext t;
    ReportError(t.ctx, SampleError());

    // The summary "Error N: description in Module.Method()" runs straight into the first
    // tab-indented detail with no line break. The details are joined by CR LF, with none after the
    // last one.
    const std::string expectedMessage =
        "Error -2147217865: The table does not exist. in DataStoreClass.GetRecordSet()"
        "\tError Number: -2147217865\r\n"
        "\tError Description: The table does not exist.\r\n"
        "\tError Module: DataStoreClass\r\n"
        "\tError Method: GetRecordSet\r\n"
        "\tError Argument Names: SQLStatement As String\r\n"
        "\tError Argument Values: SELECT * FROM t_Nothing\r\n"
        "\tError Task: Retrieving RecordSet";
    EXPECT_EQ(t.view.messageBoxes, 1);
    EXPECT_EQ(t.view.lastMessageTitle, "Vellumark");
    EXPECT_EQ(t.view.lastMessage, expectedMessage);
    // The view's error text keeps the message followed by a blank line, so successive errors stay
    // separate.
    EXPECT_EQ(t.view.errors, expectedMessage + "\r\n\r\n");

    // The file record starts and ends with a blank line. It adds the date and time, which the
    // on-screen message leaves out.
    const std::string expectedRecord =
        "\r\n"
        "VELLUMARK APPLICATION ERROR:\r\n"
        "\tError Date: 5 December 2026\r\n"
        "\tError Time: 09:07:03\r\n"
        "\tError Number: -2147217865\r\n"
        "\tError Description: The table does not exist.\r\n"
        "\tError Module: DataStoreClass\r\n"
        "\tError Method: GetRecordSet\r\n"
        "\tError Argument Names: SQLStatement As String\r\n"
        "\tError Argument Values: SELECT * FROM t_Nothing\r\n"
        "\tError Task: Retrieving RecordSet\r\n"
        "\r\n";
    EXPECT_EQ(ReadFile(t.ctx.ErrorLogPath()), expectedRecord);
}

TEST(ReportError, WithJobLogPointsToLogAndWritesNoErrorLog) {
    TestContext t;
    t.ctx.CurrentProject.ProjectName = "Sales";
    // Setting a current log file is what switches ReportError into job-log mode.
    MakeLogFile(t.ctx, "DataExtraction");
    ReportError(t.ctx, SampleError(""));

    EXPECT_EQ(t.view.messageBoxes, 0);
    EXPECT_EQ(t.view.errors,
              "Error -2147217865: The table does not exist. in DataStoreClass.GetRecordSet()\r\n"
              "See log file for full details of this error.\r\n\r\n");
    EXPECT_FALSE(FileExists(t.ctx.ErrorLogPath()));
    const std::string log = ReadFile(t.ctx.CurrentLogFile);
    // rfind with position 0 works as a starts-with test. The header ends in two CR LFs and the
    // record opens with a third, which gives the three in a row.
    EXPECT_EQ(log.rfind("Documentation for project Sales generated 5 December 2026 by Vellumark 8.3"
                        "\r\n\r\n\r\nVELLUMARK APPLICATION ERROR:\r\n",
                        0),
              0u);
    // The empty task is written as "Unspecified", followed by the record's closing blank line.
    EXPECT_NE(log.find("\tError Task: Unspecified\r\n\r\n"), std::string::npos);
}

TEST(ReportError, EmptyTaskReadsUnspecifiedOnScreenToo) {
    TestContext t;
    ReportError(t.ctx, SampleError(""));
    EXPECT_NE(t.view.lastMessage.find("\tError Task: Unspecified"), std::string::npos);
    EXPECT_NE(ReadFile(t.ctx.ErrorLogPath()).find("\tError Task: Unspecified\r\n"),
              std::string::npos);
}

// Because the error log's folder does not exist, the write fails. The message box must still
// appear, and no file is created.
TEST(ReportError, UnwritableFolderStillShowsTheMessage) {
    TestContext t;
    t.ctx.ProgramFolder = t.home.Path() + "/missing/folder";
    ReportError(t.ctx, SampleError());
    EXPECT_EQ(t.view.messageBoxes, 1);
    EXPECT_FALSE(FileExists(t.ctx.ErrorLogPath()));
}

TEST(LogFiles, EmptyPathWritesNothingAndReportsNothing) {
    TestContext t;
    AppendToLogFile(t.ctx, "", "line\r\n");
    CreateLogFile(t.ctx, "", "line\r\n");
    EXPECT_EQ(t.view.errors, "");
    // An empty home folder proves that neither call created a file anywhere in it.
    EXPECT_TRUE(std::filesystem::is_empty(t.home.Path()));
}

TEST(LogFiles, AppendCreatesThenAppendsUnchanged) {
    TestContext t;
    const std::string path = t.home.Path() + "/a.txt";
    AppendToLogFile(t.ctx, path, "one\r\n");
    AppendToLogFile(t.ctx, path, "\ttwo\r\n");
    EXPECT_EQ(ReadFile(path), "one\r\n\ttwo\r\n");
}

// A write failure is reported through ReportError itself. The file body appears only as "N/A",
// never as its contents.
TEST(LogFiles, FailingWriteIsReportedAsCreatingLogFile) {
    TestContext t;
    const std::string path = t.home.Path() + "/no/such/folder/log.txt";
    AppendToLogFile(t.ctx, path, "x");
    EXPECT_EQ(t.view.messageBoxes, 1);
    EXPECT_NE(t.view.lastMessage.find(" in ModuleScriptorix.AppendToLogFile()"), std::string::npos);
    EXPECT_NE(
        t.view.lastMessage.find("\tError Argument Names: LogName As String, FileBody As String"),
        std::string::npos);
    EXPECT_NE(t.view.lastMessage.find("\tError Argument Values: " + path + ", N/A"),
              std::string::npos);
    EXPECT_NE(t.view.lastMessage.find("\tError Task: Creating Log File"), std::string::npos);
}

// Files are named "<project>_<type>_Log.txt" under the home's Logs folder. Remaking one type
// truncates it back to the header alone, while a log of another type keeps what was appended to
// it.
TEST(MakeLogFile, NamesCreatesFolderAndReplacesOnlyItsOwnType) {
    TestContext t;
    t.ctx.CurrentProject.ProjectName = "Sales";
    MakeLogFile(t.ctx, "DataExtraction");
    const std::string extraction = t.ctx.CurrentLogFile;
    EXPECT_EQ(extraction, t.home.Path() + "/Logs/Sales_DataExtraction_Log.txt");
    AppendToLogFile(t.ctx, extraction, "first run\r\n");

    MakeLogFile(t.ctx, "DocGeneration");
    EXPECT_EQ(t.ctx.CurrentLogFile, t.home.Path() + "/Logs/Sales_DocGeneration_Log.txt");
    AppendToLogFile(t.ctx, t.ctx.CurrentLogFile, "doc run\r\n");

    MakeLogFile(t.ctx, "DataExtraction");
    const std::string header =
        "Documentation for project Sales generated 5 December 2026 by Vellumark 8.3\r\n\r\n";
    EXPECT_EQ(ReadFile(extraction), header);
    EXPECT_EQ(ReadFile(t.home.Path() + "/Logs/Sales_DocGeneration_Log.txt"),
              header + "doc run\r\n");
}

// Even a project name made of ".." parts must leave the log directly inside Logs.
TEST(MakeLogFile, ProjectNameThatIsAPathStaysInLogsFolder) {
    TestContext t;
    t.ctx.CurrentProject.ProjectName = "../../x";
    MakeLogFile(t.ctx, "DataExtraction");
    EXPECT_EQ(std::filesystem::path(t.ctx.CurrentLogFile).parent_path().string(),
              t.home.Path() + "/Logs");
    EXPECT_TRUE(FileExists(t.ctx.CurrentLogFile));
}

}  // namespace
}  // namespace vellumark
