#pragma once
// The comparison of two stored parses (which two: parse/ParseChoice.h), and its page.

#include <string>

#include "changes/ChangeSet.h"
#include "core/AppContext.h"
#include "datastore/DataStoreClass.h"

namespace vellumark::changes {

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
