// The rules file:
//
//   rules:
//     undocumented-column: off              # on / off, or a severity
//     no-primary-key: warning
//     heap: {enabled: true, severity: note, exclude: ["dbo.Staging*"]}
//   patterns:                               # name-pattern: one regular expression per kind
//     table: "^[A-Z][A-Za-z0-9]*$"
//     procedure: "^usp_"
//   exclude: ["Shop.dbo.tmp*", "*.audit.*"]  # objects no rule reports
//
// Object patterns are globs (* and ?) matched, letter case ignored, against
// database.schema.object and schema.object (and with the column, parameter, index or
// constraint appended for a part).
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "lint/Lint.h"

namespace vellumark::lint {

namespace {

// The kinds accepted under patterns:. ParseLintSettings rejects any other key there, and NameRules
// looks patterns up under these same words.
const char* const kKinds[] = {"table",    "column",    "view",  "procedure",
                              "function", "parameter", "index", "trigger"};

// Every rules-file error becomes a runtime_error prefixed with the source label, so the caller
// sees which file failed, e.g. "rules.yml: no rule \"heap2\"".
[[noreturn]] void Fail(const std::string& source, const std::string& what) {
    throw std::runtime_error(source + ": " + what);
}

// Reads an exclude list. A missing node gives an empty list, and a lone scalar counts as a
// one-pattern list, so exclude: "dbo.tmp*" works like exclude: ["dbo.tmp*"]. A sequence must hold
// only scalars; a map or nested list fails with the where label.
std::vector<std::string> Strings(const YAML::Node& node, const std::string& source,
                                 const std::string& where) {
    std::vector<std::string> out;
    if (!node) return out;
    if (node.IsScalar()) return {node.as<std::string>()};
    if (!node.IsSequence()) Fail(source, where + " must be a list of patterns");
    for (const YAML::Node& item : node) {
        if (!item.IsScalar()) Fail(source, where + " must be a list of patterns");
        out.push_back(item.as<std::string>());
    }
    return out;
}

// on/off/true/false or a severity.
void ReadShortSetting(const std::string& text, RuleSetting& setting, const std::string& source,
                      const std::string& id) {
    // These six words are compared exactly. "On" falls through to SeverityNamed, which lowercases,
    // finds no severity and fails; "Warning" passes as a severity.
    if (text == "on" || text == "true" || text == "yes") {
        setting.Enabled = true;
    } else if (text == "off" || text == "false" || text == "no") {
        setting.Enabled = false;
    } else if (auto level = SeverityNamed(text)) {
        setting.Enabled = true;
        setting.Level = level;
    } else {
        Fail(source, "rule " + id + ": \"" + text +
                         "\" is neither on, off nor a severity (error, warning, note)");
    }
}

}  // namespace

// A rule is on unless its entry sets Enabled to false. No entry at all, or an entry that only sets
// a severity or exclusions, leaves it on.
bool LintSettings::Enabled(const std::string& ruleId) const {
    auto it = Rules.find(ruleId);
    return it == Rules.end() || !it->second.Enabled || *it->second.Enabled;
}

// The level comes from the file's severity first, then the rule table's default, then Warning for
// an id the table lacks.
Severity LintSettings::LevelOf(const std::string& ruleId) const {
    auto it = Rules.find(ruleId);
    if (it != Rules.end() && it->second.Level) return *it->second.Level;
    const RuleInfo* rule = FindRule(ruleId);
    return rule ? rule->DefaultSeverity : Severity::Warning;
}

// Tests four names. With place Shop/dbo/Orders and part Id these are "Shop.dbo.Orders",
// "dbo.Orders", "Shop.dbo.Orders.Id" and "dbo.Orders.Id". The part-less names are always tried, so
// a pattern such as "dbo.Orders" also excludes every column finding on that table. Global
// exclusions are tried before the rule's own.
bool LintSettings::Excluded(const std::string& ruleId, const Place& where) const {
    const std::string object = where.Schema + "." + where.Object;
    const std::string part = where.Part.empty() ? "" : "." + where.Part;
    const std::string names[] = {where.Database + "." + object, object,
                                 where.Database + "." + object + part, object + part};
    auto matches = [&](const std::vector<std::string>& patterns) {
        for (const std::string& p : patterns)
            for (const std::string& n : names)
                if (GlobMatch(p, n)) return true;
        return false;
    };
    if (matches(Exclude)) return true;
    auto it = Rules.find(ruleId);
    return it != Rules.end() && matches(it->second.Exclude);
}

// Glob matching with one backtrack point. star remembers the last '*' and mark the text position
// it started covering; on a mismatch the star takes one more character. Trace "*.audit.*" against
// "Shop.audit.Log": the star grows until t reaches the '.' at 4, "audit." matches, and the second
// '*' takes "Log".
bool GlobMatch(const std::string& pattern, const std::string& text) {
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Once the text is used up only trailing '*' may remain, so "Orders*" matches "Orders" but
    // "Orders?" does not.
    return p == pattern.size();
}

// An unknown YAML value, such as enabled: maybe, makes yaml-cpp throw during conversion. The outer
// catch reports it as "unexpected value" under the source name.
LintSettings ParseLintSettings(const std::string& yaml, const std::string& source) {
    YAML::Node root;
    try {
        root = YAML::Load(yaml);
    } catch (const YAML::Exception& e) {
        Fail(source, std::string("not YAML: ") + e.what());
    }
    LintSettings settings;
    // An empty file, or one holding only comments, gives default settings: every rule on at its
    // default severity.
    if (!root || root.IsNull()) return settings;
    if (!root.IsMap()) Fail(source, "a rules file is a mapping (rules:, patterns:, exclude:)");
    // All top-level keys are checked before any section is read, so a typo such as "rule:" fails
    // instead of being ignored.
    for (const auto& entry : root) {
        const std::string key = entry.first.as<std::string>();
        if (key != "rules" && key != "patterns" && key != "exclude")
            Fail(source, "unknown section \"" + key + "\" (rules, patterns, exclude)");
    }
    try {
        if (const YAML::Node rules = root["rules"]) {
            if (!rules.IsMap()) Fail(source, "rules: must map rule ids to settings");
            for (const auto& entry : rules) {
                const std::string id = entry.first.as<std::string>();
                // An unknown rule id fails here, instead of configuring a rule that never runs.
                if (!FindRule(id)) Fail(source, "no rule \"" + id + "\"");
                // The entry is created before its fields are read, so heap: {} leaves an entry
                // with nothing set. Enabled and LevelOf then fall back as for a rule the file does
                // not name.
                RuleSetting& setting = settings.Rules[id];
                const YAML::Node& value = entry.second;
                if (value.IsScalar()) {
                    ReadShortSetting(value.as<std::string>(), setting, source, id);
                } else if (value.IsMap()) {
                    for (const auto& field : value) {
                        const std::string name = field.first.as<std::string>();
                        if (name == "enabled") {
                            // Only yaml-cpp's boolean spellings convert; anything else throws and
                            // is caught below.
                            setting.Enabled = field.second.as<bool>();
                        } else if (name == "severity") {
                            const std::string level = field.second.as<std::string>();
                            // Unlike the short form, severity here leaves Enabled alone, so
                            // {enabled: false, severity: error} stays off.
                            setting.Level = SeverityNamed(level);
                            if (!setting.Level)
                                Fail(source, "rule " + id + ": no severity \"" + level +
                                                 "\" (error, warning, note)");
                        } else if (name == "exclude") {
                            setting.Exclude =
                                Strings(field.second, source, "rule " + id + ": exclude");
                        } else {
                            Fail(source, "rule " + id + ": unknown setting \"" + name +
                                             "\" (enabled, severity, exclude)");
                        }
                    }
                } else {
                    Fail(source, "rule " + id + ": expected on, off, a severity or a mapping");
                }
            }
        }
        if (const YAML::Node patterns = root["patterns"]) {
            if (!patterns.IsMap()) Fail(source, "patterns: must map kinds to regular expressions");
            for (const auto& entry : patterns) {
                const std::string kind = entry.first.as<std::string>();
                bool known = false;
                for (const char* k : kKinds) known = known || kind == k;
                if (!known)
                    Fail(source, "patterns: no kind \"" + kind +
                                     "\" (table, column, view, procedure, function, parameter, "
                                     "index, trigger)");
                // A non-scalar pattern throws inside as<std::string> and is caught below.
                const std::string pattern = entry.second.as<std::string>();
                // The expression is compiled here only to test it, so a bad pattern fails while
                // the file is read rather than when the rules run.
                try {
                    std::regex check(pattern, std::regex::ECMAScript);
                } catch (const std::regex_error&) {
                    Fail(source,
                         "patterns: " + kind + ": \"" + pattern + "\" is not a regular expression");
                }
                settings.Patterns[kind] = pattern;
            }
        }
        // Strings returns an empty list when the file has no exclude: section.
        settings.Exclude = Strings(root["exclude"], source, "exclude");
    } catch (const YAML::Exception& e) {
        Fail(source, std::string("unexpected value: ") + e.what());
    }
    return settings;
}

LintSettings ReadLintSettings(const std::string& path) {
    // The file is read in binary mode, so its bytes reach yaml-cpp unchanged. Passing the path as
    // the source prefixes every parse error with it.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the rules file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseLintSettings(text.str(), path);
}

}  // namespace vellumark::lint
