#pragma once
// sp_addextendedproperty, sp_updateextendedproperty and sp_dropextendedproperty as SQL Server
// runs them: the property is added to (changed in, dropped from) the catalogue held in memory,
// so every later session and fn_listextendedproperty sees it; the catalogue file is not
// written. Their errors are SQL Server's (15233 exists, 15217 does not exist, 15135 no such
// object).

#include <mutex>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "ResultModel.h"
#include "Statement.h"

namespace vellumark::standin {

// True for the three procedure names (lower case).
bool IsExtendedPropertyProcedure(const std::string& lowerName);

// Runs one of them in `db` of `server`.
CallOutput RunExtendedPropertyProcedure(const Server& server, Database& db,
                                        const std::string& lowerName,
                                        const std::vector<ExecArg>& args);

// Held while properties are read or written: sessions run on threads of their own.
std::mutex& ExtendedPropertyLock();

}  // namespace vellumark::standin
