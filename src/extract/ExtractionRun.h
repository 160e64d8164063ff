#pragma once
// The Extract Data job: a new parse of the current project, a counting pass over its databases
// that sizes the progress bar, then the extracting pass; server-level content once per server
// and pass. Shared by the main window and the command line.

#include "core/AppContext.h"

namespace vellumark {

class DataExtractClass;

// Runs the job for ctx.CurrentProject and returns the new parse id (also in CurrentParseID);
// 0 when no parse could be created, in which case nothing is extracted. The caller refreshes
// its parse list and selects the new parse.
int RunExtraction(AppContext& ctx);
// The same with an extraction object of the caller's (its switches and trace).
int RunExtraction(AppContext& ctx, DataExtractClass& extract);

}  // namespace vellumark
