// The window on a program folder without a DataStore, Help > Documentation, and the parse list
// marking parses whose extraction was not complete.
#include <QAction>
#include <filesystem>
#include <fstream>

#include "MainWindowFixture.h"

namespace vellumark::testing {
namespace {

// A window on a program folder that has no DataStore yet.
class FirstRun : public ::testing::Test {
  protected:
    // Runs App() before each test, ahead of any FormMain the test builds.
    void SetUp() override { App(); }
    // Builds the window on the program folder and runs Form_Load, where the first-run question is
    // asked, so answerOk must be set beforehand.
    FormMain& Open() {
        main = std::make_unique<FormMain>(t.ctx, services, t.ctx.ProgramFolder);
        main->Form_Load();
        return *main;
    }
    // findChild returns nullptr for an unknown name; callers dereference the result directly.
    QAction* Action(const char* name) {
        return main->findChild<QAction*>(QString::fromLatin1(name));
    }

    // Its program folder holds no DataStore, so Form_Load meets the first-run case.
    TestContext t;
    // Records boxes, opened targets and modal windows; answerOk answers any question.
    RecordingServices services;
    std::unique_ptr<FormMain> main;
};

// Accepting the one question, which names the program folder, creates the DataStore, writes no
// error log and enables AddNewProject.
TEST_F(FirstRun, OneQuestionCreatesTheDataStoreInTheProgramFolder) {
    services.answerOk = true;
    Open();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_TRUE(services.boxes[0].question);
    EXPECT_NE(services.boxes[0].text.find(t.ctx.ProgramFolder), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(t.ctx.DataStorePath()));
    EXPECT_FALSE(std::filesystem::exists(t.ctx.ErrorLogPath()));
    EXPECT_TRUE(Action("AddNewProject")->isEnabled());
}

TEST_F(FirstRun, DecliningIsSaidOnceWithThePlaceLookedAt) {
    services.answerOk = false;
    Open();
    // Declining gives two boxes: the question, then a notice naming the full DataStore path.
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_TRUE(services.boxes[0].question);
    EXPECT_FALSE(services.boxes[1].question);
    EXPECT_NE(services.boxes[1].text.find(t.ctx.DataStorePath()), std::string::npos);
    // No raw error: no error number, no statement.
    for (const auto& box : services.boxes) {
        EXPECT_EQ(box.text.find("Error "), std::string::npos) << box.text;
        EXPECT_EQ(box.text.find("SELECT"), std::string::npos) << box.text;
    }
    // The commands that need a DataStore stay off, so nothing else asks or fails.
    for (const char* name : {"AddNewProject", "PurgeData", "PurgeAll"}) {
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
        // Triggering each disabled command must add no box, modal window or file, as checked
        // below.
        Action(name)->trigger();
    }
    // CommandConnections also stays inert: no modal editor opens and the box count stays at 2.
    main->findChild<QPushButton*>(QStringLiteral("CommandConnections"))->click();
    EXPECT_EQ(services.boxes.size(), 2u);
    EXPECT_TRUE(services.modalWindows.empty());
    EXPECT_FALSE(std::filesystem::exists(t.ctx.DataStorePath()));
    EXPECT_FALSE(std::filesystem::exists(t.ctx.ErrorLogPath()));
}

TEST_F(FirstRun, HelpDocumentationOpensTheProgramsOwnDocumentation) {
    services.answerOk = true;
    Open();
    // Drops the first-run question so box counts below start at zero.
    services.boxes.clear();
    TempFolder install;
    const std::string bin = install.Path() + "/bin";
    std::filesystem::create_directories(bin);
    main->SetExecutableFolder(bin);

    // Nothing there: one message that names every place looked at.
    Action("Documentation")->trigger();
    ASSERT_EQ(services.boxes.size(), 1u);
    // Every candidate path must appear in the one message.
    for (const std::string& candidate : main->DocumentationCandidates())
        EXPECT_NE(services.boxes[0].text.find(candidate), std::string::npos) << candidate;
    EXPECT_TRUE(services.opened.empty());

    // Installed under share/doc, then beside the executable, which comes first.
    const std::string shared = install.Path() + "/share/doc/vellumark";
    std::filesystem::create_directories(shared);
    std::ofstream(shared + "/README.md") << "# Vellumark\n";
    Action("Documentation")->trigger();
    ASSERT_EQ(services.opened.size(), 1u);
    // weakly_canonical lets a path reached from bin through .. still match the share/doc file.
    EXPECT_EQ(std::filesystem::weakly_canonical(services.opened[0]),
              std::filesystem::path(shared + "/README.md"));
    std::ofstream(bin + "/README.md") << "# Vellumark\n";
    Action("Documentation")->trigger();
    ASSERT_EQ(services.opened.size(), 2u);
    // A README.md beside the executable is preferred over the share/doc one, with no new box.
    EXPECT_EQ(services.opened[1], bin + "/README.md");
    EXPECT_EQ(services.boxes.size(), 1u);
}

class Outcomes : public MainWindowFixture {};

TEST_F(Outcomes, TheParseListMarksUnfinishedParsesAndDocumentingOneAsksFirst) {
    // Successive days; the fourth parse gets no outcome row and so shows as not finished.
    const int project = seed->Project("Sales");
    const int complete = seed->Parse(project, "2026-01-01 10:00:00");
    const int errors = seed->Parse(project, "2026-01-02 10:00:00");
    const int interrupted = seed->Parse(project, "2026-01-03 10:00:00");
    seed->Parse(project, "2026-01-04 10:00:00");  // no record: not finished
    seed->Exec("INSERT INTO x_ParseOutcomes (ParseID, Outcome, ErrorCount) VALUES (" +
               std::to_string(complete) + ", 'complete', 0), (" + std::to_string(errors) +
               ", 'errors', 2), (" + std::to_string(interrupted) + ", 'interrupted', 0)");
    Main();
    SelectProject("Sales");
    const std::vector<std::string> texts = Texts(List("ListParses"));
    ASSERT_EQ(texts.size(), 4u);
    // Newest first; the suffix follows the outcome: none for complete, the word for interrupted,
    // ErrorCount for errors, here 2.
    EXPECT_EQ(texts[0], "4 January 2026 10:00:00 (not finished)");
    EXPECT_EQ(texts[1], "3 January 2026 10:00:00 (interrupted)");
    EXPECT_EQ(texts[2], "2 January 2026 10:00:00 (ended with 2 errors)");
    EXPECT_EQ(texts[3], "1 January 2026 10:00:00");

    const std::string page = t.ctx.ProgramFolder + "/Reports/Sales/Default.htm";
    // Declined: one question, nothing written.
    services.answerOk = false;
    // Row 2 is the errors parse, so documenting asks a question quoting its label.
    List("ListParses")->setCurrentRow(2);
    Button("CommandDocumentProject")->click();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_TRUE(services.boxes[0].question);
    EXPECT_NE(services.boxes[0].text.find("ended with 2 errors"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(page));
    // Accepted: documented.
    services.answerOk = true;
    // Answered yes, the click asks again, making the second box, then writes Default.htm.
    Button("CommandDocumentProject")->click();
    EXPECT_EQ(services.boxes.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(page));
    // A complete parse is documented without a question.
    List("ListParses")->setCurrentRow(3);
    Button("CommandDocumentProject")->click();
    // Row 3 is complete: the count stays at 2, so no question was asked.
    EXPECT_EQ(services.boxes.size(), 2u);
}

}  // namespace
}  // namespace vellumark::testing
