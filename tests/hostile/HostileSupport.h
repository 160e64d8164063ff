#pragma once
// Helpers of the hostile-input tests: the vellumark executable run as a user runs it (its own
// program folder in a sandbox, no shell, output captured, a time limit), the SQL Server stand-in
// on a catalogue file, the files a run left behind, and read-only queries of the DataStore.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/StandinChild.h"

namespace vellumark::hostile {

// The source folder of these tests and a catalogue file in it.
std::string HostileFolder();
std::string CatalogPath(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text, bool executable = false);

// A scratch folder for one test, removed at the end:
//   Sandbox()              the only place a run may write: it holds Home() and Cwd()
//   Home()                 the program folder (--home), three levels below the sandbox so that
//                          names like "../../x" still land inside the sandbox, where they show
//   Cwd()                  the working folder of every run
//   Io()                   outside the sandbox: captured output, catalogues, fake programs
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& Root() const { return root_; }
    std::string Sandbox() const { return root_ + "/sandbox"; }
    std::string Home() const { return root_ + "/sandbox/a/b/home"; }
    std::string Cwd() const { return root_ + "/sandbox/cwd"; }
    std::string Io() const { return root_ + "/io"; }

  private:
    std::string root_;
};

struct RunOptions {
    std::vector<std::string> env;  // NAME=VALUE added to a cleaned environment
    std::string input;             // standard input
    std::string cwd;               // working folder ("" keeps the test's)
    std::chrono::seconds limit{300};
};

struct RunResult {
    int status = -1;  // exit status; -1 when a signal ended it or it did not start
    int signal = 0;   // the signal that ended it
    bool timedOut = false;
    std::string out, err;
    std::string Describe() const;
};

// A started process whose standard output and error go to files; killed when destroyed.
class Child {
  public:
    Child(const std::string& program, const std::vector<std::string>& args,
          const RunOptions& options, const std::string& captureFolder);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }
    // Waits for the end (killing it past `limit`).
    RunResult Wait(std::chrono::milliseconds limit);
    void Kill(int signal);

  private:
    pid_t pid_ = -1;
    std::string outPath_, errPath_;
    std::optional<RunResult> result_;
};

// Runs bin/vellumark with `args` and waits; output captured in `captureFolder`.
RunResult RunVellumark(const std::vector<std::string>& args, const RunOptions& options,
                       const std::string& captureFolder);

// The vellumark command line on one scratch program folder: --home is added, runs start in
// the sandbox's working folder, output is captured in Io().
class Program {
  public:
    explicit Program(const Scratch& scratch) : scratch_(scratch) {}
    RunResult Run(std::vector<std::string> args, RunOptions options = {}) const;
    // The same run, started and left running.
    std::unique_ptr<Child> Start(std::vector<std::string> args, RunOptions options = {}) const;
    // init, a saved connection to `server` for `user` (the password given in the environment),
    // a project with every option on, and its databases. "" when all went well, else what
    // failed.
    std::string SetUp(const std::string& server, const std::string& project,
                      const std::vector<std::string>& databases,
                      const std::string& user = "vellumark",
                      const std::string& password = "Depot#2026") const;
    std::string DataStore() const { return scratch_.Home() + "/DataStore.db"; }

  private:
    const Scratch& scratch_;
};

using Standin = vellumark::testing::StandinChild;

// A catalogue file with `faultsJson` as the faults of its first server, written into
// `folder`; its path.
std::string CatalogWithFaults(const std::string& catalogName, const std::string& faultsJson,
                              const std::string& folder);

// Every regular file and folder below `folder`, as paths relative to it ("a/b.htm"), sorted.
std::vector<std::string> ListTree(const std::string& folder);
// Every regular file below `folder` (full paths).
std::vector<std::string> FilesBelow(const std::string& folder);

// Rows of a query on the DataStore file, opened read-only; every value as text, Null as "".
using Row = std::map<std::string, std::string>;
std::vector<Row> Query(const std::string& dataStore, const std::string& sql,
                       std::string* error = nullptr);
// "ok" when SQLite finds the file sound, else what it found.
std::string IntegrityCheck(const std::string& dataStore);

// The documentation options, every one on, as --set arguments of "project add".
std::vector<std::string> EveryOptionOn();

}  // namespace vellumark::hostile
