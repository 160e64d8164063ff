// vellumark datastore copy FROM TO: moves a DataStore between SQLite and PostgreSQL (either way),
// keeping every id; prints each table's row count.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/CommandLine.h"
#include "core/DataStoreLocation.h"
#include "datastore/DataStoreCopy.h"

namespace vellumark {

// FROM and TO share one copy sub-command whose values are held in shared_ptrs captured by the
// callback.
void AddDataStoreCommand(CLI::App& app, CliState& state) {
    auto* group = app.add_subcommand("datastore", "Work on DataStores as a whole");
    group->require_subcommand(1);
    auto from = std::make_shared<std::string>();
    auto to = std::make_shared<std::string>();
    auto* copy = group->add_subcommand(
        "copy",
        "Copy every table of the DataStore FROM into TO, keeping ids and checking row counts. "
        "Each is a file path or a PostgreSQL connection; TO is made new (a file that does not "
        "exist yet, or an empty PostgreSQL database)");
    copy->add_option("FROM", *from, "The DataStore to copy")->required();
    copy->add_option("TO", *to, "Where the copy goes")->required();
    copy->callback([&state, from, to] {
        // Both locations are checked before anything is opened. The first one carrying a password
        // ends the command with status 2, naming it masked.
        for (const std::string* location : {from.get(), to.get()}) {
            if (DataStoreLocationHasPassword(*location)) {
                PrintError("the DataStore " + MaskDataStoreLocation(*location) +
                           " carries a password; give it through PGPASSWORD, ~/.pgpass or a "
                           "service file");
                state.exitStatus = kExitUsage;
                return;
            }
        }
        const CopyReport report =
            CopyDataStore(*from, *to, [](const std::string& table, long long rows) {
                std::cout << table << " " << rows << "\n" << std::flush;
            });
        // Any failure ends with status 1. Both locations are printed masked, as every location is
        // in this command.
        if (!report.ok) {
            PrintError("copy of " + MaskDataStoreLocation(*from) + " to " +
                       MaskDataStoreLocation(*to) + " failed: " + report.error);
            state.exitStatus = kExitJobErrors;
            return;
        }
        std::cout << report.rows << " rows copied to " << MaskDataStoreLocation(*to) << "\n";
    });
}

}  // namespace vellumark
