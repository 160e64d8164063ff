#pragma once
// The HTML tables of the site's pages: every table is made of these pieces, its cells coloured
// with the project's header and body colours.

#include <cstdint>
#include <string>

#include "core/AppContext.h"

namespace vellumark::render {

struct TableColours {
    std::string HeaderFG, HeaderBG, BodyFG, BodyBG;
    static TableColours Of(const ProjectSettings& project) {
        return {project.ReportTableHeaderFGColour, project.ReportTableHeaderBGColour,
                project.ReportTableBodyFGColour, project.ReportTableBodyBGColour};
    }
};

std::string TableOpener();
std::string TableOpener(std::int32_t percentageWidth);
std::string TableCloser();
std::string RowOpener();
std::string RowCloser();
std::string HeaderCell(const TableColours& colours, const std::string& html, bool noWrap = false);
std::string BodyCell(const TableColours& colours, const std::string& html, bool noWrap = false);

}  // namespace vellumark::render
