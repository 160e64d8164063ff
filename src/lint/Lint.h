#pragma once
// Lint: rules over a stored parse (no server call), each finding with its rule's id, a severity
// and a message naming the object. A rule whose facts the parse does not hold is skipped with a
// note, never turned into a finding.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "parse/ParseLoad.h"

namespace vellumark::lint {

enum class Severity { Note = 0, Warning = 1, Error = 2 };

const char* SeverityName(Severity s);  // "note", "warning", "error"
// The severity of that name (letter case ignored); nullopt for any other text.
std::optional<Severity> SeverityNamed(const std::string& name);

// A rule as the catalogue of rules describes it.
struct RuleInfo {
    const char* Id;
    Severity DefaultSeverity;
    const char* Summary;  // one line: what the rule finds
};

// Every rule, in the order the reports list them.
const std::vector<RuleInfo>& Rules();
const RuleInfo* FindRule(const std::string& id);

// Where a finding points: the object and, for a column, parameter, index or constraint, the part.
struct Place {
    std::string Server, Database, Schema, Object;
    std::string Kind;      // table, view, procedure, function
    std::string Part;      // "" for the object itself
    std::string PartKind;  // column, parameter, index, constraint

    // "Shop.dbo.Orders" or "Shop.dbo.Orders.CustomerID".
    std::string Qualified() const;
};

struct Finding {
    std::string RuleId;
    Severity Level = Severity::Warning;
    std::string Message;
    Place Where;
};

// A rule that did not run (in whole or for some objects) because the parse lacks its facts.
struct SkipNote {
    std::string RuleId;
    std::string Message;
};

// What a rules file sets.
struct RuleSetting {
    std::optional<bool> Enabled;
    std::optional<Severity> Level;
    std::vector<std::string> Exclude;  // object patterns, this rule only
};

struct LintSettings {
    std::map<std::string, RuleSetting> Rules;     // by rule id
    std::map<std::string, std::string> Patterns;  // name-pattern: kind -> regular expression
    std::vector<std::string> Exclude;             // object patterns, every rule

    bool Enabled(const std::string& ruleId) const;
    Severity LevelOf(const std::string& ruleId) const;
    // True when the finding's object matches an exclusion of every rule or of its own.
    bool Excluded(const std::string& ruleId, const Place& where) const;
};

// Reads a rules file (YAML). Throws std::runtime_error naming the file and what is wrong
// (a rule or severity that does not exist, a pattern that is not a regular expression).
LintSettings ReadLintSettings(const std::string& path);
// The same from text; `source` names it in the errors.
LintSettings ParseLintSettings(const std::string& yaml, const std::string& source);

// A check or foreign-key constraint's state, where the catalogue gives it.
struct ConstraintState {
    std::string Name;
    std::string Kind;  // "foreign key" or "check"
    bool IsDisabled = false, IsNotTrusted = false;
};

// Facts that only some parses hold (those read with the catalogue of SQL Server 2005 and
// later). Each answer is nullopt where the parse does not say; the rules that need a fact are
// then skipped with a note. The default knows nothing.
class CatalogueFacts {
  public:
    virtual ~CatalogueFacts() = default;
    // Whether the index is its table's clustered one.
    virtual std::optional<bool> IsClustered(const model::DatabaseParse&, const model::Table&,
                                            const model::Index&) const {
        return std::nullopt;
    }
    // The table's check and foreign-key constraints with their states.
    virtual std::optional<std::vector<ConstraintState>> Constraints(const model::DatabaseParse&,
                                                                    const model::Table&) const {
        return std::nullopt;
    }
};

struct LintResult {
    std::vector<Finding> Findings;  // by server, database, schema, object, part, then rule order
    std::vector<SkipNote> Skipped;
    // The number of findings at or above a severity.
    int CountAtLeast(Severity s) const;
};

LintResult RunLint(const model::Parse& parse, const LintSettings& settings,
                   const CatalogueFacts& facts = CatalogueFacts());

// Glob match with * and ?, letter case ignored (the object patterns of the rules file).
bool GlobMatch(const std::string& pattern, const std::string& text);

}  // namespace vellumark::lint
