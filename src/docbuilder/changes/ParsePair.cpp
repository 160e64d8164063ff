/*
 * Picks the pair of parses a comparison uses, loads and compares two stored parses, and writes the
 * result as an HTML page. A parse counts as complete only if it has an outcome record whose
 * outcome is Complete. ChooseParses checks the ids it is given before filling in any missing one.
 * WriteChangesPage puts the ids in order, runs CompareStoredParses and turns any exception into an
 * empty path.
 */
#include "docbuilder/changes/ParsePair.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <map>
#include <vector>

#include "core/FileNames.h"
#include "datastore/DataStoreClass.h"
#include "datastore/ProjectStatements.h"
#include "docbuilder/changes/ChangeReport.h"
#include "docbuilder/model/ParseLoad.h"

namespace vellumark::changes {

std::string ParseOutcomeText(AppContext& ctx, int parseId) {
    const ParseOutcomeRecord record = ReadParseOutcome(ctx, parseId);
    // A complete parse gives "", so the report shows no outcome note for it.
    return record.outcome == ParseOutcome::Complete ? "" : DescribeParseOutcome(record);
}

int NewestCompleteParse(AppContext& ctx, int projectId) {
    const std::map<int, ParseOutcomeRecord> outcomes = ReadParseOutcomes(ctx, projectId);
    // In this newest-first list, the first complete parse is the newest; a parse missing from
    // outcomes is skipped.
    for (const ParseRow& row : ListParses(ctx, projectId)) {  // newest first
        auto found = outcomes.find(row.ParseID);
        if (found != outcomes.end() && found->second.outcome == ParseOutcome::Complete)
            return row.ParseID;
    }
    return 0;
}

ParsePair ChooseParses(AppContext& ctx, int projectId, int from, int to) {
    ParsePair pair;
    for (int id : {from, to}) {
        // Given ids are checked before any default is chosen; 0 means "choose one" and is handled
        // further down.
        if (id == 0) continue;
        const int owner = ParseProjectID(ctx, id);
        // A ParseProjectID of 0 is taken to mean there is no such parse.
        if (owner == 0) {
            pair.Error = "no parse " + std::to_string(id);
            // Returning here leaves From and To at 0, as on every error path, since they are set
            // only at the end.
            return pair;
        }
        if (owner != projectId) {
            pair.Error = "parse " + std::to_string(id) + " belongs to another project";
            return pair;
        }
    }
    const std::vector<ParseRow> parses = ListParses(ctx, projectId);  // newest first
    const std::map<int, ParseOutcomeRecord> outcomes = ReadParseOutcomes(ctx, projectId);
    auto complete = [&](const ParseRow& row) {
        auto found = outcomes.find(row.ParseID);
        return found != outcomes.end() && found->second.outcome == ParseOutcome::Complete;
    };
    if (to == 0) {
        for (const ParseRow& row : parses)
            if (complete(row)) {
                to = row.ParseID;
                break;
            }
        if (to == 0) {
            pair.Error = "the project has no complete parse";
            return pair;
        }
    }
    if (from == 0) {
        for (const ParseRow& row : parses)
            if (row.ParseID < to && complete(row)) {
                from = row.ParseID;
                break;
            }
        if (from == 0) {
            pair.Error = "there is no complete parse before parse " + std::to_string(to);
            return pair;
        }
    }
    pair.From = from;
    pair.To = to;
    return pair;
}

ChangeSet CompareStoredParses(AppContext& ctx, int from, int to) {
    DataStoreClass store(ctx);
    store.SetConnectionString(ctx.DataStoreConnectionString);
    // Opens its own DataStoreClass on the context's connection string for this one comparison.
    return CompareStoredParses(ctx, store, from, to);
}

ChangeSet CompareStoredParses(AppContext& ctx, DataStoreClass& store, int from, int to) {
    const model::Parse before = model::LoadParse(store, from);
    const model::Parse after = model::LoadParse(store, to);
    ChangeSet set = CompareParses(before, after);
    // Outcomes are read through the context, not through the store that was passed in.
    set.From.Outcome = ParseOutcomeText(ctx, from);
    set.To.Outcome = ParseOutcomeText(ctx, to);
    return set;
}

std::string WriteChangesPage(AppContext& ctx, int parseA, int parseB, std::string* error) {
    // Example: parseA 12 and parseB 7 give from 7 and to 12, so the page name is built from
    // "Changes 7 to 12".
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
        // Closing before testing the stream means a failed flush on close also shows up in the
        // check.
        file.close();
        if (!file) throw std::runtime_error("cannot write " + path);
        return path;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return "";
    }
}

}  // namespace vellumark::changes
