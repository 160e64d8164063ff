/*
 * Loads two stored parses, compares them and attaches each parse's outcome text to its side of the
 * change set. WriteChangesPage orders the two ids, runs that comparison and saves the HTML report
 * in a per-project folder under the reports folder. Failures in loading, creating the folder or
 * writing surface as exceptions, which WriteChangesPage turns into an empty path and a message.
 */
#include "changes/StoredComparison.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <map>
#include <vector>

#include "changes/ChangeReport.h"
#include "core/FileNames.h"
#include "datastore/DataStoreClass.h"
#include "datastore/ProjectStatements.h"
#include "parse/ParseChoice.h"
#include "parse/ParseLoad.h"

namespace vellumark::changes {

// Opens its own store on the context's connection string for this one comparison.
ChangeSet CompareStoredParses(AppContext& ctx, int from, int to) {
    DataStoreClass store(ctx);
    store.SetConnectionString(ctx.DataStoreConnectionString);
    return CompareStoredParses(ctx, store, from, to);
}

ChangeSet CompareStoredParses(AppContext& ctx, DataStoreClass& store, int from, int to) {
    const model::Parse before = model::LoadParse(store, from);
    const model::Parse after = model::LoadParse(store, to);
    ChangeSet set = CompareParses(before, after);
    // The outcome texts are set after the comparison; a non-empty one marks a parse that did not
    // complete, and the changes command warns about it.
    set.From.Outcome = ParseOutcomeText(ctx, from);
    set.To.Outcome = ParseOutcomeText(ctx, to);
    return set;
}

std::string WriteChangesPage(AppContext& ctx, int parseA, int parseB, std::string* error) {
    // Ids given in either order give the same page: (12, 7) and (7, 12) both compare 7 to 12 and
    // write "Changes 7 to 12".
    const int from = std::min(parseA, parseB), to = std::max(parseA, parseB);
    try {
        const ChangeSet set = CompareStoredParses(ctx, from, to);
        const std::string folder =
            ctx.ReportsFolder() + "/" + MakeSafeFileName(set.ProjectName, " changes");
        if (!EnsureFolder(folder)) throw std::runtime_error("cannot create the folder " + folder);
        const std::string path =
            folder + "/" +
            MakeSafeFileName("Changes " + std::to_string(from) + " to " + std::to_string(to),
                             ".htm");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << ChangesHtml(set);
        // The stream is closed before its state is checked, so a failure while flushing buffered
        // output also counts as a write error.
        file.close();
        if (!file) throw std::runtime_error("cannot write " + path);
        return path;
    } catch (const std::exception& e) {
        // `error` may be null; then the empty return is the only sign of failure.
        if (error) *error = e.what();
        return "";
    }
}

}  // namespace vellumark::changes
