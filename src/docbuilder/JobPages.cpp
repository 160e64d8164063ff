// SQL Server Agent job pages: per server (the first connection of each server group) a list
// page and one page per job with its properties, its steps in step order and one table per
// schedule.
#include <cstdint>
#include <string>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/render/ListPages.h"
#include "docbuilder/render/ServerPages.h"

namespace vellumark {

namespace {
// Both names are passed to the server-level Guarded call and to each job's nested Guarded call in
// this file.
constexpr const char* kProcedure = "CreateJobsPages";
constexpr const char* kTask = "Building HTML";
}  // namespace

bool DocBuilderClass::CreateJobsPages() {
    AppContext& ctx = Context();

    model::ParseReader reader = Reader();

    // Each server group is keyed by its ConnectionID: that id names the group's job list page and
    // every job page, and it selects the jobs the reader returns.
    for (const DocServerGroup& server : reader.ServerGroups()) {
        Guarded(kProcedure, kTask, [&] {
            const std::string serverName = HtmlEscape(server.DatabaseServer);
            const std::int32_t firstDatabaseId = server.FirstDatabaseID();
            const render::TableColours colours = render::TableColours::Of(Project());
            // 1
            CConCat list;
            // The none-found sentence on the list page is chosen by count, not by the list text.
            // count is raised only as a job body's last step, after the job's list entry has been
            // added.
            int count = 0;
            // 2
            for (model::Job& job : reader.Jobs(server.ConnectionID)) {
                Guarded(kProcedure, kTask, [&] {
                    const std::string& rawName = job.Name;
                    const std::string name = HtmlEscape(rawName);
                    // The page name comes from the connection and the job id. The same name goes
                    // into the list entry, the help index and CreatePage, so all three point to
                    // one file.
                    const std::string fileName = PageNames::Job(server.ConnectionID, job.JobID);
                    list << render::ServerListEntry(fileName, rawName);
                    UpdateCurrentItem(ctx, server.DatabaseServer + ".." + rawName);
                    StoreHTMLHelpIndexContent(rawName, "Job", fileName, "", firstDatabaseId, 0, 0);
                    // job is taken by non-const reference because ReadJobDetails fills it in
                    // place. That must happen before JobPageBody renders it.
                    reader.ReadJobDetails(job);
                    const std::string body = render::JobPageBody(colours, job);
                    // The title uses the escaped names and serves as both the page title and the
                    // h1. The list entry, current item and help index use the raw name.
                    const std::string title = "Job " + name + " in SQL Server " + serverName;
                    CreatePage(title, DocFolderPath, fileName, title, body, true);
                    AdvanceProgress(ctx, 1);
                    ++count;
                });
            }
            // 3 and 4
            const std::string listText =
                count == 0 ? "There are no Jobs in this database." : list.Text();
            // The list page is written even when a server has no jobs. In that case its body is
            // only the none-found sentence.
            const std::string title = "Jobs in SQL Server " + serverName;
            CreatePage(title, DocFolderPath, PageNames::JobList(server.ConnectionID), title,
                       listText, true);
        });
    }
    return true;
}

}  // namespace vellumark
