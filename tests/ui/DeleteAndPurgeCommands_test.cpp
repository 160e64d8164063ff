// The main window's delete and purge commands: each asks first, Cancel deletes nothing, OK
// deletes and leaves the lists as the DataStore now is.
#include "MainWindowFixture.h"

namespace vellumark::testing {
namespace {

class DeleteCommands : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        sales = seed->Project("Sales");
        stock = seed->Project("Stock");
        for (const char* date :
             {"2026-01-01 10:00:00", "2026-01-02 10:00:00", "2026-01-03 10:00:00"})
            parses.push_back(seed->Parse(sales, date));
        seed->Parse(stock, "2026-01-04 10:00:00");
        seed->Exec("INSERT INTO t_Tables (fk_ParseID, TableName) VALUES (" +
                   std::to_string(parses[2]) + ", 'Customers')");
        Main();
        SelectProject("Sales");
    }
    // Asks the command and checks the question it asked.
    void RunAnswering(QAction* command, bool ok, const char* question) {
        services.boxes.clear();
        services.answerOk = ok;
        command->trigger();
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_TRUE(services.boxes[0].question);
        EXPECT_EQ(services.boxes[0].title, "Vellumark");
        EXPECT_EQ(services.boxes[0].text, question);
    }
    int Rows(const char* table) {
        return seed->Count(std::string("SELECT count(*) FROM ") + table);
    }

    int sales = 0, stock = 0;
    std::vector<int> parses;
};

TEST_F(DeleteCommands, DeleteParseAsksThenLeavesTheOtherTwoParsesWithNoneSelected) {
    List("ListParses")->setCurrentRow(0);  // the newest
    ASSERT_EQ(Main().SelectedParseID(), parses[2]);

    RunAnswering(Action("DeleteParse"), false,
                 "Are you sure you want to remove the data for this parse from the DataStore?");
    EXPECT_EQ(Rows("t_Parses"), 4);
    EXPECT_EQ(Main().SelectedParseID(), parses[2]);

    RunAnswering(Action("DeleteParse"), true,
                 "Are you sure you want to remove the data for this parse from the DataStore?");
    EXPECT_EQ(Rows("t_Parses"), 3);
    EXPECT_EQ(Rows("t_Tables"), 0);
    EXPECT_EQ(Main().SelectedParseID(), 0);
    EXPECT_EQ(List("ListParses")->count(), 2);
    EXPECT_TRUE(List("ListParses")->selectedItems().isEmpty());
    EXPECT_FALSE(Button("CommandDocumentProject")->isEnabled());
    EXPECT_FALSE(Action("DeleteParse")->isEnabled());
    EXPECT_EQ(Box("TextStatus")->text().toStdString(),
              "Selected parse of project was removed from the DataStore");
}

TEST_F(DeleteCommands, DeleteProjectAsksThenRefillsTheProjectList) {
    RunAnswering(Action("DeleteProject"), false,
                 "Are you sure you want to completely remove this project from the DataStore?");
    EXPECT_EQ(Rows("t_Projects"), 2);

    RunAnswering(Action("DeleteProject"), true,
                 "Are you sure you want to completely remove this project from the DataStore?");
    EXPECT_EQ(Rows("t_Projects"), 1);
    EXPECT_EQ(Rows("t_Parses"), 1);
    EXPECT_EQ(Texts(List("ListProjects")), std::vector<std::string>{"Stock"});
    EXPECT_EQ(List("ListParses")->count(), 0);
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, 0);
    EXPECT_FALSE(Action("DeleteProject")->isEnabled());
    EXPECT_FALSE(Button("CommandExtractProjectData")->isEnabled());
    EXPECT_EQ(Box("TextStatus")->text().toStdString(),
              "Selected project was removed from the DataStore");
}

TEST_F(DeleteCommands, WithNoProjectSelectedDeleteProjectAsksNothing) {
    Main().UpdateFormSettings();  // nothing selected
    t.ctx.CurrentProject.ProjectID = 0;
    services.boxes.clear();
    Action("DeleteProject")->setEnabled(true);
    Action("DeleteProject")->trigger();
    Action("DeleteParse")->setEnabled(true);
    Action("DeleteParse")->trigger();
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(Rows("t_Projects"), 2);
}

TEST_F(DeleteCommands, PurgeDataKeepsTheProjectListAndEmptiesTheParseList) {
    RunAnswering(Action("PurgeData"), false,
                 "Are you sure you want to purge the data from the DataStore?");
    EXPECT_EQ(Rows("t_Parses"), 4);
    RunAnswering(Action("PurgeData"), true,
                 "Are you sure you want to purge the data from the DataStore?");
    EXPECT_EQ(Rows("t_Parses"), 0);
    EXPECT_EQ(Rows("t_Projects"), 2);
    EXPECT_EQ(Texts(List("ListProjects")), (std::vector<std::string>{"Sales", "Stock"}));
    EXPECT_EQ(List("ListParses")->count(), 0);
    EXPECT_EQ(Box("TextStatus")->text().toStdString(), "DataStore Purged");
}

TEST_F(DeleteCommands, PurgeEverythingEmptiesBothLists) {
    RunAnswering(Action("PurgeAll"), true,
                 "Are you sure you want to purge the data, projects and connection settings from "
                 "the DataStore?");
    EXPECT_EQ(Rows("t_Projects"), 0);
    EXPECT_EQ(Rows("t_ConnectionVersions"), 5);
    EXPECT_EQ(List("ListProjects")->count(), 0);
    EXPECT_EQ(List("ListParses")->count(), 0);
    EXPECT_EQ(t.ctx.CurrentProject.ProjectID, 0);
    EXPECT_EQ(Box("TextStatus")->text().toStdString(), "DataStore Purged");
}

}  // namespace
}  // namespace vellumark::testing
