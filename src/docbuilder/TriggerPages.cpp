// Trigger pages: per database a list page, one page per trigger with its table, events,
// dependencies and source, and the TRIGGERS section of the text report.
#include <cstdint>
#include <string>
#include <vector>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/TextReport.h"
#include "docbuilder/render/Links.h"
#include "docbuilder/render/ListPages.h"
#include "docbuilder/render/ObjectPages.h"

namespace vellumark {

namespace {

constexpr const char* kProcedure = "CreateTriggersListAndTablesPages";
constexpr const char* kTask = "Building HTML";

}  // namespace

// For each database, builds one page per trigger, then the trigger list page and, when
// MakeTextFile is set, the TRIGGERS section of the text report. Each database, and each trigger
// within it, runs inside its own Guarded call with the same procedure and task names.
void DocBuilderClass::CreateTriggersListAndTablesPages() {
    AppContext& ctx = Context();
    const ProjectSettings& project = Project();
    model::ParseReader reader = Reader();
    model::NameLookup lookup = reader.Names();

    for (const DocDatabase& database : reader.Databases()) {
        Guarded(kProcedure, kTask, [&] {
            const std::string databaseName = HtmlEscape(database.DatabaseName);
            const render::PageContext page{project, render::TableColours::Of(project),
                                           database.DatabaseID};
            // 1
            TextReportSection text("TRIGGERS");
            CConCat list;
            // Counts only triggers whose lambda reached its end, so the none-found case rests on
            // this count, not on how many triggers were read.
            int count = 0;
            // Read once per database and shared by every trigger's TriggerUses; when
            // DocumentDependencies is off, an empty set is used instead.
            const model::DependencyRows dependencies =
                project.DocumentDependencies ? reader.Dependencies(database.DatabaseID)
                                             : model::DependencyRows{};
            // 2 and 3
            for (const model::Trigger& trigger : reader.Triggers(database.DatabaseID)) {
                Guarded(kProcedure, kTask, [&] {
                    const std::string fileName = PageNames::Object(
                        database.DatabaseID, PageNames::Kind::Trigger, trigger.TriggerID);
                    text.AddObject(trigger.TriggerName);
                    UpdateCurrentItem(ctx, database.DatabaseName + ".." + trigger.TriggerName);
                    // Triggers pass 0 in both the table slot and the view slot that table and view
                    // entries fill.
                    StoreHTMLHelpIndexContent(trigger.TriggerName, "Trigger", fileName, "",
                                              database.DatabaseID, 0, 0);
                    const std::vector<model::ObjectRef> uses = lookup.Resolved(
                        render::TriggerUses(dependencies, trigger.TriggerID, project));
                    // The list entry is added only after the lines above have run, so the list
                    // holds only the triggers that got this far.
                    list << render::ObjectListEntry(fileName, trigger.TriggerName);
                    // The source is passed twice: converted for display, and as plain text for the
                    // copy box.
                    const render::SourceHtml source{SourceDisplayHTML(trigger.TriggerText),
                                                    SourceCopyText(trigger.TriggerText)};
                    const std::string body = render::TriggerPageBody(page, trigger, uses, source);
                    const std::string title =
                        "Trigger " + databaseName + ".." + HtmlEscape(trigger.TriggerName);
                    CreatePage(title, DocFolderPath, fileName, title, body, true);
                    ++count;
                    AdvanceProgress(ctx, 1);
                });
            }
            // 4
            std::string listText = list.Text();
            // The placeholder replaces whatever the list collected, and the text section gets its
            // none-found line instead of names.
            if (count == 0) {
                listText = render::EmptyObjectList("No triggers were found.");
                text.AddNoneFound("No triggers were found.");
            }
            // 5
            const std::string title = "Triggers in Database " + databaseName;
            CreatePage(title, DocFolderPath,
                       PageNames::List(database.DatabaseID, PageNames::Kind::Trigger), title,
                       listText, true);
            // 6
            if (MakeTextFile)
                AppendFile(DocFolderPath, TextReportFileName(database.DatabaseName), text.Text());
        });
    }
}

}  // namespace vellumark
