/*
 * Writes the navigation tree as one script statement that assigns nested arrays to window.vmkTree.
 * Levels nest as servers, their databases, each database's schemas, the object kinds present in a
 * schema, then the objects of that kind. Every inner level is opened by Open and closed by "]]",
 * and a leading-comma flag at each level keeps commas only between siblings. Each objects level is
 * filled from the plan's address map for that kind, so objects without an address are left out.
 */
#include "site/NavTree.h"

#include "site/SearchIndex.h"

namespace vellumark::site {

namespace {

// Starts a branch node "[label,url,[" whose child list the caller closes with "]]"; both strings
// go through JsString so they are valid script literals.
void Open(std::string& out, const std::string& label, const std::string& url) {
    out += "[" + SearchIndex::JsString(label) + "," + SearchIndex::JsString(url) + ",[";
}

}  // namespace

std::string NavTreeScript(const SitePlan& plan) {
    std::string out = "window.vmkTree=[";
    bool firstServer = true;
    for (const ServerPlan& s : plan.Servers()) {
        if (!firstServer) out += ",";
        firstServer = false;
        Open(out, s.Title, s.Url);
        bool firstDb = true;
        for (const DatabasePlan& p : s.Databases) {
            if (!firstDb) out += ",";
            firstDb = false;
            Open(out, p.Db->Info.DatabaseName, p.Url);
            bool firstSchema = true;
            for (const auto& [name, schema] : p.Schemas) {
                if (!firstSchema) out += ",";
                firstSchema = false;
                Open(out, SchemaLabel(name), schema.Url);
                bool firstKind = true;
                // A kind with no members gets no node, so empty kinds never show in the tree.
                for (int k = 0; k < kSectionCount; ++k) {
                    if (schema.Members[k].empty()) continue;
                    if (!firstKind) out += ",";
                    firstKind = false;
                    Open(out, kSectionTitle[k], schema.Url + "#" + kSectionAnchor[k]);
                    // Tables, views and triggers each have their own map; every other section is
                    // looked up in p.Routines.
                    const std::unordered_map<std::int64_t, Address>& addresses =
                        k == kTables     ? p.Tables
                        : k == kViews    ? p.Views
                        : k == kTriggers ? p.Triggers
                                         : p.Routines;
                    bool firstObject = true;
                    for (std::int64_t id : schema.Members[k]) {
                        auto a = addresses.find(id);
                        // An object with no address has no page to link to and is dropped, so a
                        // kind node can end up with an empty child list.
                        if (a == addresses.end()) continue;
                        if (!firstObject) out += ",";
                        firstObject = false;
                        // Objects are leaves: a two-element [name,url] with no child list.
                        out += "[" + SearchIndex::JsString(a->second.Name) + "," +
                               SearchIndex::JsString(a->second.Url) + "]";
                    }
                    out += "]]";
                }
                out += "]]";
            }
            out += "]]";
        }
        out += "]]";
    }
    return out + "];\n";
}

}  // namespace vellumark::site
