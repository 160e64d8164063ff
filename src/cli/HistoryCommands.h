#pragma once
// Commands over the parse history: changes (what changed between two parses) and export (a
// parse as JSON or Markdown).

#include <string>

namespace CLI {
class App;
}

namespace vellumark {

struct CliState;
struct ProjectSettings;

// The exit status of a comparison that ran and found differences.
constexpr int kExitDifferences = 3;

// changes PROJECT [--from ID] [--to ID] [--format text|json|html] [--out FILE]
void AddChangesCommand(CLI::App& app, CliState& state);
// export PROJECT [--parse ID] --format json|markdown --out DIR
void AddExportCommand(CLI::App& app, CliState& state);
// lint PROJECT ... and overlay init|script PROJECT ...
void AddLintCommand(CLI::App& app, CliState& state);

}  // namespace vellumark
