// DTS package pages: per server (the first connection of each server group) a list page and one
// page per package with its properties.
#include <cstdint>
#include <string>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"

namespace vellumark {

namespace {
constexpr const char* kProcedure = "CreateDTSPackagePages";
constexpr const char* kTask = "Building HTML";
}  // namespace

bool DocBuilderClass::CreateDTSPackagePages() {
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
            for (const model::Package& package : reader.Packages(server.ConnectionID)) {
                Guarded(kProcedure, kTask, [&] {
                    const std::string idText = std::to_string(package.PackageID);
                    const std::string& rawName = package.Name;
                    const std::string name = HtmlEscape(rawName);
                    const std::string fileName =
                        "Connection_" + connectionId + "_Package_" + idText + ".htm";
                    list << "<a href=\"" << fileName << "\">" << name << "</a><br>";
                    UpdateCurrentItem(ctx, server.DatabaseServer + ".." + rawName);
                    StoreHTMLHelpIndexContent(rawName, "DTS Package", fileName, "", firstDatabaseId,
                                              0, 0);
                    auto property = [&](const char* label, const std::string& value) {
                        return GetHTMLTableRowOpener() + GetHTMLTableHeaderCell(label, false) +
                               GetHTMLTableBodyCell(value, false) + GetHTMLTableRowCloser();
                    };
                    const std::string body =
                        GetHTMLTableOpener() + GetHTMLTableRowOpener() +
                        GetHTMLTableHeaderCell("Item", false) +
                        GetHTMLTableHeaderCell("Value", false) + GetHTMLTableRowCloser() +
                        property("Package Name", name) +
                        property("Package Description", HtmlEscape(package.Description)) +
                        property("Package Owner", HtmlEscape(package.Owner)) +
                        property("Package Size", std::to_string(package.Size)) +
                        property("Package Creation Date", HtmlEscape(package.CreateDate)) +
                        GetHTMLTableCloser();
                    const std::string title =
                        "DTS Package " + name + " in SQL Server " + serverName;
                    CreatePage(title, DocFolderPath, fileName, title, body, true);
                    AdvanceProgress(ctx, 1);
                    ++count;
                });
            }
            // 3 and 4
            const std::string listText =
                count == 0 ? "There are no DTS packages in this database." : list.Text();
            const std::string title = "DTS Packages in SQL Server " + serverName;
            CreatePage(title, DocFolderPath, "Connection_" + connectionId + "_DTSPackages.htm",
                       title, listText, true);
        });
    }
    return true;
}

}  // namespace vellumark
