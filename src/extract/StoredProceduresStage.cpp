// Stage 6: stored procedures and functions with their source text, function flag, description
// and parameters.
#include <algorithm>

#include "core/JobStop.h"
#include "core/Progress.h"
#include "core/Text.h"
#include "datastore/Sql.h"
#include "extract/CatalogueRules.h"
#include "extract/ExtractionStages.h"
#include "extract/ServerStatements.h"

namespace vellumark {

namespace {

// The level-1 word comes from isFunction, the same test ReadAheadProcedures makes, so each
// parameter's description statement is byte-equal to the one that may have been sent ahead.
void ExtractParameters(ExtractionSession& s, int procedureID, const std::string& name,
                       const std::string& owner, bool isFunction) {
    const std::string level1 = isFunction ? "function" : "procedure";
    s.Log(2, "Extracting stored procedure columns from database '" + s.DB + "' stored procedure '" +
                 name + "'");
    ServerRows parameters = s.Run(ServerStatements::ProcedureColumns(s.DB, owner, name), 2);
    for (std::size_t i = 0; i < parameters.Count(); ++i) {
        // sp_sproc_columns reads its arguments as patterns and can answer with rows of other
        // procedures; those are skipped here, with the row's name put through CutGroupNumber in
        // the same way as the list names.
        if (!RowIsOfObject(parameters.Text(i, "PROCEDURE_OWNER"),
                           CutGroupNumber(parameters.Text(i, "PROCEDURE_NAME")), owner, name))
            continue;
        const std::string parameter = parameters.Text(i, "COLUMN_NAME");
        const std::string typeName = parameters.Text(i, "TYPE_NAME");
        s.Log(3, "Found stored procedure column '" + parameter + "'");
        const std::string kind = ParameterKindText(parameters.Text(i, "COLUMN_TYPE"));

        std::string description;
        // When descriptions are not wanted, the empty string is stored.
        if (s.DescriptionsWanted())
            description = s.LookupDescription(
                ServerStatements::PartDescription(owner, level1, name, "parameter", parameter),
                [&](const std::string& value) {
                    return "Found MS_Description extended property stored procedure column "
                           "description '" +
                           value + "' for stored procedure column '" + parameter +
                           "' of stored procedure '" + name + "'";
                });

        const long long length = ColumnLength(typeName, parameters.Text(i, "LENGTH"));
        // The new row's identity is not kept, and parameters are not added to s.rows.
        s.Store().ExecuteSQLReturnIdentity(
            Sql("INSERT INTO t_StoredProcedureColumns (fk_StoredProcedureID, "
                "StoredProcedureColumnName, StoredProcedureColumnTypeName, "
                "StoredProcedureColumnColumnType, StoredProcedureColumnLength, "
                "StoredProcedureColumnDescription) VALUES (") +
            Num(procedureID) + ", " + Str(parameter) + ", " + Str(typeName) + ", " + Str(kind) +
            ", " + Num(length) + ", " + Str(description) + ")");
    }
}

// The order is text, description, the procedure row, the in-memory index, progress, then
// parameters, because the parameter rows need procedureID.
void ExtractProcedure(ExtractionSession& s, const std::string& name, const std::string& owner) {
    s.Log(2, "Retrieving text of stored procedure '" + name + "'");
    ServerRows lines = s.Run(ServerStatements::Text(s.DB, owner, name), 2);
    std::string text;
    FunctionTextDetector detector;
    for (std::size_t l = 0; l < lines.Count(); ++l) {
        const std::string line = lines.Text(l, "Text");
        // The lines are joined as returned, with nothing added between them.
        text += line;
        // Lines go to the detector only until it first reports a function, so the log line appears
        // at most once.
        if (!detector.IsFunction() && detector.Append(line)) {
            s.Log(2, "Stored procedure '" + name + "' has been identified as a Function");
            s.LogEmptyLine();
        }
    }
    const bool isFunction = detector.IsFunction();

    std::string description;
    // The description statement uses the same "function" or "procedure" word as the read-ahead, so
    // that its answer is found waiting.
    if (s.DescriptionsWanted())
        description = s.LookupDescription(
            ServerStatements::ObjectDescription(owner, isFunction ? "function" : "procedure", name),
            "stored procedure", name);

    s.Item(s.DB + ".." + name);
    const int procedureID = s.Store().ExecuteSQLReturnIdentity(
        Sql("INSERT INTO t_StoredProcedures (fk_ParseID, fk_DatabaseID, StoredProcedureName, "
            "StoredProcedureOwner, StoredProcedureIsFunction, StoredProcedureText, "
            "StoredProcedureDescription) VALUES (") +
        Num(s.ParseID) + ", " + Num(s.DatabaseID) + ", " + Str(name) + ", " + Str(owner) + ", " +
        Bool(isFunction, BoolForm::YesNo) + ", " + Str(text) + ", " + Str(description) + ")");
    // An identity of 0 or less from a failed insert is not indexed; the parameters are still
    // written under it.
    s.rows.AddProcedure(procedureID, name);
    // Progress moves on once per procedure, before its parameters are read.
    AdvanceProgress(s.ctx, 1);

    ExtractParameters(s, procedureID, name, owner, isFunction);
    s.LogEmptyLine();
}

// Sends ahead what the procedures of rows [from, to) of the list need: their text and
// parameters, then (when descriptions are wanted) the description of each procedure or
// function and of each of its parameters.
void ReadAheadProcedures(ExtractionSession& s, const ServerRows& list, std::size_t from,
                         std::size_t to) {
    // Only procedures that pass the main loop's IsDocumentedProcedure filter get statements, so
    // none are sent for rows the stage skips.
    std::vector<std::pair<std::string, std::string>> procedures;  // name, owner
    std::vector<std::string> first;
    for (std::size_t i = from; i < to; ++i) {
        const std::string name = CutGroupNumber(list.Text(i, "PROCEDURE_NAME"));
        const std::string owner = list.Text(i, "PROCEDURE_OWNER");
        if (!IsDocumentedProcedure(name, owner)) continue;
        // The descriptions depend on these answers (the text picks the level-1 word, the rows give
        // the parameter names), so they wait for a second round.
        first.push_back(ServerStatements::Text(s.DB, owner, name));
        first.push_back(ServerStatements::ProcedureColumns(s.DB, owner, name));
        procedures.emplace_back(name, owner);
    }
    s.ReadAhead(first);
    // Without descriptions, the first round is the only one.
    if (!s.DescriptionsWanted()) return;

    std::vector<std::string> then;
    for (const auto& [name, owner] : procedures) {
        // With no waiting answer (the text was not sent ahead or was not read back), this
        // procedure's descriptions run on their own when the stage gets to them.
        auto lines = s.RowsAhead(ServerStatements::Text(s.DB, owner, name));
        if (!lines) continue;
        FunctionTextDetector detector;
        // This loop stops at the first detection as ExtractProcedure's does, so both pick the same
        // level-1 word.
        for (std::size_t l = 0; l < lines->Count() && !detector.IsFunction(); ++l)
            detector.Append(lines->Text(l, "Text"));
        const std::string level1 = detector.IsFunction() ? "function" : "procedure";
        then.push_back(ServerStatements::ObjectDescription(owner, level1, name));
        if (auto parameters = s.RowsAhead(ServerStatements::ProcedureColumns(s.DB, owner, name))) {
            for (std::size_t i = 0; i < parameters->Count(); ++i) {
                // This uses the same row filter as ExtractParameters, so exactly the parameters
                // the stage will ask about are sent.
                if (!RowIsOfObject(parameters->Text(i, "PROCEDURE_OWNER"),
                                   CutGroupNumber(parameters->Text(i, "PROCEDURE_NAME")), owner,
                                   name))
                    continue;
                then.push_back(ServerStatements::PartDescription(
                    owner, level1, name, "parameter", parameters->Text(i, "COLUMN_NAME")));
            }
        }
    }
    s.ReadAhead(then);
}

}  // namespace

void ExtractStoredProcedures(ExtractionSession& s) {
    // Count mode only counts the procedures; it reads nothing ahead and writes no rows.
    if (s.CountOnly) {
        s.Status("Counting stored procedures and functions in database " + s.DB);
        s.Log(1, "Counting stored procedures and functions in database '" + s.DB + "'");
    } else {
        s.Status("Extracting stored procedures and functions from database " + s.DB);
        s.Log(1, "Extracting stored procedures and functions from database '" + s.DB + "'");
    }
    ServerRows list = s.Run(ServerStatements::StoredProcedures(s.DB), 2);
    // ahead is 0 in count mode or when batching is off, which turns read-ahead off for the whole
    // loop.
    const std::size_t ahead = s.CountOnly ? 0 : s.ObjectsAhead();
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (JobStopRequested()) break;  // between objects: the ones written are whole
        // With ahead 200 and 450 rows, read-ahead happens at i = 0 for rows 0 to 199, at 200 for
        // 200 to 399, and at 400 for 400 to 449, clipped by min; answers left over from the
        // previous block are dropped first.
        if (ahead > 0 && i % ahead == 0) {
            s.ForgetReadAhead();
            ReadAheadProcedures(s, list, i, std::min(list.Count(), i + ahead));
        }
        const std::string name = CutGroupNumber(list.Text(i, "PROCEDURE_NAME"));
        const std::string owner = list.Text(i, "PROCEDURE_OWNER");
        // This log line is written whatever the filter below decides.
        if (IsDiagramSupportProcedure(name) && !s.CountOnly) {
            s.Log(2, "Ignoring system stored procedure '" + name + "'");
            s.LogEmptyLine();
        }
        if (!IsDocumentedProcedure(name, owner)) continue;
        if (s.CountOnly)
            ++s.S;
        else
            ExtractProcedure(s, name, owner);
    }
    // In extract mode S is not changed in this function; when dependencies are documented, the
    // count is added a second time.
    s.ctx.JobObjectCount += s.S;
    if (s.Options().DocumentDependencies) s.ctx.JobObjectCount += s.S;
}

}  // namespace vellumark
