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

    for (const DocServerGroup& server : GetParseServerGroups()) {
        try {
            const std::string connectionId = std::to_string(server.ConnectionID);
            const std::string serverName = HtmlEscape(server.DatabaseServer);
            const std::int32_t firstDatabaseId =
                server.Databases.empty() ? 0 : server.Databases.front().DatabaseID;
            // 1
            CConCat list;
            int count = 0;
            RecordSet jobs =
                DataStore.GetRecordSet(Sql("SELECT t_Jobs.* ") + "FROM t_Jobs " + "WHERE " +
                                       "t_Jobs.fk_ParseID = " + Num(DocParseID) +
                                       " AND t_Jobs.fk_ConnectionID = " + Num(server.ConnectionID));
            // 2
            for (; !jobs.AtEnd(); jobs.MoveNext()) {
                try {
                    const std::int64_t jobId = jobs.Int("JobID");
                    const std::string idText = std::to_string(jobId);
                    const std::string rawName = jobs.Text("JobName");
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
                         << row("Job Description", HtmlEscape(jobs.Text("JobDescription")), true)
                         << row("Job Category", HtmlEscape(jobs.Text("JobCategory")), true)
                         << row("Job Owner", HtmlEscape(jobs.Text("JobOwner")), true)
                         << row("Job Creation Date", HtmlEscape(jobs.Text("JobCreateDate")), true)
                         << row("Job Modified Date", HtmlEscape(jobs.Text("JobModifiedDate")), true)
                         << row("Job Is Enabled?", jobs.Bool("JobIsEnabled") ? "Yes" : "No", true)
                         << GetHTMLTableCloser();
                    // 2 and 3. Steps in step order.
                    body << "<h2>Job Steps</h2>\r\n"
                         << GetHTMLTableOpener() << GetHTMLTableRowOpener()
                         << GetHTMLTableHeaderCell("Job Step", false)
                         << GetHTMLTableHeaderCell("Subsystem", false)
                         << GetHTMLTableHeaderCell("Command", false) << GetHTMLTableRowCloser();
                    RecordSet steps =
                        DataStore.GetRecordSet(Sql("SELECT t_JobSteps.* ") + "FROM t_JobSteps " +
                                               "WHERE " + "t_JobSteps.fk_JobID = " + Num(jobId) +
                                               " " + "ORDER BY fk_JobID, JobStepSQLID ");
                    for (; !steps.AtEnd(); steps.MoveNext())
                        body << GetHTMLTableRowOpener()
                             << GetHTMLTableBodyCell(HtmlEscape(steps.Text("JobStepName")), false)
                             << GetHTMLTableBodyCell(HtmlEscape(steps.Text("JobStepSubsystem")),
                                                     false)
                             << GetHTMLTableBodyCell(HtmlEscape(steps.Text("JobStepCommand")),
                                                     false)
                             << GetHTMLTableRowCloser();
                    body << GetHTMLTableCloser();
                    // 4 and 5. One table per schedule, in the order they were stored.
                    body << "<h2>Job Schedule</h2>\r\n";
                    RecordSet schedules = DataStore.GetRecordSet(
                        Sql("SELECT t_JobSchedules.* ") + "FROM t_JobSchedules " + "WHERE " +
                        "t_JobSchedules.fk_JobID = " + Num(jobId) + " " +
                        "ORDER BY fk_JobID, JobScheduleID ");
                    for (; !schedules.AtEnd(); schedules.MoveNext()) {
                        const std::string type = schedules.Text("JobScheduleFrequencyType");
                        const std::string startDate = schedules.Text("JobScheduleStartDate");
                        const std::string endDate = schedules.Text("JobScheduleEndDate");
                        body << GetHTMLTableOpener() << GetHTMLTableRowOpener()
                             << GetHTMLTableHeaderCell(
                                    HtmlEscape(schedules.Text("JobScheduleName")), false)
                             << GetHTMLTableHeaderCell("&nbsp;", false) << GetHTMLTableRowCloser()
                             << row("Description",
                                    HtmlEscape(schedules.Text("JobScheduleDescription")), false)
                             << row("Runs",
                                    HtmlEscape(GetJobScheduleRunsText(
                                        type, schedules.Text("JobScheduleFrequencyInterval"),
                                        startDate, schedules.Text("JobScheduleStartTime"))),
                                    false);
                        if (!EqualsIgnoreCase(type, "ONCE"))
                            body << row("Duration",
                                        HtmlEscape(endDate.empty() ? "Start date: " + startDate +
                                                                         ". No end date."
                                                                   : "Start date: " + startDate +
                                                                         " End date: " + endDate),
                                        false);
                        body << row("Date Created",
                                    HtmlEscape(schedules.Text("JobScheduleCreateDate")), false)
                             << row("Is Enabled",
                                    schedules.Bool("JobScheduleIsEnabled") ? "Yes" : "No", false)
                             << GetHTMLTableCloser();
                    }
                    const std::string title = "Job " + name + " in SQL Server " + serverName;
                    CreatePage(title, DocFolderPath, fileName, title, body.Text(), true);
                    AdvanceProgress(ctx, 1);
                    ++count;
                } catch (const std::exception& e) {
                    ReportFailure(kProcedure, e, kTask);
                }
            }
            // 3 and 4
            const std::string listText =
                count == 0 ? "There are no Jobs in this database." : list.Text();
            const std::string title = "Jobs in SQL Server " + serverName;
            CreatePage(title, DocFolderPath, "Connection_" + connectionId + "_Jobs.htm", title,
                       listText, true);
        } catch (const std::exception& e) {
            ReportFailure(kProcedure, e, kTask);
        }
    }
    return true;
}

}  // namespace vellumark
