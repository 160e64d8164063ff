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

// Prepares the command's context and reads the project named `name`; false, with the reason
// printed and the exit status set, when there is no DataStore or no such project.
bool OpenHistoryProject(CliState& state, const std::string& name, ProjectSettings& project);

// changes PROJECT [--from ID] [--to ID] [--format text|json|html] [--out FILE]
void AddChangesCommand(CLI::App& app, CliState& state);
// export PROJECT [--parse ID] --format json|markdown --out DIR
void AddExportCommand(CLI::App& app, CliState& state);

}  // namespace vellumark
