/*
 * Picks the parse a project's documentation or comparison uses. Parse lists come newest first, and
 * outcome records tell which parses completed. ChooseParse checks an explicitly named parse, or
 * else takes the newest complete one. It returns the chosen ParseID with an Error, a Warning or a
 * Notice text. ChooseParses fills both ends of a comparison, defaulting each unnamed end to a
 * complete parse.
 */
#include "parse/ParseChoice.h"

#include <map>
#include <vector>

#include "datastore/ProjectStatements.h"

namespace vellumark {

namespace {

// A parse with no outcome record counts as not complete.
bool IsComplete(const std::map<int, ParseOutcomeRecord>& outcomes, int parseId) {
    auto found = outcomes.find(parseId);
    return found != outcomes.end() && found->second.outcome == ParseOutcome::Complete;
}

// "" when the parse exists and belongs to the project, else what is wrong with it.
std::string ParseOwnerProblem(AppContext& ctx, int projectId, int parseId) {
    // ParseProjectID returns 0 for a parse that does not exist.
    const int owner = ParseProjectID(ctx, parseId);
    if (owner == 0) return "no parse " + std::to_string(parseId);
    if (owner != projectId)
        return "parse " + std::to_string(parseId) + " belongs to another project";
    return "";
}

}  // namespace

// An empty text means complete; otherwise the text describes the recorded outcome.
std::string ParseOutcomeText(AppContext& ctx, int parseId) {
    const ParseOutcomeRecord record = ReadParseOutcome(ctx, parseId);
    return record.outcome == ParseOutcome::Complete ? "" : DescribeParseOutcome(record);
}

int NewestCompleteParse(AppContext& ctx, int projectId) {
    const std::map<int, ParseOutcomeRecord> outcomes = ReadParseOutcomes(ctx, projectId);
    // The first complete parse in newest-first order; 0 when none is complete.
    for (const ParseRow& row : ListParses(ctx, projectId))  // newest first
        if (IsComplete(outcomes, row.ParseID)) return row.ParseID;
    return 0;
}

ParseChoice ChooseParse(AppContext& ctx, int projectId, const std::string& projectName,
                        int requested) {
    ParseChoice choice;
    const std::string quoted = "\"" + projectName + "\"";
    // A named parse must exist and belong to the project. It is used even when incomplete, but
    // then with a Warning.
    if (requested != 0) {
        const int owner = ParseProjectID(ctx, requested);
        if (owner == 0) {
            choice.Error =
                "no parse " + std::to_string(requested) + " (see: vellumark parses " + quoted + ")";
        } else if (owner != projectId) {
            choice.Error =
                "parse " + std::to_string(requested) + " belongs to another project than " + quoted;
        } else {
            choice.ParseID = requested;
            const ParseOutcomeRecord outcome = ReadParseOutcome(ctx, requested);
            if (outcome.outcome != ParseOutcome::Complete)
                choice.Warning = "warning: parse " + std::to_string(requested) + " " +
                                 DescribeParseOutcome(outcome) +
                                 "; its documentation may leave out what its extraction missed";
        }
        return choice;
    }
    const std::vector<ParseRow> parses = ListParses(ctx, projectId);
    if (parses.empty()) {
        choice.Error =
            "project " + quoted + " has no parse yet (run: vellumark extract " + quoted + ")";
        return choice;
    }
    const std::map<int, ParseOutcomeRecord> outcomes = ReadParseOutcomes(ctx, projectId);
    std::string skipped;
    for (const ParseRow& row : parses) {
        auto found = outcomes.find(row.ParseID);
        // A parse without a record is judged by a default-constructed ParseOutcomeRecord.
        const ParseOutcomeRecord outcome =
            found == outcomes.end() ? ParseOutcomeRecord{} : found->second;
        if (outcome.outcome == ParseOutcome::Complete) {
            choice.ParseID = row.ParseID;
            choice.Notice = "documenting parse " + std::to_string(row.ParseID) + " of " +
                            FormatParseEntry(row) + ", the newest complete one";
            // Newer parses that were passed over are listed, for example "skipped newer parse 9
            // (...), parse 8 (...)".
            if (!skipped.empty()) choice.Notice += "; skipped newer " + skipped;
            return choice;
        }
        skipped += std::string(skipped.empty() ? "" : ", ") + "parse " +
                   std::to_string(row.ParseID) + " (" + DescribeParseOutcome(outcome) + ")";
    }
    // Reached only when no parse is complete; the error lists each parse tried with its outcome.
    choice.Error = "project " + quoted + " has no complete parse (" + skipped +
                   "); extract again, or name one with --parse";
    return choice;
}

ParsePair ChooseParses(AppContext& ctx, int projectId, int from, int to) {
    ParsePair pair;
    // 0 means "choose for me"; each named id must exist and belong to the project, and the first
    // problem found is returned.
    for (int id : {from, to}) {
        if (id == 0) continue;
        pair.Error = ParseOwnerProblem(ctx, projectId, id);
        if (!pair.Error.empty()) return pair;
    }
    const std::vector<ParseRow> parses = ListParses(ctx, projectId);  // newest first
    const std::map<int, ParseOutcomeRecord> outcomes = ReadParseOutcomes(ctx, projectId);
    // An unnamed to becomes the newest complete parse. A named to is kept even if it is
    // incomplete.
    if (to == 0) {
        for (const ParseRow& row : parses)
            if (IsComplete(outcomes, row.ParseID)) {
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
            if (row.ParseID < to && IsComplete(outcomes, row.ParseID)) {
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

}  // namespace vellumark
