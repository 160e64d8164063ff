#include "lint/LintReport.h"

#include <nlohmann/json.hpp>

#include "parse/OverlayPaths.h"

namespace vellumark::lint {

namespace {

using json = nlohmann::ordered_json;

// Plural(1, "error", "errors") gives "1 error"; 0 and 2 take the plural form.
std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

json CountJson(const model::CoverageCount& c) {
    return json{{"documented", c.Documented}, {"total", c.Total}};
}

}  // namespace

// The same five counts in the same order, for a database and for each of its schemas.
static json CoverageCountsJson(const model::CoverageCounts& c) {
    return json{{"tables", CountJson(c.Tables)},
                {"columns", CountJson(c.Columns)},
                {"views", CountJson(c.Views)},
                {"routines", CountJson(c.Routines)},
                {"parameters", CountJson(c.Parameters)}};
}

// Only database, schema and object are used, so a finding on a column points at its table's file.
std::string OverlayFileOf(const Place& where) {
    return model::OverlayFilePath(where.Database, where.Schema, where.Object);
}

std::string LintText(const LintReportInput& in) {
    std::string out;
    // One line per finding, for example "warning [RULE] SERVER.Shop.dbo.Orders.CustomerID:
    // message".
    for (const Finding& f : in.Result->Findings)
        out += std::string(SeverityName(f.Level)) + " [" + f.RuleId + "] " + f.Where.Server + "." +
               f.Where.Qualified() + ": " + f.Message + "\n";
    for (const SkipNote& s : in.Result->Skipped)
        out += "skipped [" + s.RuleId + "] " + s.Message + "\n";
    const auto& r = *in.Result;
    // Each severity is derived from CountAtLeast's cumulative counts: with 9 findings, 5 at
    // warning or above and 2 errors, the line reads "9 findings (2 errors, 3 warnings, 4 notes)".
    out += Plural(r.Findings.size(), "finding", "findings") + " (" +
           Plural(static_cast<std::size_t>(r.CountAtLeast(Severity::Error)), "error", "errors") +
           ", " +
           Plural(static_cast<std::size_t>(r.CountAtLeast(Severity::Warning) -
                                           r.CountAtLeast(Severity::Error)),
                  "warning", "warnings") +
           ", " +
           Plural(r.Findings.size() - static_cast<std::size_t>(r.CountAtLeast(Severity::Warning)),
                  "note", "notes") +
           ")\n";
    // The coverage section is written only when coverage was passed and holds at least one
    // database.
    if (in.Coverage && !in.Coverage->empty()) {
        out += "\nDocumentation coverage (tables, columns, views, routines, parameters)\n";
        for (const model::DatabaseCoverage& d : *in.Coverage) {
            // Each line gives the overall figure from All() first, then each kind; schema lines
            // are indented two spaces under their database.
            auto line = [](const std::string& label, const model::CoverageCounts& c) {
                return label + ": " + model::CoverageText(c.All()) + " - tables " +
                       model::CoverageText(c.Tables) + ", columns " +
                       model::CoverageText(c.Columns) + ", views " + model::CoverageText(c.Views) +
                       ", routines " + model::CoverageText(c.Routines) + ", parameters " +
                       model::CoverageText(c.Parameters) + "\n";
            };
            out += line(d.Server + "." + d.Database, d.Counts);
            for (const model::SchemaCoverage& s : d.Schemas) out += line("  " + s.Schema, s.Counts);
        }
    }
    return out;
}

std::string LintJson(const LintReportInput& in) {
    json findings = json::array();
    for (const Finding& f : in.Result->Findings) {
        json where{{"server", f.Where.Server},
                   {"database", f.Where.Database},
                   {"schema", f.Where.Schema},
                   {"object", f.Where.Object},
                   {"kind", f.Where.Kind}};
        // part and partKind are written only when the finding names a part.
        if (!f.Where.Part.empty()) {
            where["part"] = f.Where.Part;
            where["partKind"] = f.Where.PartKind;
        }
        findings.push_back(json{{"rule", f.RuleId},
                                {"severity", SeverityName(f.Level)},
                                {"message", f.Message},
                                {"object", where}});
    }
    json skipped = json::array();
    for (const SkipNote& s : in.Result->Skipped)
        skipped.push_back(json{{"rule", s.RuleId}, {"message", s.Message}});
    json coverage = json::array();
    // With no coverage passed, "coverage" is still written, as an empty array.
    if (in.Coverage)
        for (const model::DatabaseCoverage& d : *in.Coverage) {
            json schemas = json::array();
            for (const model::SchemaCoverage& s : d.Schemas)
                schemas.push_back(
                    json{{"schema", s.Schema}, {"counts", CoverageCountsJson(s.Counts)}});
            coverage.push_back(json{{"server", d.Server},
                                    {"database", d.Database},
                                    {"counts", CoverageCountsJson(d.Counts)},
                                    {"schemas", schemas}});
        }
    json out{{"format", "vellumark-lint"}, {"version", 1},         {"project", in.Project},
             {"parse", in.ParseID},        {"findings", findings}, {"skipped", skipped},
             {"coverage", coverage}};
    // error_handler_t::replace substitutes invalid UTF-8 in names or messages instead of letting
    // dump throw.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string LintSarif(const LintReportInput& in) {
    json rules = json::array();
    // Every rule is listed, whether it fired or not, in Rules() order, so a result's ruleIndex is
    // its position in this array.
    for (const RuleInfo& r : Rules())
        rules.push_back(
            json{{"id", r.Id},
                 {"shortDescription", json{{"text", r.Summary}}},
                 {"defaultConfiguration", json{{"level", SeverityName(r.DefaultSeverity)}}}});
    json results = json::array();
    for (const Finding& f : in.Result->Findings) {
        // A linear search for the rule's position; an id not in Rules() ends with index equal to
        // Rules().size().
        std::size_t index = 0;
        while (index < Rules().size() && f.RuleId != Rules()[index].Id) ++index;
        // Names the part, with kind "member", when there is one, and otherwise the object, with
        // kind "type".
        json logical{{"fullyQualifiedName", f.Where.Server + "." + f.Where.Qualified()},
                     {"name", f.Where.Part.empty() ? f.Where.Object : f.Where.Part},
                     {"kind", f.Where.Part.empty() ? "type" : "member"}};
        // The fingerprint joins the rule id and the server-qualified place only, so the same rule
        // on the same place gives the same fingerprint whatever the message says.
        results.push_back(json{
            {"ruleId", f.RuleId},
            {"ruleIndex", index},
            {"level", SeverityName(f.Level)},
            {"message", json{{"text", f.Message}}},
            {"locations",
             json::array({json{{"physicalLocation",
                                json{{"artifactLocation", json{{"uri", OverlayFileOf(f.Where)},
                                                               {"uriBaseId", "OVERLAY"}}},
                                     {"region", json{{"startLine", 1}}}}},
                               {"logicalLocations", json::array({logical})}}})},
            {"partialFingerprints", json{{"vellumarkObject/v1", f.RuleId + ":" + f.Where.Server +
                                                                    "." + f.Where.Qualified()}}}});
    }
    json notes = json::array();
    // Skip notes become tool execution notifications, not results, so they never count among the
    // findings; the descriptor id names the skipped rule.
    for (const SkipNote& s : in.Result->Skipped)
        notes.push_back(json{{"level", "note"},
                             {"message", json{{"text", s.RuleId + " " + s.Message}}},
                             {"descriptor", json{{"id", s.RuleId}}}});
    // OVERLAY is declared with a description only and no uri, so the artifact paths stay relative
    // to the project's overlay folder.
    json run{
        {"tool", json{{"driver", json{{"name", "vellumark"},
                                      {"informationUri", "https://vellumark.example/"},
                                      {"rules", rules}}}}},
        {"invocations",
         json::array({json{{"executionSuccessful", true}, {"toolExecutionNotifications", notes}}})},
        {"originalUriBaseIds",
         json{{"OVERLAY", json{{"description", json{{"text", "the project's overlay folder"}}}}}}},
        {"results", results}};
    json log{{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
             {"version", "2.1.0"},
             {"runs", json::array({run})}};
    return log.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace vellumark::lint
