/*
 * Writes the server pages of the modern site: one page per server listing its databases and, when
 * the site's content includes them, its SQL Agent jobs and DTS packages, plus one page per job and
 * one per package. Each page body is built as an HTML string, with text values passed through
 * HtmlEscape, and handed to site.Frame.WritePage with a breadcrumb trail that starts at the
 * project's index.html. Job and package pages register themselves in the search index before they
 * are written. The server page links each job and package through its JobUrls or PackageUrls
 * entry, and those pages link back through the #jobs and #packages anchors that the server page
 * writes.
 */
#include "core/Text.h"
#include "parse/Wording.h"
#include "site/SitePages.h"
#include "site/SiteSections.h"
#include "site/SiteWords.h"

namespace vellumark::site {

void ServerPage(SiteContext& site, std::size_t index) {
    // The plan and the parse list servers in the same order, so one index picks both this server's
    // addresses and its parsed jobs and packages.
    const ServerPlan& s = site.Plan.Servers()[index];
    const SiteServer& server = site.Parse.Servers[index];
    const std::string& url = s.Url;
    std::string b = "<h1><span class=\"kind\">Server</span>" + HtmlEscape(s.Title) + "</h1>\n";
    b += "<h2 id=\"databases\">Databases</h2>\n<ul>\n";
    for (const DatabasePlan& d : s.Databases)
        b += "<li>" + site.Plan.Link(url, d.Url, d.Db->Info.DatabaseName) + "</li>\n";
    b += "</ul>\n";
    if (site.Content.Jobs) {
        b += "<h2 id=\"jobs\">SQL Agent jobs</h2>\n";
        if (server.Jobs.empty())
            b += "<p class=\"note\">None.</p>\n";
        else {
            b += "<ul class=\"objects\">\n";
            // s.JobUrls is read with the same index as server.Jobs, so it needs one address per
            // job in the same order; a disabled job gets a badge after its link.
            for (std::size_t j = 0; j < server.Jobs.size(); ++j)
                b += "<li>" + site.Plan.Link(url, s.JobUrls[j], server.Jobs[j].Name) +
                     (server.Jobs[j].IsEnabled ? "" : " <span class=\"badge\">disabled</span>") +
                     "</li>\n";
            b += "</ul>\n";
        }
    }
    if (site.Content.Packages) {
        b += "<h2 id=\"packages\">DTS packages</h2>\n";
        if (server.Packages.empty())
            b += "<p class=\"note\">None.</p>\n";
        else {
            b += "<ul class=\"objects\">\n";
            for (std::size_t j = 0; j < server.Packages.size(); ++j)
                b += "<li>" + site.Plan.Link(url, s.PackageUrls[j], server.Packages[j].Name) +
                     "</li>\n";
            b += "</ul>\n";
        }
    }
    // The last crumb has an empty address, which marks the page being written.
    site.Frame.WritePage(url, s.Title, {{site.Parse.ProjectName, "index.html"}, {s.Title, ""}}, b);
}

void JobPage(SiteContext& site, const std::string& serverUrl, const std::string& serverName,
             const std::string& url, const model::Job& job) {
    // AddPage gives the page's number in the search index, and the job's own entry, with its
    // description, is filed under that number.
    const int page = site.Search.AddPage(url, job.Name, "job on " + serverName);
    site.Search.Add(SearchKind::Job, job.Name, page, "", job.Description);
    std::string b =
        "<h1><span class=\"kind\">SQL Agent job</span>" + HtmlEscape(job.Name) + "</h1>\n";
    b += Description(job.Description);
    b += "<dl class=\"props\"><dt>Server</dt><dd>" + site.Plan.Link(url, serverUrl, serverName) +
         "</dd><dt>Enabled</dt><dd>" + (job.IsEnabled ? "yes" : "no") +
         "</dd><dt>Category</dt><dd>" + HtmlEscape(job.Category) + "</dd><dt>Owner</dt><dd>" +
         HtmlEscape(job.Owner) + "</dd><dt>Created</dt><dd>" +
         HtmlEscape(SiteDate(job.CreateDate)) + "</dd><dt>Modified</dt><dd>" +
         HtmlEscape(SiteDate(job.ModifiedDate)) + "</dd></dl>\n";
    b += "<h2 id=\"steps\">Steps</h2>\n";
    if (job.Steps.empty())
        b += "<p class=\"note\">None.</p>\n";
    else {
        b += "<ol>\n";
        for (const model::JobStep& s : job.Steps)
            b += "<li><strong>" + HtmlEscape(s.Name) + "</strong> <span class=\"badge\">" +
                 HtmlEscape(s.Subsystem) + "</span><pre class=\"command\">" +
                 HtmlEscape(s.Command) + "</pre></li>\n";
        b += "</ol>\n";
    }
    b += "<h2 id=\"schedules\">Schedules</h2>\n";
    // An empty list writes one None note; the loop then adds nothing.
    if (job.Schedules.empty()) b += "<p class=\"note\">None.</p>\n";
    for (const model::JobSchedule& s : job.Schedules) {
        b += "<h3>" + HtmlEscape(s.Name) + "</h3>\n<p>" + HtmlEscape(model::ScheduleWording(s)) +
             "</p>\n";
        b += "<dl class=\"props\"><dt>Enabled</dt><dd>" + std::string(s.IsEnabled ? "yes" : "no") +
             "</dd>";
        // SQL Server fills in a placeholder where the description was not asked for.
        if (!s.Description.empty() && s.Description != "(Description not requested.)")
            b += "<dt>Description</dt><dd>" + HtmlEscape(s.Description) + "</dd>";
        b += "<dt>Created</dt><dd>" + HtmlEscape(SiteDate(s.CreateDate)) + "</dd></dl>\n";
    }
    // The Jobs crumb targets the id="jobs" heading that ServerPage writes, so that id and this
    // anchor must change together; PackagePage relies on id="packages" the same way.
    site.Frame.WritePage(url, job.Name,
                         {{site.Parse.ProjectName, "index.html"},
                          {serverName, serverUrl},
                          {"Jobs", serverUrl + "#jobs"},
                          {job.Name, ""}},
                         b);
}

void PackagePage(SiteContext& site, const std::string& serverUrl, const std::string& serverName,
                 const std::string& url, const model::Package& package) {
    const int page = site.Search.AddPage(url, package.Name, "package on " + serverName);
    site.Search.Add(SearchKind::Package, package.Name, page, "", package.Description);
    std::string b =
        "<h1><span class=\"kind\">DTS package</span>" + HtmlEscape(package.Name) + "</h1>\n";
    b += Description(package.Description);
    b += "<dl class=\"props\"><dt>Server</dt><dd>" + site.Plan.Link(url, serverUrl, serverName) +
         "</dd><dt>Owner</dt><dd>" + HtmlEscape(package.Owner) + "</dd><dt>Created</dt><dd>" +
         HtmlEscape(SiteDate(package.CreateDate)) + "</dd><dt>Size</dt><dd>" +
         std::to_string(package.Size) + " bytes</dd></dl>\n";
    site.Frame.WritePage(url, package.Name,
                         {{site.Parse.ProjectName, "index.html"},
                          {serverName, serverUrl},
                          {"Packages", serverUrl + "#packages"},
                          {package.Name, ""}},
                         b);
}

}  // namespace vellumark::site
