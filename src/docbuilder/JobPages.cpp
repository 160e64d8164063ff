// SQL Server Agent job pages: per server (the first connection of each server group) a list
// page and one page per job with its properties, its steps in step order and one table per
// schedule.
#include "docbuilder/JobPages.h"

#include <cstdint>
#include <string>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"

namespace vellumark {

namespace {
constexpr const char* kProcedure = "CreateJobsPages";
constexpr const char* kTask = "Building HTML";
}  // namespace

std::string GetJobScheduleRunsText(const std::string& FrequencyType,
                                   const std::string& FrequencyInterval,
                                   const std::string& StartDate, const std::string& StartTime) {
    if (EqualsIgnoreCase(FrequencyType, "ONCE"))
        return "One time. On date: " + StartDate + " At time: " + StartTime;
    if (FrequencyInterval.empty()) return FrequencyType;
    return FrequencyType + ": " + FrequencyInterval;
}

bool DocBuilderClass::CreateJobsPages() {
    AppContext& ctx = Context();

    model::ParseReader reader = Reader();

    for (const DocServerGroup& server : reader.ServerGroups()) {
        Guarded(kProcedure, kTask, [&] {
            const std::string connectionId = std::to_string(server.ConnectionID);
            const std::string serverName = HtmlEscape(server.DatabaseServer);
            const std::int32_t firstDatabaseId = server.FirstDatabaseID();
            // 1
            CConCat list;
            int count = 0;
            // 2
            for (model::Job& job : reader.Jobs(server.ConnectionID)) {
                Guarded(kProcedure, kTask, [&] {
                    const std::string idText = std::to_string(job.JobID);
                    const std::string& rawName = job.Name;
                    const std::string name = HtmlEscape(rawName);
                    const std::string fileName =
                        "Connection_" + connectionId + "_Job_" + idText + ".htm";
                    list << "<a href=\"" << fileName << "\">" << name << "</a><br>";
                    UpdateCurrentItem(ctx, server.DatabaseServer + ".." + rawName);
                    StoreHTMLHelpIndexContent(rawName, "Job", fileName, "", firstDatabaseId, 0, 0);

                    auto row = [&](const std::string& label, const std::string& value,
                                   bool labelIsHeader) {
                        return GetHTMLTableRowOpener() +
                               (labelIsHeader ? GetHTMLTableHeaderCell(label, false)
                                              : GetHTMLTableBodyCell(label, false)) +
                               GetHTMLTableBodyCell(value, false) + GetHTMLTableRowCloser();
                    };
                    CConCat body;
                    // 1. Properties.
                    body << GetHTMLTableOpener() << GetHTMLTableRowOpener()
                         << GetHTMLTableHeaderCell("Item", false)
                         << GetHTMLTableHeaderCell("Value", false) << GetHTMLTableRowCloser()
                         << row("Job Name", name, true)
                         << row("Job Description", HtmlEscape(job.Description), true)
                         << row("Job Category", HtmlEscape(job.Category), true)
                         << row("Job Owner", HtmlEscape(job.Owner), true)
                         << row("Job Creation Date", HtmlEscape(job.CreateDate), true)
                         << row("Job Modified Date", HtmlEscape(job.ModifiedDate), true)
                         << row("Job Is Enabled?", job.IsEnabled ? "Yes" : "No", true)
                         << GetHTMLTableCloser();
                    // 2 and 3. Steps in step order.
                    body << "<h2>Job Steps</h2>\r\n"
                         << GetHTMLTableOpener() << GetHTMLTableRowOpener()
                         << GetHTMLTableHeaderCell("Job Step", false)
                         << GetHTMLTableHeaderCell("Subsystem", false)
                         << GetHTMLTableHeaderCell("Command", false) << GetHTMLTableRowCloser();
                    reader.ReadJobDetails(job);
                    for (const model::JobStep& step : job.Steps)
                        body << GetHTMLTableRowOpener()
                             << GetHTMLTableBodyCell(HtmlEscape(step.Name), false)
                             << GetHTMLTableBodyCell(HtmlEscape(step.Subsystem), false)
                             << GetHTMLTableBodyCell(HtmlEscape(step.Command), false)
                             << GetHTMLTableRowCloser();
                    body << GetHTMLTableCloser();
                    // 4 and 5. One table per schedule, in the order they were stored.
                    body << "<h2>Job Schedule</h2>\r\n";
                    for (const model::JobSchedule& schedule : job.Schedules) {
                        const std::string& type = schedule.FrequencyType;
                        const std::string& startDate = schedule.StartDate;
                        const std::string& endDate = schedule.EndDate;
                        body << GetHTMLTableOpener() << GetHTMLTableRowOpener()
                             << GetHTMLTableHeaderCell(HtmlEscape(schedule.Name), false)
                             << GetHTMLTableHeaderCell("&nbsp;", false) << GetHTMLTableRowCloser()
                             << row("Description", HtmlEscape(schedule.Description), false)
                             << row("Runs",
                                    HtmlEscape(
                                        GetJobScheduleRunsText(type, schedule.FrequencyInterval,
                                                               startDate, schedule.StartTime)),
                                    false);
                        if (!EqualsIgnoreCase(type, "ONCE"))
                            body << row("Duration",
                                        HtmlEscape(endDate.empty() ? "Start date: " + startDate +
                                                                         ". No end date."
                                                                   : "Start date: " + startDate +
                                                                         " End date: " + endDate),
                                        false);
                        body << row("Date Created", HtmlEscape(schedule.CreateDate), false)
                             << row("Is Enabled", schedule.IsEnabled ? "Yes" : "No", false)
                             << GetHTMLTableCloser();
                    }
                    const std::string title = "Job " + name + " in SQL Server " + serverName;
                    CreatePage(title, DocFolderPath, fileName, title, body.Text(), true);
                    AdvanceProgress(ctx, 1);
                    ++count;
                });
            }
            // 3 and 4
            const std::string listText =
                count == 0 ? "There are no Jobs in this database." : list.Text();
            const std::string title = "Jobs in SQL Server " + serverName;
            CreatePage(title, DocFolderPath, "Connection_" + connectionId + "_Jobs.htm", title,
                       listText, true);
        });
    }
    return true;
}

}  // namespace vellumark
