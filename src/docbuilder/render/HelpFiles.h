#pragma once
// The HTML Help project files, pure functions of what the run wrote: the project file (.hhp)
// from the pages written, the index (.hhk) from the index items the builders stored, and the
// contents (.hhc) from the server groups and the same items. Names go into the sitemap files
// HTML-escaped; every line ends with CR LF.

#include <cstdint>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/CConCat.h"
#include "parse/Model.h"

namespace vellumark::render {

// One index item as the builders store it: seven fields joined by "|" (the fields hold no "|").
struct HelpIndexItem {
    std::string Name, Type, FileName, Bookmark;
    std::int64_t DatabaseID = 0, TableID = 0, ViewID = 0;
};
// The stored form; "|" is taken out of the text fields.
std::string StoredHelpIndexItem(const HelpIndexItem& item);
// The stored form read back; missing fields are empty (numbers 0).
HelpIndexItem ParseHelpIndexItem(const std::string& stored);

// The file names the project file names, in the output folder.
struct HelpFileNames {
    std::string Compiled, Contents, Index, ErrorLog;
};

// Each file is appended to `out`, so that what was written stays when a piece fails.

// The project file: options, title and every page written, in order.
void AppendHelpProject(CConCat& out, const std::string& projectName, const HelpFileNames& files,
                       const std::vector<std::string>& pages);

// The index: one entry per stored item, in the order stored.
void AppendHelpIndex(CConCat& out, const std::string& projectName,
                     const std::vector<std::string>& items);

// A server of the contents tree with its DTS packages and jobs (read from its first
// connection).
struct HelpServer {
    const model::ServerGroup* Group = nullptr;
    std::vector<model::Package> Packages;
    std::vector<model::Job> Jobs;
};

// The contents after their opening (SitemapHeader): per server its databases (each with the
// documented kinds that have index items, tables and views with their columns), its packages and
// its jobs; then the close of the list the opening began. `task` names the part being written,
// for the report of a failure.
void AppendHelpContents(CConCat& out, std::string& task, const ProjectSettings& project,
                        const std::vector<std::string>& items,
                        const std::vector<HelpServer>& servers);
// The opening of the index and contents files (up to the summary entry).
std::string SitemapHeader(const std::string& projectName);

}  // namespace vellumark::render
