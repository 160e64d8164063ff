/*
 * Builds the HTML bodies of package and job pages with the table and cell helpers. Each page
 * starts with an Item/Value property table made of two-column rows. A job page then adds a table
 * of its steps and a separate table for each schedule. Model text is escaped with HtmlEscape
 * before it reaches Row, which inserts label and value as given.
 */
#include "docbuilder/render/ServerPages.h"

#include "core/CConCat.h"
#include "core/Text.h"
#include "parse/Wording.h"

namespace vellumark::render {

namespace {

// A two-column row: a label (a header cell in the property tables) and its value.
std::string Row(const TableColours& colours, const std::string& label, const std::string& value,
                bool labelIsHeader) {
    // Neither label nor value is escaped here; callers pass fixed labels and values that are
    // already escaped or generated.
    return RowOpener() + (labelIsHeader ? HeaderCell(colours, label) : BodyCell(colours, label)) +
           BodyCell(colours, value) + RowCloser();
}

// Opens a property table with its Item and Value header row; the caller must close it with
// TableCloser.
std::string PropertiesHeader(const TableColours& colours) {
    return TableOpener() + RowOpener() + HeaderCell(colours, "Item") +
           HeaderCell(colours, "Value") + RowCloser();
}

}  // namespace

std::string PackagePageBody(const TableColours& colours, const model::Package& package) {
    // Size is a number printed with to_string, so it needs no escaping; every other package field
    // is escaped.
    return PropertiesHeader(colours) +
           Row(colours, "Package Name", HtmlEscape(package.Name), true) +
           Row(colours, "Package Description", HtmlEscape(package.Description), true) +
           Row(colours, "Package Owner", HtmlEscape(package.Owner), true) +
           Row(colours, "Package Size", std::to_string(package.Size), true) +
           Row(colours, "Package Creation Date", HtmlEscape(package.CreateDate), true) +
           TableCloser();
}

std::string JobPageBody(const TableColours& colours, const model::Job& job) {
    // The body is collected with CConCat's << because a job has a varying number of steps and
    // schedules.
    CConCat body;
    body << PropertiesHeader(colours) << Row(colours, "Job Name", HtmlEscape(job.Name), true)
         << Row(colours, "Job Description", HtmlEscape(job.Description), true)
         << Row(colours, "Job Category", HtmlEscape(job.Category), true)
         << Row(colours, "Job Owner", HtmlEscape(job.Owner), true)
         << Row(colours, "Job Creation Date", HtmlEscape(job.CreateDate), true)
         << Row(colours, "Job Modified Date", HtmlEscape(job.ModifiedDate), true)
         << Row(colours, "Job Is Enabled?", job.IsEnabled ? "Yes" : "No", true) << TableCloser();

    // The step header row is written even when the job has no steps, which leaves a table with
    // only its header.
    body << "<h2>Job Steps</h2>\r\n"
         << TableOpener() << RowOpener() << HeaderCell(colours, "Job Step")
         << HeaderCell(colours, "Subsystem") << HeaderCell(colours, "Command") << RowCloser();
    for (const model::JobStep& step : job.Steps)
        body << RowOpener() << BodyCell(colours, HtmlEscape(step.Name))
             << BodyCell(colours, HtmlEscape(step.Subsystem))
             << BodyCell(colours, HtmlEscape(step.Command)) << RowCloser();
    body << TableCloser();

    // Each schedule gets its own table headed by its name; with no schedules, only this heading
    // appears.
    body << "<h2>Job Schedule</h2>\r\n";
    for (const model::JobSchedule& schedule : job.Schedules) {
        const std::string& type = schedule.FrequencyType;
        const std::string& startDate = schedule.StartDate;
        // "&nbsp;" is passed without escaping so the second header cell is not empty.
        body << TableOpener() << RowOpener() << HeaderCell(colours, HtmlEscape(schedule.Name))
             << HeaderCell(colours, "&nbsp;") << RowCloser()
             << Row(colours, "Description", HtmlEscape(schedule.Description), false)
             << Row(colours, "Runs",
                    HtmlEscape(GetJobScheduleRunsText(type, schedule.FrequencyInterval, startDate,
                                                      schedule.StartTime)),
                    false);
        // A schedule of type ONCE, in any letter case, gets no Duration row. Otherwise an empty
        // EndDate gives "Start date: S. No end date." and a set one gives "Start date: S End date:
        // E", and the composed text is escaped as a whole.
        if (!EqualsIgnoreCase(type, "ONCE"))
            body << Row(
                colours, "Duration",
                HtmlEscape(schedule.EndDate.empty()
                               ? "Start date: " + startDate + ". No end date."
                               : "Start date: " + startDate + " End date: " + schedule.EndDate),
                false);
        body << Row(colours, "Date Created", HtmlEscape(schedule.CreateDate), false)
             << Row(colours, "Is Enabled", schedule.IsEnabled ? "Yes" : "No", false)
             << TableCloser();
    }
    return body.Text();
}

}  // namespace vellumark::render
