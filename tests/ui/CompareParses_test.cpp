// The window's "Compare Selected Parse With…": the other parse is picked in a modal list, the
// changes between the two are written as an HTML page and that page is opened.
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "MainWindowFixture.h"

namespace vellumark::testing {
namespace {

class CompareParses : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        project = seed->Project("Depot");
        const int connection = seed->Connection("SRV");
        const int database = seed->Database("Stock", project, connection);
        older = seed->Parse(project, "2026-12-01 08:00:00");
        newer = seed->Parse(project, "2026-12-08 08:00:00");
        auto table = [&](int parse, const std::string& name) {
            seed->Exec(
                "INSERT INTO t_Tables (fk_ParseID, fk_DatabaseID, TableName, TableOwner) VALUES (" +
                std::to_string(parse) + ", " + std::to_string(database) + ", '" + name +
                "', 'dbo')");
        };
        table(older, "Bins");
        table(older, "Pallets");
        table(newer, "Bins");
        table(newer, "Crates");
    }
    // Picks the first entry of the list of other parses and presses OK (or Cancel).
    void Answer(bool ok) {
        services.onModal = [this, ok](QDialog& dialog) {
            modalEntries = 0;
            if (auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListCompareParses"))) {
                modalEntries = list->count();
                list->setCurrentRow(0);
            }
            auto* box = dialog.findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr);
            box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        };
    }
    int project = 0, older = 0, newer = 0, modalEntries = -1;
};

TEST_F(CompareParses, WritesTheChangesOfTheTwoParsesAndOpensThem) {
    Main();
    EXPECT_FALSE(Action("CompareParse")->isEnabled());
    SelectProject("Depot");
    List("ListParses")->setCurrentRow(1);  // the older parse; the newer is picked in the list
    ASSERT_EQ(Main().SelectedParseID(), older);
    EXPECT_TRUE(Action("CompareParse")->isEnabled());
    Answer(true);
    Action("CompareParse")->trigger();
    EXPECT_EQ(services.modalWindows, (std::vector<std::string>{"FormCompareParses"}));
    EXPECT_EQ(modalEntries, 1);  // the selected parse is not offered
    ASSERT_EQ(services.opened.size(), 1u);
    const std::string& page = services.opened[0];
    EXPECT_EQ(page, t.ctx.ProgramFolder + "/Reports/Depot changes/Changes " +
                        std::to_string(older) + " to " + std::to_string(newer) + ".htm");
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("Changes since 2026-12-01 08:00:00"), std::string::npos) << html;
    // Each object's entry has an id made from its identity, for links to it.
    EXPECT_NE(html.find("<li class=\"vm-added\" id=\"change.table.SRV.Stock.dbo..Crates\">"
                        "<span class=\"vm-mark\">+</span> table dbo.Crates"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<li class=\"vm-removed\" id=\"change.table.SRV.Stock.dbo..Pallets\">"
                        "<span class=\"vm-mark\">-</span> table dbo.Pallets"),
              std::string::npos);
    EXPECT_EQ(html.find("dbo.Bins"), std::string::npos);
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(CompareParses, CancelWritesNothingAndALoneParseHasNothingToCompareWith) {
    Main();
    SelectProject("Depot");
    List("ListParses")->setCurrentRow(0);
    Answer(false);
    Action("CompareParse")->trigger();
    EXPECT_TRUE(services.opened.empty());
    EXPECT_FALSE(std::filesystem::exists(t.ctx.ProgramFolder + "/Reports/Depot changes"));

    const int lone = seed->Project("Lone");
    seed->Parse(lone, "2026-12-02 08:00:00");
    main.reset();
    Main();
    SelectProject("Lone");
    List("ListParses")->setCurrentRow(0);
    services.modalWindows.clear();
    Action("CompareParse")->trigger();
    EXPECT_TRUE(services.modalWindows.empty());
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_NE(services.boxes[0].text.find("no other parse"), std::string::npos);
    EXPECT_TRUE(services.opened.empty());
}

}  // namespace
}  // namespace vellumark::testing
