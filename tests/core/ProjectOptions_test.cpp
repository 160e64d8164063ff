#include "core/ProjectOptions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace vellumark {
namespace {

// The rows the statements, the command line and the editor are built from must fit together:
// a slip in a new row (a place taken twice, a member missing) would otherwise surface only as a
// wrong statement or a window that shows the wrong box.
TEST(ProjectOptionsTable, RowsAreCompleteAndTheirPlacesUnique) {
    std::set<std::string> names, controls;
    std::set<const void*> members;
    const ProjectSettings p;
    std::set<int> inserts, updates;
    std::set<std::pair<EditorFrame, int>> places;
    int columns = 0;
    bool optionsTableSeen = false;
    for (const ProjectOption& o : ProjectOptions()) {
        SCOPED_TRACE(o.name);
        EXPECT_TRUE(names.insert(o.name).second) << "name taken twice";
        EXPECT_EQ(FindProjectOption(o.name), &o);
        if (o.kind == OptionKind::OnOff) {
            ASSERT_NE(o.flag, nullptr);
            EXPECT_EQ(o.text, nullptr);
        } else {
            ASSERT_NE(o.text, nullptr);
            EXPECT_EQ(o.flag, nullptr);
        }
        const void* member = o.flag ? static_cast<const void*>(&(p.*o.flag))
                                    : static_cast<const void*>(&(p.*o.text));
        EXPECT_TRUE(members.insert(member).second) << "member shared";
        if (o.store == OptionStore::ProjectsColumn) {
            EXPECT_FALSE(optionsTableSeen) << "t_Projects columns come first, in column order";
            ++columns;
            EXPECT_TRUE(inserts.insert(o.insertAt).second) << "INSERT place taken twice";
            EXPECT_TRUE(updates.insert(o.updateAt).second) << "UPDATE place taken twice";
        } else {
            optionsTableSeen = true;
            EXPECT_EQ(o.insertAt, 0);
            EXPECT_EQ(o.updateAt, 0);
        }
        EXPECT_TRUE(places.insert({o.frame, o.editorAt}).second) << "editor place taken twice";
        EXPECT_GT(o.editorAt, 0);
        EXPECT_TRUE(controls.insert(o.control).second) << "control name taken twice";
        EXPECT_EQ(std::string(o.control).rfind(o.kind == OptionKind::OnOff ? "Check" : "Text", 0),
                  0u);
        EXPECT_NE(std::string(o.caption), "");
        EXPECT_NE(std::string(o.help), "");
    }
    // The places of each statement run 1..n without a gap.
    ASSERT_FALSE(inserts.empty());
    EXPECT_EQ(*inserts.begin(), 1);
    EXPECT_EQ(*inserts.rbegin(), columns);
    EXPECT_EQ(*updates.begin(), 1);
    EXPECT_EQ(*updates.rbegin(), columns);
    // Each editor frame's places run 1..n too.
    std::map<EditorFrame, int> perFrame;
    for (const auto& [frame, at] : places) EXPECT_EQ(at, ++perFrame[frame]);
}

TEST(ProjectOptionsTable, NamesAreFoundWhateverTheirCase) {
    ASSERT_NE(FindProjectOption("documenttriggers"), nullptr);
    EXPECT_EQ(FindProjectOption("documenttriggers")->flag, &ProjectSettings::DocumentTriggers);
    EXPECT_EQ(FindProjectOption("MODERNSITE")->store, OptionStore::OptionsTable);
    EXPECT_EQ(FindProjectOption("ProjectName"), nullptr);  // the name is no option
    EXPECT_EQ(FindProjectOption(""), nullptr);
}

}  // namespace
}  // namespace vellumark
