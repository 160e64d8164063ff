// DTS package pages: per server (the first connection of each server group) a list page and one
// page per package with its properties.
#include <cstdint>
#include <string>

#include "core/CConCat.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "docbuilder/DocBuilderClass.h"
#include "docbuilder/PageNames.h"
#include "docbuilder/render/ListPages.h"
#include "docbuilder/render/ServerPages.h"

namespace vellumark {

namespace {
// Both names are passed to the server-level Guarded call and to each package's nested Guarded call
// in this file.
constexpr const char* kProcedure = "CreateDTSPackagePages";
constexpr const char* kTask = "Building HTML";
}  // namespace

bool DocBuilderClass::CreateDTSPackagePages() {
    AppContext& ctx = Context();

    model::ParseReader reader = Reader();

    // Each server group is keyed by its ConnectionID: that id names the group's package list page
    // and every package page, and it selects the packages the reader returns.
    for (const DocServerGroup& server : reader.ServerGroups()) {
        Guarded(kProcedure, kTask, [&] {
            const std::string serverName = HtmlEscape(server.DatabaseServer);
            const std::int32_t firstDatabaseId = server.FirstDatabaseID();
            const render::TableColours colours = render::TableColours::Of(Project());
            // 1
            CConCat list;
            // The list page shows the none-found sentence when count is zero. count is raised only
            // as a package body's last step, after the list entry is already in list.
            int count = 0;
            // 2
            for (const model::Package& package : reader.Packages(server.ConnectionID)) {
                Guarded(kProcedure, kTask, [&] {
                    const std::string& rawName = package.Name;
                    const std::string name = HtmlEscape(rawName);
                    // For example, connection 1 and package 40 give "Connection_1_Package_40.htm".
                    // That name is shared by the list entry, the help index item and the page
                    // file.
                    const std::string fileName =
                        PageNames::Package(server.ConnectionID, package.PackageID);
                    list << render::ServerListEntry(fileName, rawName);
                    UpdateCurrentItem(ctx, server.DatabaseServer + ".." + rawName);
                    // The help index item is filed under the server's first database id. Its kind
                    // text is "DTS Package".
                    StoreHTMLHelpIndexContent(rawName, "DTS Package", fileName, "", firstDatabaseId,
                                              0, 0);
                    const std::string body = render::PackagePageBody(colours, package);
                    // The title is built from escaped names, while the list entry, current item
                    // and help index keep the raw package name.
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
            // The file is named from the connection alone, e.g. "Connection_1_DTSPackages.htm". It
            // is written whether or not any package page was made.
            CreatePage(title, DocFolderPath, PageNames::PackageList(server.ConnectionID), title,
                       listText, true);
        });
    }
    return true;
}

}  // namespace vellumark
