/*
 * Writes the three HTML Help files the compiler reads, each appended as text to a CConCat. Index
 * items pass between the builders and this code in a "|"-joined stored form: StoredHelpIndexItem
 * writes it, ParseHelpIndexItem reads it back, and both the index and the contents are rebuilt
 * from those strings. Both sitemap files begin with SitemapHeader. The contents then nests
 * servers, databases, sections and columns: Node opens a list and Close ends it, so every Node
 * needs one later Close. AppendHelpContents keeps `task` naming the part being written.
 */
#include "docbuilder/render/HelpFiles.h"

#include <cstdlib>
#include <unordered_map>

#include "core/Text.h"
#include "docbuilder/HtmlHelpText.h"
#include "docbuilder/PageNames.h"

namespace vellumark::render {

namespace {

// Line end of the project file; the sitemap files write "\r\n" inline.
constexpr const char* kCrLf = "\r\n";

// Drops every "|", so a text field cannot add a field to the stored form; for example "a|b"
// becomes "ab".
std::string WithoutBars(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '|') out += c;
    return out;
}

// A Name value of the index or contents file. chmcmd crashes or hangs on a name of about a
// thousand bytes, so a name is cut after kMaxSitemapName bytes (escaped, between two
// characters) and ends in "...". Catalogue names, at most 128 characters, keep their text;
// project and database names, which users give, may be cut.
constexpr std::size_t kMaxSitemapName = 500;
// The cut walks the raw text one UTF-8 character at a time. Each character is escaped on its own
// and added whole or not at all, so neither a character nor its escape is split. For example 600
// plain letters give 497 letters and "...", 500 bytes in all.
std::string SitemapName(const std::string& text) {
    std::string out = HtmlEscape(text);
    if (out.size() <= kMaxSitemapName) return out;
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        // Bytes whose top two bits are 10 continue the character begun at i; the bound check stops
        // at the end when the text ends mid-character.
        while (i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        const std::string piece = HtmlEscape(text.substr(i, length));
        // Three bytes stay free for the "..." added on return.
        if (out.size() + piece.size() > kMaxSitemapName - 3) break;
        out += piece;
        i += length;
    }
    return out + "...";
}

// The entry forms of the contents file: a node opens a nested list, an item does not.
void Node(CConCat& out, const std::string& name, const std::string& page) {
    // Leaves the <UL> open; the caller writes the entries under this node and then calls Close.
    out << "<LI> <OBJECT type=\"text/sitemap\">\r\n"
        << "<param name=\"Name\" value=\"" << SitemapName(name) << "\">\r\n"
        << "<param name=\"Local\" value=\"" << HtmlEscape(page) << "\" >\r\n"
        << "</OBJECT>\r\n"
        << "<UL>\r\n";
}

// An entry with no list of its own; a non-empty bookmark is added to the page after "#", so the
// entry opens at that anchor.
void Item(CConCat& out, const std::string& name, const std::string& page,
          const std::string& bookmark) {
    out << "<LI> <OBJECT type=\"text/sitemap\">\r\n"
        << "<param name=\"Name\" value=\"" << SitemapName(name) << "\" > \r\n"
        << "<param name=\"Local\" value=\"" << HtmlEscape(page);
    if (!bookmark.empty()) out << "#" << HtmlEscape(bookmark);
    out << "\" > \r\n"
        << "</OBJECT>\r\n";
}

// Ends the list of the most recent Node still open.
void Close(CConCat& out) {
    out << "</UL>\r\n";
}

// The DTS Packages and Jobs parts of a server.
std::string ServerTail(std::string& task, const HelpServer& server) {
    // Built in its own buffer so the caller can write it after the server's databases. `task` is
    // set before each part so a failure there is reported under it. Both parts link by the group's
    // ConnectionID, and an empty package or job list writes no node at all.
    CConCat tail;
    const std::int32_t connection = server.Group->ConnectionID;
    task = "Iterating DTS Packages";
    if (!server.Packages.empty()) {
        Node(tail, "DTS Packages", PageNames::PackageList(connection));
        for (const model::Package& package : server.Packages)
            Item(tail, package.Name, PageNames::Package(connection, package.PackageID), "");
        Close(tail);
    }
    task = "Iterating Jobs";
    if (!server.Jobs.empty()) {
        Node(tail, "Jobs", PageNames::JobList(connection));
        for (const model::Job& job : server.Jobs)
            Item(tail, job.Name, PageNames::Job(connection, job.JobID), "");
        Close(tail);
    }
    return tail.Text();
}

// The sections of a database in the contents, in their order; the items of a section are the
// index items of its type, columns nested under tables (by table) and views (by view).
enum class Nested { None, TableColumns, ViewColumns };
// One section: the project flag that turns it on (read through the member pointer), its heading,
// its list page kind, the index item Type that fills it, its task name and which column lists nest
// under its items.
struct Section {
    bool ProjectSettings::*option;
    const char* heading;
    PageNames::Kind list;
    const char* itemType;
    const char* task;
    Nested columns;
};
// The order here is the order of sections under each database. Stored Procedures and Functions
// share DocumentStoredProcedures, so both show or neither does.
constexpr Section kSections[] = {
    {&ProjectSettings::DocumentTables, "Tables", PageNames::Kind::Table, "Table",
     "Iterating Tables", Nested::TableColumns},
    {&ProjectSettings::DocumentViews, "Views", PageNames::Kind::View, "View", "Iterating Views",
     Nested::ViewColumns},
    {&ProjectSettings::DocumentTriggers, "Triggers", PageNames::Kind::Trigger, "Trigger",
     "Iterating Triggers", Nested::None},
    {&ProjectSettings::DocumentIndexes, "Indexes", PageNames::Kind::Index, "Index",
     "Iterating Indexes", Nested::None},
    {&ProjectSettings::DocumentStoredProcedures, "Stored Procedures",
     PageNames::Kind::StoredProcedure, "Stored Procedure", "Iterating Stored Procedures",
     Nested::None},
    {&ProjectSettings::DocumentStoredProcedures, "Functions", PageNames::Kind::Function, "Function",
     "Iterating Functions", Nested::None},
};

using Positions = std::vector<std::size_t>;
using PositionsById = std::unordered_map<std::int64_t, Positions>;

// Returns a static empty list for an absent id, so a const map is looked up without inserting and
// callers can loop over the result either way.
const Positions& Find(const PositionsById& map, std::int64_t id) {
    static const Positions none;
    auto found = map.find(id);
    return found == map.end() ? none : found->second;
}

}  // namespace

// Seven fields in a fixed order that ParseHelpIndexItem reads by position; for example name
// "Orders", type "Table", file "a.htm", no bookmark and ids 3, 12, 0 store as
// "Orders|Table|a.htm||3|12|0".
std::string StoredHelpIndexItem(const HelpIndexItem& item) {
    return WithoutBars(item.Name) + "|" + WithoutBars(item.Type) + "|" +
           WithoutBars(item.FileName) + "|" + WithoutBars(item.Bookmark) + "|" +
           std::to_string(item.DatabaseID) + "|" + std::to_string(item.TableID) + "|" +
           std::to_string(item.ViewID);
}

HelpIndexItem ParseHelpIndexItem(const std::string& stored) {
    // resize(7) pads a short string with empty fields or drops extra ones, so the seven reads
    // below stay in range; strtoll gives 0 for an empty or non-numeric field.
    std::vector<std::string> f = Split(stored, '|');
    f.resize(7);
    auto number = [](const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); };
    return {f[0], f[1], f[2], f[3], number(f[4]), number(f[5]), number(f[6])};
}

// Opens the outer list and writes a Summary entry whose nested list holds one entry: the project
// name, linking to the introduction page. That nested list closes here; the outer one stays open
// for the entries that follow.
std::string SitemapHeader(const std::string& projectName) {
    std::string h;
    h += "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n";
    h += "<HTML>\r\n";
    h += "<HEAD>\r\n";
    h += "<meta name=\"GENERATOR\" content=\"Vellumark\">\r\n";
    h += "<!-- Sitemap 1.0 -->\r\n";
    h += "</HEAD><BODY>\r\n";
    h += "<OBJECT type=\"text/site properties\">\r\n";
    h += "<param name=\"ImageType\" value=\"Folder\">\r\n";
    h += "</OBJECT>\r\n";
    h += "<UL>\r\n";
    h += "<LI> <OBJECT type=\"text/sitemap\">\r\n";
    h += "<param name=\"Name\" value=\"Summary\">\r\n";
    h += "</OBJECT>\r\n";
    h += "<UL>\r\n";
    h += "<LI> <OBJECT type=\"text/sitemap\">\r\n";
    h += "<param name=\"Name\" value=\"" + SitemapName(projectName) + "\" > \r\n";
    h += std::string("<param name=\"Local\" value=\"") + PageNames::kIntroduction + "\">\r\n";
    h += "</OBJECT>\r\n";
    h += "</UL>\r\n";
    return h;
}

void AppendHelpProject(CConCat& out, const std::string& projectName, const HelpFileNames& files,
                       const std::vector<std::string>& pages) {
    // The title is one line of the project file: a line break in the project name would start
    // lines of its own ("[FILES]", a path the compiler then packs in).
    std::string title = projectName;
    for (char& c : title)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    // Options come first, then [Files] with each page on its own line in the order given; the
    // cleaned title is written through ToWindows1252 with " Help" after it.
    out << "[Options]" << kCrLf << "Compatibility = 1.1 Or later" << kCrLf
        << "Compiled file=" << files.Compiled << kCrLf << "Contents File = " << files.Contents
        << kCrLf << "Default topic = " << PageNames::kIntroduction << kCrLf
        << "Display compile progress=No" << kCrLf << "Full-text search=Yes" << kCrLf
        << "Index File = " << files.Index << kCrLf << "Error log file = " << files.ErrorLog << kCrLf
        << "Language=0x409 English (United States)" << kCrLf << "Title=" << ToWindows1252(title)
        << " Help" << kCrLf << "[Files]" << kCrLf;
    for (const std::string& page : pages) out << page << kCrLf;
}

// Each stored item is parsed back and written as one flat entry under the header's outer list,
// which the final "</UL>" closes. An entry has two Name values, "name, type" and "type: file", and
// a Local value of the file plus "#bookmark" when there is one. Only the item's name goes through
// SitemapName; type and file are only escaped.
void AppendHelpIndex(CConCat& out, const std::string& projectName,
                     const std::vector<std::string>& items) {
    out << SitemapHeader(projectName);
    for (const std::string& stored : items) {
        const HelpIndexItem item = ParseHelpIndexItem(stored);
        out << "<LI> <OBJECT type=\"text/sitemap\">\r\n"
            << "<param name=\"Name\" value=\"" << SitemapName(item.Name) << ", "
            << HtmlEscape(item.Type) << "\" > \r\n"
            << "<param name=\"Name\" value=\"" << HtmlEscape(item.Type) << ": "
            << HtmlEscape(item.FileName) << "\" > \r\n"
            << "<param name=\"Local\" value=\"" << HtmlEscape(item.FileName);
        if (!item.Bookmark.empty()) out << "#" << HtmlEscape(item.Bookmark);
        out << "\" > \r\n"
            << "</OBJECT>\r\n";
    }
    out << "</UL>\r\n";
}

void AppendHelpContents(CConCat& out, std::string& task, const ProjectSettings& project,
                        const std::vector<std::string>& stored,
                        const std::vector<HelpServer>& servers) {
    // The index items by type and database, and the column items by table and by view, each
    // list in store order.
    std::vector<HelpIndexItem> items;
    items.reserve(stored.size());
    for (const std::string& text : stored) items.push_back(ParseHelpIndexItem(text));
    std::unordered_map<std::string, PositionsById> byType;
    PositionsById tableColumns, viewColumns;
    // The maps hold positions into items, not copies. A Column item goes into both column maps,
    // under its TableID and under its ViewID.
    for (std::size_t i = 0; i < items.size(); ++i) {
        byType[items[i].Type][items[i].DatabaseID].push_back(i);
        if (items[i].Type == "Column") {
            tableColumns[items[i].TableID].push_back(i);
            viewColumns[items[i].ViewID].push_back(i);
        }
    }
    // Like Find, but also yields the empty list when no item of that type was stored at all.
    auto ofType = [&](const char* type, std::int64_t databaseId) -> const Positions& {
        static const Positions none;
        auto found = byType.find(type);
        return found == byType.end() ? none : Find(found->second, databaseId);
    };

    // A server's packages and jobs follow its databases; its list closes when the next server
    // starts (or at the end).
    std::string tail;
    // True until the first server starts. Afterwards a server's node is still open, and its tail
    // is written and its node closed only when the next server starts, so packages and jobs follow
    // all its databases.
    bool first = true;
    for (const HelpServer& server : servers) {
        task = "Iterating Databases";
        if (!first) {
            out << tail;
            Close(out);
        }
        first = false;
        // The server node links to the page of the group's first database.
        Node(out, server.Group->DatabaseServer,
             PageNames::Database(server.Group->FirstDatabaseID()));
        // Built now, while `server` is at hand, but written only after the server's databases.
        tail = ServerTail(task, server);
        for (const model::Database& database : server.Group->Databases) {
            const std::int32_t databaseId = database.DatabaseID;
            Node(out, database.DatabaseName, PageNames::Database(databaseId));
            for (const Section& section : kSections) {
                // A section whose flag is off, or that has no items for this database, writes
                // nothing, not even its heading.
                if (!(project.*section.option)) continue;
                task = section.task;
                const Positions& entries = ofType(section.itemType, databaseId);
                if (entries.empty()) continue;
                // The section goes into its own buffer and reaches `out` only once complete.
                CConCat part;
                Node(part, section.heading, PageNames::List(databaseId, section.list));
                for (std::size_t position : entries) {
                    const HelpIndexItem& entry = items[position];
                    Item(part, entry.Name, entry.FileName, entry.Bookmark);
                    if (section.columns == Nested::None) continue;
                    const bool byTable = section.columns == Nested::TableColumns;
                    task = byTable ? "Iterating Table Columns" : "Iterating View Columns";
                    // Every table or view item gets a nested list, empty when no column carries
                    // its id; for example a table item with TableID 12 lists the Column items
                    // whose TableID is 12, in stored order.
                    part << "<UL>\r\n";
                    for (std::size_t c : byTable ? Find(tableColumns, entry.TableID)
                                                 : Find(viewColumns, entry.ViewID)) {
                        const HelpIndexItem& column = items[c];
                        Item(part, column.Name, column.FileName, column.Bookmark);
                    }
                    // Closes the column list; the Close after this loop ends the section's node,
                    // and the one after the sections ends the database's node.
                    Close(part);
                }
                Close(part);
                out << part.View();
            }
            Close(out);
        }
    }
    // The last server's tail is written here, since no later server starts to write it.
    if (!first) out << tail;
    Close(out);
}

}  // namespace vellumark::render
