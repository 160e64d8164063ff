#pragma once
// Which two parses of a project a comparison takes, and the comparison of two stored parses.

#include <string>

#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"
#include "docbuilder/changes/ChangeSet.h"

namespace vellumark::changes {

// How a parse's extraction ended: "" when it completed, else its outcome in words ("ended with
// 2 errors", "interrupted", "not finished").
std::string ParseOutcomeText(AppContext& ctx, int parseId);

// The newest complete parse of a project; 0 when there is none.
int NewestCompleteParse(AppContext& ctx, int projectId);

struct ParsePair {
    int From = 0, To = 0;
    std::string Error;  // set when no pair could be chosen; From and To are then 0
};

// The parses to compare for a project. `to` 0: the newest complete parse; `from` 0: the newest
// complete parse older than `to`. A parse given by id is taken whatever its outcome, but must
// exist and belong to the project.
ParsePair ChooseParses(AppContext& ctx, int projectId, int from, int to);

// Loads both parses from the context's DataStore and compares them; the sides carry their
// outcomes. Throws std::runtime_error when a parse cannot be read.
ChangeSet CompareStoredParses(AppContext& ctx, int from, int to);
// The same through a DataStore already open.
ChangeSet CompareStoredParses(AppContext& ctx, DataStoreClass& store, int from, int to);

// Compares two parses of the context's current project (the earlier id first, whichever order
// they come in) and writes the HTML report to "<reports folder>/<project> changes/Changes
// <from> to <to>.htm". The file's path, or "" with `error` set.
std::string WriteChangesPage(AppContext& ctx, int parseA, int parseB, std::string* error);

}  // namespace vellumark::changes
