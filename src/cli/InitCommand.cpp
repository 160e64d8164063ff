/*
 * Registers `init`, which creates an empty DataStore, either on a database server or as a file,
 * and prints where it is. On a server, --if-missing does nothing when a session to the existing
 * DataStore opens. For a file, --if-missing does nothing when the file exists; without the flag,
 * an existing file is an error and is left untouched.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "core/AppContext.h"
#include "core/FileNames.h"
#include "datastore/DataStoreSession.h"

namespace vellumark {

void AddInitCommand(CLI::App& app, CliState& state) {
    auto* cmd = app.add_subcommand(
        "init",
        "Create a new, empty DataStore (in the program folder, the --datastore file, or the empty "
        "PostgreSQL database --datastore names)");
    auto ifMissing = std::make_shared<bool>(false);
    cmd->add_flag("--if-missing", *ifMissing, "Do nothing when a DataStore already exists");
    cmd->callback([&state, ifMissing] {
        state.prepare();
        AppContext& ctx = *state.ctx;
        // A disallowed location counts as a usage error, not a job error.
        if (!DataStoreLocationAllowed(ctx)) {
            state.exitStatus = kExitUsage;
            return;
        }
        if (ctx.DataStoreOnServer()) {
            // An existing DataStore there is left alone with --if-missing.
            DataStoreSession existing(ctx.DataStoreLocation);
            // Without --if-missing no session is tried, and CreateDataStore decides the outcome.
            if (*ifMissing && existing.Open()) return;
            std::string error;
            if (!CreateDataStore(ctx.DataStoreLocation, &error)) {
                PrintError(error);
                state.exitStatus = kExitJobErrors;
                return;
            }
            std::cout << ctx.DataStoreShown() << "\n";
            return;
        }
        const std::string path = ctx.DataStorePath();
        if (FileExists(path)) {
            if (*ifMissing) return;
            PrintError("a DataStore already exists at " + path + "; it was left as it is");
            state.exitStatus = kExitJobErrors;
            return;
        }
        // The program folder is created only on the file path, and only after the existing-file
        // check has passed.
        if (!EnsureFolder(ctx.ProgramFolder)) {
            PrintError("cannot create the program folder " + ctx.ProgramFolder);
            state.exitStatus = kExitJobErrors;
            return;
        }
        std::string error;
        if (!CreateDataStore(path, &error)) {
            PrintError(error);
            state.exitStatus = kExitJobErrors;
            return;
        }
        std::cout << path << "\n";
    });
}

}  // namespace vellumark
