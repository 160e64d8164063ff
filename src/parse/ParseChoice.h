#pragma once
// Which stored parse a job takes: the newest complete one, a named one (with its outcome), or
// the pair a comparison takes. Every front end and output asks here, so they agree.

#include <string>

#include "core/AppContext.h"

namespace vellumark {

// How a parse's extraction ended: "" when it completed, else its outcome in words ("ended with
// 2 errors", "interrupted", "not finished").
std::string ParseOutcomeText(AppContext& ctx, int parseId);

// The newest complete parse of a project; 0 when there is none.
int NewestCompleteParse(AppContext& ctx, int projectId);

// The parse a job on one parse takes.
struct ParseChoice {
    int ParseID = 0;      // 0 when none could be taken; Error then says why
    std::string Notice;   // which parse was taken and which newer ones were skipped
    std::string Warning;  // a named parse whose extraction did not complete
    std::string Error;
};

// `requested` 0: the newest complete parse of the project (a parse left incomplete by a failure
// must not replace documentation made from a good one); otherwise that parse, which must exist
// and belong to the project, with a warning when it is not complete. `projectName` is the name
// as the user gave it, for the texts.
ParseChoice ChooseParse(AppContext& ctx, int projectId, const std::string& projectName,
                        int requested);

struct ParsePair {
    int From = 0, To = 0;
    std::string Error;  // set when no pair could be chosen; From and To are then 0
};

// The parses to compare for a project. `to` 0: the newest complete parse; `from` 0: the newest
// complete parse older than `to`. A parse given by id is taken whatever its outcome, but must
// exist and belong to the project.
ParsePair ChooseParses(AppContext& ctx, int projectId, int from, int to);

}  // namespace vellumark
