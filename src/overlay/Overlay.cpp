#include "overlay/Overlay.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "parse/Coverage.h"
#include "parse/OverlayPaths.h"

namespace vellumark::overlay {

namespace {

namespace fs = std::filesystem;

// The sizes are compared first; characters are then compared through tolower, so "DBO" equals
// "dbo".
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A text made only of spaces, tabs or line breaks counts as empty everywhere in this file.
bool HasText(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") != std::string::npos;
}

[[noreturn]] void Fail(const std::string& file, const std::string& what) {
    throw std::runtime_error("overlay file " + file + ": " + what);
}

// An absent or null section gives an empty map. A null value becomes an empty string, which Merge
// and the script then ignore. A list or map as a value fails.
std::map<std::string, std::string> TextMap(const YAML::Node& node, const std::string& file,
                                           const char* section) {
    std::map<std::string, std::string> out;
    if (!node || node.IsNull()) return out;
    if (!node.IsMap()) Fail(file, std::string(section) + ": must map names to descriptions");
    for (const auto& entry : node) {
        if (!entry.second.IsNull() && !entry.second.IsScalar())
            Fail(file, std::string(section) + ": " + entry.first.as<std::string>() +
                           ": a description is one text");
        out[entry.first.as<std::string>()] =
            entry.second.IsNull() ? std::string() : entry.second.as<std::string>();
    }
    return out;
}

// The description an overlay text gives: applied where the server's is empty, marked where
// both have one and they differ.
void Merge(model::DescriptionMarks& marks, std::string& serverText, const std::string& overlayText,
           model::DescriptionMark mark) {
    // With server "" and overlay "Order lines", the mark is FromOverlay and the server text is
    // replaced. With server "Lines", the mark is Differs and the server text is kept. Identical or
    // blank overlay text adds no mark.
    if (!HasText(overlayText) || overlayText == serverText) return;
    mark.ServerText = serverText;
    mark.OverlayText = overlayText;
    if (!HasText(serverText)) {
        mark.MarkKind = model::DescriptionMark::Kind::FromOverlay;
        serverText = overlayText;
    } else {
        mark.MarkKind = model::DescriptionMark::Kind::Differs;
    }
    marks.push_back(std::move(mark));
}

template <typename Part, typename NameOf, typename TextOf>
void MergeParts(model::DescriptionMarks& marks, std::vector<Part>& parts,
                const std::map<std::string, std::string>& texts, const model::DescriptionMark& base,
                const char* kind, NameOf nameOf, TextOf textOf) {
    // Each overlay name is tried against every part. The mark takes the parse's spelling of the
    // part name, and overlay names that match no part produce nothing.
    for (const auto& [name, text] : texts)
        for (Part& p : parts)
            if (SameName(nameOf(p), name)) {
                model::DescriptionMark mark = base;
                mark.PartKind = kind;
                mark.Part = nameOf(p);
                Merge(marks, textOf(p), text, mark);
            }
}

void Emit(YAML::Emitter& out, const char* key, const std::string& text) {
    // Always double-quoted, so an empty text is written as "" and texts like yes or 123 stay
    // strings when read back.
    out << YAML::Key << key << YAML::Value << YAML::DoubleQuoted << text;
}

}  // namespace

// Doubles each single quote, byte by byte: O'Brien becomes N'O''Brien'. Multi-byte characters pass
// through unchanged.
std::string UnicodeLiteral(const std::string& text) {
    std::string out = "N'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Doubles each closing bracket: a]b becomes [a]]b].
std::string BracketName(const std::string& name) {
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']') out += ']';
    }
    return out + "]";
}

// Trace "Shop/dbo.Order.Lines.yml": database "Shop", base "dbo.Order.Lines.yml", schema "dbo" up
// to the first dot, name "Order.Lines" once ".yml" is dropped. Dots after the schema therefore
// stay in the name.
OverlayEntry ParseOverlayFile(const std::string& file, const std::string& yaml) {
    OverlayEntry e;
    e.File = file;
    const auto slash = file.find('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const auto dot = base.find('.');
    if (slash == std::string::npos || dot == std::string::npos || base.size() < 5 ||
        base.substr(base.size() - 4) != ".yml")
        Fail(file, "name it <database>/<schema>.<name>.yml");
    e.Database = file.substr(0, slash);
    e.Schema = base.substr(0, dot);
    e.Name = base.substr(dot + 1, base.size() - 4 - dot - 1);
    YAML::Node root;
    try {
        root = YAML::Load(yaml);
    } catch (const YAML::Exception& ex) {
        Fail(file, std::string("not YAML: ") + ex.what());
    }
    // An empty file still yields an entry with its names, so ApplyOverlay matches it without
    // changing anything.
    if (!root || root.IsNull()) return e;
    if (!root.IsMap()) Fail(file, "expected description:, columns:, parameters:, indexes:");
    try {
        for (const auto& entry : root) {
            const std::string key = entry.first.as<std::string>();
            if (key == "description") {
                if (!entry.second.IsNull()) e.Description = entry.second.as<std::string>();
            } else if (key == "columns") {
                e.Columns = TextMap(entry.second, file, "columns");
            } else if (key == "parameters") {
                e.Parameters = TextMap(entry.second, file, "parameters");
            } else if (key == "indexes") {
                e.Indexes = TextMap(entry.second, file, "indexes");
            } else if (key != "kind") {
                Fail(file, "unknown key \"" + key +
                               "\" (description, columns, parameters, indexes, kind)");
            }
        }
    } catch (const YAML::Exception& ex) {
        Fail(file, std::string("unexpected value: ") + ex.what());
    }
    return e;
}

// Only .yml regular files one level below the folder are read. Files directly in the folder and
// subfolders starting with '.' are skipped. Entries are sorted by relative path, so their order
// does not depend on the file system.
Overlay ReadOverlay(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw std::runtime_error("the overlay folder " + folder + " does not exist");
    Overlay overlay;
    for (const fs::directory_entry& db : fs::directory_iterator(folder, ec)) {
        if (!db.is_directory() || db.path().filename().string().starts_with(".")) continue;
        for (const fs::directory_entry& f : fs::directory_iterator(db.path(), ec)) {
            if (!f.is_regular_file() || f.path().extension() != ".yml") continue;
            std::ifstream in(f.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            const std::string rel =
                db.path().filename().string() + "/" + f.path().filename().string();
            overlay.Entries.push_back(ParseOverlayFile(rel, text.str()));
        }
    }
    std::sort(overlay.Entries.begin(), overlay.Entries.end(),
              [](const OverlayEntry& a, const OverlayEntry& b) { return a.File < b.File; });
    return overlay;
}

// Edits the parse in place. An entry is merged into every object whose database, schema and name
// match, across all servers; a table, view and routine sharing a name would all receive it.
// Entries that match nothing are listed by file path in Unmatched.
Applied ApplyOverlay(model::Parse& parse, const Overlay& overlay) {
    Applied applied;
    model::DescriptionMarks& marks = applied.Marks;
    for (const OverlayEntry& e : overlay.Entries) {
        bool found = false;
        model::DescriptionMark base;
        base.Database = e.Database;
        base.Schema = e.Schema;
        base.Object = e.Name;
        for (model::ServerParse& s : parse.Servers)
            for (model::DatabaseParse& db : s.Databases) {
                if (!SameName(db.Info.DatabaseName, e.Database)) continue;
                for (model::Table& t : db.Tables)
                    if (SameName(t.TableOwner, e.Schema) && SameName(t.TableName, e.Name)) {
                        found = true;
                        Merge(marks, t.TableDescription, e.Description, base);
                        MergeParts(
                            marks, t.Columns, e.Columns, base, "column",
                            [](const model::Column& c) { return c.ColumnName; },
                            [](model::Column& c) -> std::string& { return c.ColumnDescription; });
                    }
                for (model::View& v : db.Views)
                    if (SameName(v.ViewOwner, e.Schema) && SameName(v.ViewName, e.Name)) {
                        found = true;
                        Merge(marks, v.ViewDescription, e.Description, base);
                    }
                for (model::Routine& r : db.Routines)
                    if (SameName(r.Owner, e.Schema) && SameName(r.Name, e.Name)) {
                        found = true;
                        Merge(marks, r.Description, e.Description, base);
                        MergeParts(
                            marks, r.Parameters, e.Parameters, base, "parameter",
                            [](const model::Parameter& p) { return p.Name; },
                            [](model::Parameter& p) -> std::string& { return p.Description; });
                    }
            }
        if (!found) applied.Unmatched.push_back(e.File);
    }
    return applied;
}

// With undocumentedOnly set, an object that has a description and all parts documented gets no
// file. Otherwise only the blank description and blank parts are written. Files are keyed by
// OverlayFilePath, so a later object with the same path replaces an earlier one.
std::map<std::string, std::string> OverlaySkeleton(const model::Parse& parse,
                                                   bool undocumentedOnly) {
    std::map<std::string, std::string> files;
    auto write = [&](const std::string& db, const std::string& schema, const std::string& name,
                     const char* kind, const std::string& description, const char* partsKey,
                     const std::vector<std::pair<std::string, std::string>>& parts) {
        const bool objectOpen = !HasText(description);
        std::vector<std::pair<std::string, std::string>> shown;
        for (const auto& p : parts)
            if (!undocumentedOnly || !HasText(p.second)) shown.push_back(p);
        if (undocumentedOnly && !objectOpen && shown.empty()) return;
        YAML::Emitter out;
        out << YAML::BeginMap;
        out << YAML::Key << "kind" << YAML::Value << kind;
        if (!undocumentedOnly || objectOpen) Emit(out, "description", description);
        if (partsKey && !shown.empty()) {
            out << YAML::Key << partsKey << YAML::Value << YAML::BeginMap;
            for (const auto& [part, text] : shown) {
                out << YAML::Key << YAML::DoubleQuoted << part;
                out << YAML::Value << YAML::DoubleQuoted << text;
            }
            out << YAML::EndMap;
        }
        out << YAML::EndMap;
        // A trailing newline is added after the emitter's text.
        files[model::OverlayFilePath(db, schema, name)] = std::string(out.c_str()) + "\n";
    };
    for (const model::ServerParse& s : parse.Servers)
        for (const model::DatabaseParse& db : s.Databases) {
            const std::string& dbName = db.Info.DatabaseName;
            for (const model::Table& t : db.Tables) {
                std::vector<std::pair<std::string, std::string>> cols;
                for (const model::Column& c : t.Columns)
                    cols.push_back({c.ColumnName, c.ColumnDescription});
                write(dbName, t.TableOwner, t.TableName, "table", t.TableDescription, "columns",
                      cols);
            }
            for (const model::View& v : db.Views)
                write(dbName, v.ViewOwner, v.ViewName, "view", v.ViewDescription, nullptr, {});
            for (const model::Routine& r : db.Routines) {
                std::vector<std::pair<std::string, std::string>> params;
                for (const model::Parameter& p : r.Parameters)
                    if (model::IsArgument(p)) params.push_back({p.Name, p.Description});
                write(dbName, r.Owner, r.Name, r.IsFunction ? "function" : "procedure",
                      r.Description, "parameters", params);
            }
        }
    return files;
}

// Compares with the parse as given. After ApplyOverlay has filled empty descriptions, those equal
// the overlay text and produce no statement. Statements follow the overlay entry order within each
// database.
std::string OverlayScript(const model::Parse& parse, const Overlay& overlay,
                          const std::string& header) {
    // Statements per database, in the parse's database order.
    std::vector<std::pair<std::string, std::vector<std::string>>> byDatabase;
    auto property = [](bool exists, const std::string& text,
                       const std::vector<std::pair<std::string, std::string>>& levels) {
        // A property is added when the parse text is blank and updated otherwise. Levels are
        // numbered from 0; a column gives level0 SCHEMA, level1 TABLE and level2 COLUMN.
        std::string s = std::string("EXEC sys.") +
                        (exists ? "sp_updateextendedproperty" : "sp_addextendedproperty") +
                        " @name = N'MS_Description', @value = " + UnicodeLiteral(text);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const std::string n = std::to_string(i);
            s += ",\n    @level" + n + "type = " + UnicodeLiteral(levels[i].first) + ", @level" +
                 n + "name = " + UnicodeLiteral(levels[i].second);
        }
        return s + ";";
    };
    auto change = [&](std::vector<std::string>& out, const std::string& serverText,
                      const std::string& overlayText,
                      const std::vector<std::pair<std::string, std::string>>& levels) {
        if (!HasText(overlayText) || overlayText == serverText) return;
        out.push_back(property(HasText(serverText), overlayText, levels));
    };
    for (const model::ServerParse& s : parse.Servers)
        for (const model::DatabaseParse& db : s.Databases) {
            std::vector<std::string> statements;
            for (const OverlayEntry& e : overlay.Entries) {
                if (!SameName(e.Database, db.Info.DatabaseName)) continue;
                for (const model::Table& t : db.Tables) {
                    if (!SameName(t.TableOwner, e.Schema) || !SameName(t.TableName, e.Name))
                        continue;
                    const std::vector<std::pair<std::string, std::string>> table = {
                        {"SCHEMA", t.TableOwner}, {"TABLE", t.TableName}};
                    change(statements, t.TableDescription, e.Description, table);
                    for (const auto& [name, text] : e.Columns)
                        for (const model::Column& c : t.Columns)
                            if (SameName(c.ColumnName, name)) {
                                auto levels = table;
                                levels.push_back({"COLUMN", c.ColumnName});
                                change(statements, c.ColumnDescription, text, levels);
                            }
                }
                for (const model::View& v : db.Views)
                    if (SameName(v.ViewOwner, e.Schema) && SameName(v.ViewName, e.Name))
                        change(statements, v.ViewDescription, e.Description,
                               {{"SCHEMA", v.ViewOwner}, {"VIEW", v.ViewName}});
                for (const model::Routine& r : db.Routines) {
                    if (!SameName(r.Owner, e.Schema) || !SameName(r.Name, e.Name)) continue;
                    const std::vector<std::pair<std::string, std::string>> routine = {
                        {"SCHEMA", r.Owner}, {r.IsFunction ? "FUNCTION" : "PROCEDURE", r.Name}};
                    change(statements, r.Description, e.Description, routine);
                    for (const auto& [name, text] : e.Parameters)
                        for (const model::Parameter& p : r.Parameters)
                            if (model::IsArgument(p) && SameName(p.Name, name)) {
                                auto levels = routine;
                                levels.push_back({"PARAMETER", p.Name});
                                change(statements, p.Description, text, levels);
                            }
                }
            }
            // A database with no changes gets no block at all.
            if (!statements.empty())
                byDatabase.push_back({db.Info.DatabaseName, std::move(statements)});
        }
    std::string out = header;
    // When no database has changes, the script is the header plus this single comment line.
    if (byDatabase.empty()) out += "-- The overlay holds no description the parse does not.\n";
    for (const auto& [database, statements] : byDatabase) {
        // Each database gets its own batch. With XACT_ABORT ON, a failing statement rolls back
        // that database's whole transaction.
        out += "\nUSE " + BracketName(database) + ";\nGO\nSET XACT_ABORT ON;\nBEGIN TRANSACTION;\n";
        for (const std::string& s : statements) out += s + "\n";
        out += "COMMIT TRANSACTION;\nGO\n";
    }
    return out;
}

}  // namespace vellumark::overlay
