#pragma once
// The frame of the site, pure functions of the model: the frameset page ("Default.htm") and the
// navigation page ("Databases.htm") with its server groups, database links, Reports block and
// credit line.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "docbuilder/render/DatabasePages.h"
#include "parse/Model.h"

namespace vellumark::render {

// The frameset: the navigation page on the left, the summary page in the main frame.
std::string FramesetPage();

// The report files the Reports block links to, by their names in the output folder. The HTML
// Help and RTF links appear when those outputs are made; the text reports, one per database,
// when Text is set.
struct ReportFiles {
    bool HtmlHelp = false, Rtf = false, Text = false;
    std::string HelpFile, RtfFile;
    std::map<std::int32_t, std::string> TextFiles;  // by database id
};

// The navigation page: per server group its databases with a link per documented list, then the
// server's DTS package and job lists; the Reports block; the credit line.
std::string NavigationPage(const ProjectSettings& project,
                           const std::vector<model::ServerGroup>& groups,
                           const ReportFiles& reports, const ProductCredit& credit);

}  // namespace vellumark::render
