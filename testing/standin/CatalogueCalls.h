#pragma once
// The system procedures the stand-in answers, each with SQL Server's parameter list, result
// columns (names, order, TDS types), row order and errors: sp_tables, sp_columns, sp_pkeys,
// sp_fkeys, sp_helpindex, sp_helptrigger, sp_helptext, sp_stored_procedures, sp_sproc_columns,
// sp_depends, the full-text procedures, and msdb's sp_enum_dtspackages, sp_help_job,
// sp_help_jobstep, sp_help_jobschedule.

#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "ResultModel.h"
#include "Statement.h"

namespace vellumark::standin {

struct CallContext {
    const Server& server;
    const Database& db;  // the database the procedure runs in
    const Login& login;
};

// Arguments bound to a procedure's parameter list.
struct BoundArgs {
    std::vector<std::optional<std::string>> values;  // NULL and "not given" are both nullopt
    std::vector<bool> supplied;
    const std::optional<std::string>& operator[](std::size_t i) const { return values[i]; }
};

// True when name is one of the procedures above (lower-case, without db/owner prefix).
bool IsSystemProcedure(const std::string& lowerName);
bool IsMsdbProcedure(const std::string& lowerName);

// Binds the arguments and runs the procedure. Binding errors (unknown parameter, too many
// arguments, missing required parameter) come back as SQL Server's messages.
CallOutput RunSystemProcedure(const CallContext& ctx, const std::string& lowerName,
                              const std::vector<ExecArg>& args);

// One-part and two-part name resolution as SQL Server does it for an sp_ argument:
// '[owner].[name]' exactly; 'name' in the login's default schema, then dbo.
int ResolveObject(const CallContext& ctx, const std::vector<std::string>& parts);

// The rows of sp_helptext for a source text (CR LF line ends kept, 255-character pieces).
std::vector<std::string> SplitHelpText(const std::string& source);

}  // namespace vellumark::standin
