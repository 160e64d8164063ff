#pragma once
// Helpers of the hostile-input tests: the vellumark executable run as a user runs it (its own
// program folder in a sandbox, started in the sandbox's working folder), catalogue files with
// faults for the SQL Server stand-in, the files a run left behind, and read-only queries of the
// DataStore.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/Standin.h"

namespace vellumark::hostile {

std::string CatalogPath(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text, bool executable = false);
// How many times `piece` occurs in `text` (overlapping ones too).
std::size_t Occurrences(const std::string& text, const std::string& piece);

// A scratch folder for one test, removed at the end:
//   Sandbox()              the only place a run may write: it holds Home() and Cwd()
//   Home()                 the program folder (--home), three levels below the sandbox so that
//                          names like "../../x" still land inside the sandbox, where they show
//   Cwd()                  the working folder of every run
//   Io()                   outside the sandbox: catalogues, logs, fake programs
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

using testing::RunOptions;
using testing::RunResult;
using testing::Standin;
using testing::StartedProgram;

// The vellumark command line on one scratch program folder: --home is added, runs start in
// the sandbox's working folder.
class Program {
  public:
    explicit Program(const Scratch& scratch) : scratch_(scratch) {}
    RunResult Run(std::vector<std::string> args, RunOptions options = {}) const;
    // The same run, started and left running.
    std::unique_ptr<StartedProgram> Start(std::vector<std::string> args,
                                          RunOptions options = {}) const;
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
// The first value of a query's first row on the program's DataStore ("" for none); a query
// that fails fails the test.
std::string Single(const Program& vellumark, const std::string& sql);
// Runs a statement that writes, on a connection of the test's own.
void Write(const std::string& dataStore, const std::string& sql);
// "ok" when SQLite finds the file sound, else what it found.
std::string IntegrityCheck(const std::string& dataStore);

// The documentation options, every one on, as --set arguments of "project add".
std::vector<std::string> EveryOptionOn();

}  // namespace vellumark::hostile
