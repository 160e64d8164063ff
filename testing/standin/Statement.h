#pragma once
// The statement recogniser: turns a batch's text into the statements the stand-in understands
// (EXEC of a procedure, USE, a small SELECT, harmless SET/transaction statements). Tolerant of
// letter case, brackets, quoting, optional EXEC and db..proc / db.owner.proc prefixes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ResultModel.h"
#include "SqlLexer.h"

namespace vellumark::standin {

struct ExecArg {
    enum class Kind { Null, Default, Text, Number };
    std::string name;  // "@name" for a named argument, empty for a positional one
    Kind kind = Kind::Null;
    std::string text;
    bool output = false;
};

struct ExecStatement {
    std::vector<std::string> nameParts;  // e.g. {"Sales", "", "sp_tables"}
    std::string displayName;             // the parts joined with '.', as error texts show them
    std::vector<ExecArg> args;
};

struct UseStatement {
    std::string database;
};

struct Expr;
using ExprPtr = std::shared_ptr<Expr>;

struct Expr {
    enum class Kind {
        Column,
        Literal,
        SystemVariable,
        Function,
        And,
        Or,
        Not,
        Compare,
        Like,
        In,
        IsNull
    };
    Kind kind = Kind::Literal;
    std::vector<std::string> parts;  // Column: the name parts; Function: the name
    Value literal;                   // Literal
    std::string op;                  // Compare: = <> != < > <= >=
    bool negated = false;            // NOT LIKE, NOT IN, IS NOT NULL
    std::vector<ExprPtr> args;       // operands / function arguments / IN list (first = subject)
    bool isDefault = false;          // the DEFAULT keyword as a function argument
    std::string text;                // the source text, for column headings
};

struct SelectItem {
    bool star = false;
    std::vector<std::string> starQualifier;  // parts before ".*"
    ExprPtr expr;
    std::string alias;
};

struct TableSource {
    std::vector<std::string> nameParts;
    bool isFunction = false;
    bool colonColon = false;  // written ::fn_name(...)
    std::vector<ExprPtr> args;
    std::string alias;
    std::string displayName;
};

struct JoinClause {
    TableSource source;
    bool leftOuter = false;
    ExprPtr on;
};

struct SelectStatement {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::optional<TableSource> from;
    std::vector<JoinClause> joins;
    ExprPtr where;
    std::vector<std::pair<ExprPtr, bool>> orderBy;  // expression, descending
};

// SET options, transaction statements, IF/DECLARE/PRINT: answered with DONE.
struct NoopStatement {};

using Statement = std::variant<ExecStatement, UseStatement, SelectStatement, NoopStatement>;

struct ParsedStatement {
    Statement statement;
    std::string text;  // the statement's own source text
};

struct ParsedBatch {
    std::vector<ParsedStatement> statements;
    std::optional<SqlSyntaxError> error;  // a syntax error stops the whole batch
};

ParsedBatch ParseBatch(std::string_view sql);

}  // namespace vellumark::standin
