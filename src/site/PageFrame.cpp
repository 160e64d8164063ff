/*
 * Wraps every page body in the shared HTML chrome and writes it under the site folder, keeping a
 * running SiteSummary of pages written and of the first failure. WritePage adds the head, header,
 * search form, empty navigation tree, breadcrumbs, change badge and panel, and footer, then calls
 * WriteFile. Asset and home links are made relative by climbing one folder per slash in the page's
 * URL, so pages work from any depth. Once a write fails, every later WriteFile does nothing, so
 * the first failure message stays in the summary.
 */
#include "site/PageFrame.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "core/Text.h"
#include "site/CardTables.h"
#include "site/ChangePanel.h"
#include "site/SitePaths.h"
#include "site/SiteWords.h"

namespace vellumark::site {

namespace fs = std::filesystem;

PageFrame::PageFrame(const SiteParse& parse, const SiteSettings& settings, const SitePlan& plan,
                     std::string folder)
    : parse_(parse), settings_(settings), plan_(plan), folder_(std::move(folder)) {}

void PageFrame::WriteFile(const std::string& url, const std::string& text) {
    if (summary_.Failed) return;
    const fs::path path = fs::path(folder_) / url;
    const std::string dir = path.parent_path().string();
    // madeFolders_ remembers folders already handled so each is created once; a folder that cannot
    // be made shows up as the failed write below.
    if (madeFolders_.insert(dir).second) {
        std::error_code ec;
        fs::create_directories(dir, ec);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // The stream is checked after close so errors in the final flush count as a failure too.
    if (!out) {
        summary_.Failed = true;
        summary_.Failure = path.string() + " could not be written";
    }
}

void PageFrame::WritePage(const std::string& url, const std::string& title,
                          const std::vector<Crumb>& crumbs, const std::string& content) {
    // A change mark is looked up only when the parse carries changes; unchanged pages skip the
    // marking of rows.
    const ChangeMark* changed = parse_.Changes ? plan_.ChangeOf(url) : nullptr;
    const std::string body =
        LabelTableCells(changed ? MarkChangedRows(content, *parse_.Changes, *changed) : content);
    std::string root;
    // One "../" per slash: "db1/tables/t.html" gives "../../", leading back to the site root.
    for (char c : url)
        if (c == '/') root += "../";
    std::string page;
    page.reserve(body.size() + 2048);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // The project's name once: the index page's title is the name itself.
    page += "<title>" + HtmlEscape(title) +
            (title == parse_.ProjectName ? "" : " \xE2\x80\x93 " + HtmlEscape(parse_.ProjectName)) +
            "</title>\n";
    page += "<link rel=\"stylesheet\" href=\"" + root + "assets/style.css\">\n";
    page += "<script src=\"" + root + "assets/site.js\" defer></script>\n</head>\n";
    page += "<body data-root=\"" + root + "\" data-page=\"" + HtmlEscape(url) + "\">\n";
    page +=
        "<header class=\"top\"><button class=\"tree-toggle\" type=\"button\" "
        "aria-controls=\"vmk-tree\" aria-expanded=\"false\" title=\"Databases and "
        "objects\">\xE2\x98\xB0<span> Browse</span></button><a class=\"home\" href=\"" +
        root + "index.html\">" + HtmlEscape(parse_.ProjectName) + "</a>\n";
    if (parse_.Changes)
        page += "<a class=\"changes\" href=\"" + root + kChangesPage + "\">" +
                HtmlEscape(parse_.Changes->Title) + "</a>\n";
    page += "<form class=\"search\" role=\"search\" action=\"" + root +
            "search.html\" method=\"get\"><input type=\"search\" name=\"q\" "
            "placeholder=\"Search tables, columns, procedures\xE2\x80\xA6\" aria-label=\"Search "
            "the documentation\" autocomplete=\"off\" role=\"combobox\" aria-expanded=\"false\" "
            "aria-controls=\"vmk-suggest\"><div class=\"suggest\" id=\"vmk-suggest\" "
            "role=\"listbox\" hidden></div></form>\n</header>\n";
    // Filled from assets/nav-tree.js by the script.
    page +=
        "<nav class=\"tree\" id=\"vmk-tree\" aria-label=\"Databases and objects\"><input "
        "type=\"search\" class=\"tree-filter\" placeholder=\"Filter objects\" "
        "aria-label=\"Filter the objects\" autocomplete=\"off\"><ul class=\"tree-root\">"
        "</ul></nav>\n";
    if (!crumbs.empty()) {
        page += "<nav class=\"crumbs\" aria-label=\"Breadcrumbs\"><ol>";
        for (const Crumb& c : crumbs) {
            page += "<li>";
            if (c.Url.empty())
                page += "<span aria-current=\"page\">" + HtmlEscape(c.Text) + "</span>";
            else
                page += "<a href=\"" + HtmlEscape(RelativeHref(url, c.Url)) + "\">" +
                        HtmlEscape(c.Text) + "</a>";
            page += "</li>";
        }
        page += "</ol></nav>\n";
    }
    // A changed object's page: its badge beside the heading opens the panel of what changed,
    // right under the heading.
    const std::size_t heading = changed ? body.find("</h1>") : std::string::npos;
    if (heading != std::string::npos)
        page += "<main>\n" + body.substr(0, heading) + plan_.ChangeBadge(url, url) + "</h1>\n" +
                ChangePanel(*parse_.Changes, *changed, url) + body.substr(heading + 5) +
                "</main>\n";
    else if (changed)
        page += "<main>\n" + ChangePanel(*parse_.Changes, *changed, url) + body + "</main>\n";
    else
        page += "<main>\n" + body + "</main>\n";
    page +=
        "<footer>" + HtmlEscape(settings_.AppTitle + " " + settings_.AppVersion) +
        " \xC2\xB7 documentation of project " + HtmlEscape(parse_.ProjectName) +
        (parse_.ParseDate.empty() ? std::string()
                                  : ", catalogue read " + HtmlEscape(SiteDate(parse_.ParseDate))) +
        "</footer>\n</body>\n</html>\n";
    WriteFile(url, page);
    ++summary_.Pages;
}

}  // namespace vellumark::site
