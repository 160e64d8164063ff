/*
 * Recursive-descent parser that turns Lex tokens into a ParsedBatch, pairing each statement with
 * its trimmed source text. Parser keeps the tokens and a cursor i_. Peek never reads past the End
 * token and Take never moves past it, so lookahead near the end is always in range. It handles
 * EXEC (and a bare procedure name as the first statement), USE, SELECT with FROM, joins, WHERE and
 * ORDER BY, and a set of statements reduced to no-ops. ParseBatch catches every SqlSyntaxError
 * from the lexer or the parser and returns it in the batch's error field.
 */
#include "Statement.h"

#include "Bytes.h"

namespace vellumark::standin {

namespace {

class Parser {
  public:
    // toks must end with an End token, as Lex guarantees; Peek falls back to t_.back() for
    // lookahead past the end.
    Parser(std::string_view sql, std::vector<Token> toks) : sql_(sql), t_(std::move(toks)) {}

    // Each statement's text runs from its first token's pos to the next token's pos, with the end
    // trimmed: "USE a; SELECT 1" gives "USE a" and "SELECT 1".
    ParsedBatch Run() {
        ParsedBatch batch;
        // Only the batch's first statement may be a bare procedure name without EXEC.
        bool first = true;
        while (Peek().kind != TokKind::End) {
            if (IsPunct(Peek(), ";")) {
                ++i_;
                continue;
            }
            std::size_t startTok = i_;
            Statement s = ParseStatement(first);
            std::size_t startPos = t_[startTok].pos;
            std::size_t endPos = Peek().pos;
            batch.statements.push_back(
                ParsedStatement{std::move(s), Trimmed(sql_.substr(startPos, endPos - startPos))});
            first = false;
        }
        return batch;
    }

  private:
    // Only trailing blanks and semicolons are trimmed; the start is always a token's pos, so it
    // needs no trimming.
    static std::string Trimmed(std::string_view s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' ||
                              s.back() == '\t' || s.back() == ';'))
            s.remove_suffix(1);
        return std::string(s);
    }

    const Token& Peek(std::size_t k = 0) const {
        std::size_t j = i_ + k;
        return j < t_.size() ? t_[j] : t_.back();
    }
    const Token& Take() {
        const Token& t = Peek();
        if (i_ < t_.size() - 1) ++i_;
        return t;
    }
    // The error quotes the token as written, but a string literal's decoded text, and nothing at
    // the end of the batch.
    [[noreturn]] void Fail(const Token& t) const {
        std::string near = t.kind == TokKind::End ? std::string() : t.raw;
        if (t.kind == TokKind::String) near = t.text;
        throw SqlSyntaxError{102, 15, "Incorrect syntax near '" + near + "'."};
    }
    void Expect(std::string_view punct) {
        if (!IsPunct(Peek(), punct)) Fail(Peek());
        Take();
    }
    bool AcceptKeyword(std::string_view kw) {
        if (IsKeyword(Peek(), kw)) {
            Take();
            return true;
        }
        return false;
    }

    // Words that ParsePrimary refuses as column names, so "SELECT FROM t" fails near 'FROM'.
    static bool IsReserved(const Token& t) {
        static const char* kws[] = {"FROM",   "WHERE", "SELECT", "ORDER",   "GROUP", "JOIN",
                                    "ON",     "AND",   "OR",     "NOT",     "AS",    "BY",
                                    "HAVING", "UNION", "INTO",   "LEFT",    "INNER", "IN",
                                    "LIKE",   "IS",    "EXEC",   "EXECUTE", "USE",   "SET"};
        for (const char* k : kws)
            if (IsKeyword(t, k)) return true;
        return false;
    }

    // A statement may end without ';' where one of these words begins the next.
    static bool StartsStatement(const Token& t) {
        static const char* kws[] = {"EXEC",   "EXECUTE",  "USE", "SELECT",  "SET",   "BEGIN",
                                    "COMMIT", "ROLLBACK", "IF",  "DECLARE", "PRINT", "SAVE"};
        for (const char* k : kws)
            if (IsKeyword(t, k)) return true;
        return false;
    }

    // At least one token is always consumed. Skipping stops before a statement keyword other than
    // SET, so "IF 1=1 SELECT 1" gives a no-op and then a SELECT, while "SET a ON SET b ON" is one
    // no-op.
    void SkipToStatementEnd() {
        while (Peek().kind != TokKind::End && !IsPunct(Peek(), ";")) {
            Take();
            if (StartsStatement(Peek()) && !IsKeyword(Peek(), "SET")) break;
        }
    }

    Statement ParseStatement(bool first) {
        const Token& t = Peek();
        if (IsKeyword(t, "EXEC") || IsKeyword(t, "EXECUTE")) {
            Take();
            return ParseExec();
        }
        if (IsKeyword(t, "USE")) {
            Take();
            if (!IsName(Peek())) Fail(Peek());
            return UseStatement{Take().text};
        }
        if (IsKeyword(t, "SELECT")) {
            Take();
            return ParseSelect();
        }
        if (IsKeyword(t, "SET") || IsKeyword(t, "DECLARE") || IsKeyword(t, "PRINT") ||
            IsKeyword(t, "IF")) {
            Take();
            SkipToStatementEnd();
            return NoopStatement{};
        }
        // BEGIN needs TRAN, TRANSACTION or WORK after it; COMMIT, ROLLBACK and SAVE may stand
        // alone. An optional transaction name is taken unless it starts a statement, so "COMMIT
        // TRAN SELECT 1" keeps the SELECT.
        if (IsKeyword(t, "BEGIN") || IsKeyword(t, "COMMIT") || IsKeyword(t, "ROLLBACK") ||
            IsKeyword(t, "SAVE")) {
            Take();
            if (IsKeyword(Peek(), "TRAN") || IsKeyword(Peek(), "TRANSACTION") ||
                IsKeyword(Peek(), "WORK")) {
                Take();
                if (IsName(Peek()) && !StartsStatement(Peek())) Take();
            } else if (IsKeyword(t, "BEGIN")) {
                Fail(Peek());
            }
            return NoopStatement{};
        }
        if (first && IsName(t)) return ParseExec();
        Fail(t);
    }

    // A missing part between dots is stored as "": "db..p" gives {"db", "", "p"}, and ".x" gives
    // {"", "x"}. The last part may not be empty, and there may be at most four parts.
    std::vector<std::string> ParseDottedName() {
        std::vector<std::string> parts;
        if (!IsName(Peek()) && !IsPunct(Peek(), ".")) Fail(Peek());
        for (;;) {
            if (IsName(Peek())) {
                parts.push_back(Take().text);
            } else {
                parts.push_back("");
            }
            if (IsPunct(Peek(), ".")) {
                Take();
                continue;
            }
            break;
        }
        if (parts.back().empty() || parts.size() > 4) Fail(Peek());
        return parts;
    }

    Statement ParseExec() {
        ExecStatement e;
        // EXEC @rc = proc ...
        if (Peek().kind == TokKind::Variable && IsPunct(Peek(1), "=")) {
            Take();
            Take();
        }
        e.nameParts = ParseDottedName();
        // displayName joins the parts with dots, so an empty part shows as ".." again.
        for (std::size_t k = 0; k < e.nameParts.size(); ++k) {
            if (k) e.displayName += ".";
            e.displayName += e.nameParts[k];
        }
        if (Peek().kind == TokKind::End || IsPunct(Peek(), ";") || StartsStatement(Peek()))
            return e;
        for (;;) {
            ExecArg a;
            // "@name = value" gives a named argument; otherwise a.name stays empty.
            if (Peek().kind == TokKind::Variable && IsPunct(Peek(1), "=")) {
                a.name = Take().text;
                Take();
            }
            // Every accepted token kind is handled below, and anything else fails; a missing value
            // after '=' reaches the End token and fails near ''.
            const Token& v = Take();
            if (v.kind == TokKind::String) {
                a.kind = ExecArg::Kind::Text;
                a.text = v.text;
            } else if (v.kind == TokKind::Number) {
                a.kind = ExecArg::Kind::Number;
                a.text = v.text;
            } else if (IsPunct(v, "-") && Peek().kind == TokKind::Number) {
                a.kind = ExecArg::Kind::Number;
                a.text = "-" + Take().text;
            } else if (IsKeyword(v, "NULL")) {
                a.kind = ExecArg::Kind::Null;
            } else if (IsKeyword(v, "DEFAULT")) {
                a.kind = ExecArg::Kind::Default;
            } else if (IsName(v)) {
                a.kind = ExecArg::Kind::Text;  // a bare word is taken as a string
                a.text = v.text;
            } else if (v.kind == TokKind::Variable) {
                a.kind = ExecArg::Kind::Null;  // no variables in the stand-in
            } else {
                Fail(v);
            }
            if (IsKeyword(Peek(), "OUTPUT") || IsKeyword(Peek(), "OUT")) {
                Take();
                a.output = true;
            }
            e.args.push_back(std::move(a));
            if (IsPunct(Peek(), ",")) {
                Take();
                continue;
            }
            break;
        }
        return e;
    }

    // ----- SELECT -----

    Statement ParseSelect() {
        SelectStatement s;
        // DISTINCT sets the flag; ALL is accepted and has no effect.
        if (AcceptKeyword("DISTINCT"))
            s.distinct = true;
        else
            AcceptKeyword("ALL");
        for (;;) {
            s.items.push_back(ParseSelectItem());
            if (IsPunct(Peek(), ",")) {
                Take();
                continue;
            }
            break;
        }
        if (AcceptKeyword("FROM")) {
            s.from = ParseTableSource();
            for (;;) {
                JoinClause j;
                // Only LEFT [OUTER] JOIN, INNER JOIN and plain JOIN are joins; every join needs an
                // ON condition.
                if (IsKeyword(Peek(), "LEFT")) {
                    Take();
                    AcceptKeyword("OUTER");
                    j.leftOuter = true;
                    if (!AcceptKeyword("JOIN")) Fail(Peek());
                } else if (IsKeyword(Peek(), "INNER")) {
                    Take();
                    if (!AcceptKeyword("JOIN")) Fail(Peek());
                } else if (IsKeyword(Peek(), "JOIN")) {
                    Take();
                } else {
                    break;
                }
                j.source = ParseTableSource();
                if (!AcceptKeyword("ON")) Fail(Peek());
                j.on = ParseOr();
                s.joins.push_back(std::move(j));
            }
        }
        if (AcceptKeyword("WHERE")) s.where = ParseOr();
        if (IsKeyword(Peek(), "ORDER")) {
            Take();
            if (!AcceptKeyword("BY")) Fail(Peek());
            for (;;) {
                // ORDER BY items go through ParseAdditive, so they are primary expressions only,
                // not comparisons.
                ExprPtr e = ParseAdditive();
                bool desc = false;
                if (AcceptKeyword("DESC"))
                    desc = true;
                else
                    AcceptKeyword("ASC");
                s.orderBy.emplace_back(e, desc);
                if (IsPunct(Peek(), ",")) {
                    Take();
                    continue;
                }
                break;
            }
        }
        // Anything left over fails: "SELECT a FROM t GROUP BY a" fails near 'GROUP'.
        if (!(Peek().kind == TokKind::End || IsPunct(Peek(), ";") || StartsStatement(Peek())))
            Fail(Peek());
        return s;
    }

    SelectItem ParseSelectItem() {
        SelectItem item;
        if (IsPunct(Peek(), "*")) {
            Take();
            item.star = true;
            return item;
        }
        // qualifier.* : names separated by dots ending in '*'
        {
            // This is a trial parse of "q.*" or "db.t.*". If no '*' follows a dot, i_ is restored,
            // so "t.x" is parsed again as an expression.
            std::size_t save = i_;
            std::vector<std::string> parts;
            bool ok = false;
            while (IsName(Peek()) || IsPunct(Peek(), ".")) {
                if (IsName(Peek()))
                    parts.push_back(Take().text);
                else
                    parts.push_back("");
                if (!IsPunct(Peek(), ".")) break;
                Take();
                if (IsPunct(Peek(), "*")) {
                    Take();
                    ok = true;
                    break;
                }
            }
            if (ok) {
                item.star = true;
                item.starQualifier = parts;
                return item;
            }
            i_ = save;
        }
        std::size_t startPos = Peek().pos;
        item.expr = ParseOr();
        // The expression keeps its own source text, taken up to the next token.
        item.expr->text = Trimmed(sql_.substr(startPos, Peek().pos - startPos));
        // After AS the alias may also be a string literal; without AS, a following name is taken
        // as the alias unless it is FROM, WHERE, ORDER or a statement keyword, so "SELECT a b"
        // aliases a as b.
        if (AcceptKeyword("AS")) {
            if (!IsName(Peek()) && Peek().kind != TokKind::String) Fail(Peek());
            item.alias = Take().text;
        } else if (IsName(Peek()) && !IsKeyword(Peek(), "FROM") && !StartsStatement(Peek()) &&
                   !IsKeyword(Peek(), "WHERE") && !IsKeyword(Peek(), "ORDER")) {
            item.alias = Take().text;
        }
        return item;
    }

    TableSource ParseTableSource() {
        TableSource src;
        std::size_t startPos = Peek().pos;
        // A leading "::" is only recorded as a flag before the dotted name.
        if (IsPunct(Peek(), "::")) {
            Take();
            src.colonColon = true;
        }
        src.nameParts = ParseDottedName();
        if (IsPunct(Peek(), "(")) {
            Take();
            src.isFunction = true;
            if (!IsPunct(Peek(), ")")) {
                for (;;) {
                    // DEFAULT as a function argument becomes a Literal marked isDefault.
                    if (IsKeyword(Peek(), "DEFAULT")) {
                        Take();
                        auto e = std::make_shared<Expr>();
                        e->kind = Expr::Kind::Literal;
                        e->isDefault = true;
                        src.args.push_back(e);
                    } else {
                        src.args.push_back(ParseAdditive());
                    }
                    if (IsPunct(Peek(), ",")) {
                        Take();
                        continue;
                    }
                    break;
                }
            }
            Expect(")");
        }
        // displayName is the source text including any arguments, before the alias.
        src.displayName = Trimmed(sql_.substr(startPos, Peek().pos - startPos));
        if (AcceptKeyword("AS")) {
            if (!IsName(Peek())) Fail(Peek());
            src.alias = Take().text;
        } else if (IsName(Peek()) && !IsKeyword(Peek(), "WHERE") && !IsKeyword(Peek(), "LEFT") &&
                   !IsKeyword(Peek(), "INNER") && !IsKeyword(Peek(), "JOIN") &&
                   !IsKeyword(Peek(), "ON") && !IsKeyword(Peek(), "ORDER") &&
                   !StartsStatement(Peek())) {
            src.alias = Take().text;
        }
        return src;
    }

    ExprPtr Make(Expr::Kind k) {
        auto e = std::make_shared<Expr>();
        e->kind = k;
        return e;
    }

    // Precedence rises from OR to AND to NOT to predicates, building left-nested binary nodes: "a
    // OR b AND c" gives Or(a, And(b, c)).
    ExprPtr ParseOr() {
        ExprPtr left = ParseAnd();
        while (AcceptKeyword("OR")) {
            ExprPtr e = Make(Expr::Kind::Or);
            e->args = {left, ParseAnd()};
            left = e;
        }
        return left;
    }
    ExprPtr ParseAnd() {
        ExprPtr left = ParseNot();
        while (AcceptKeyword("AND")) {
            ExprPtr e = Make(Expr::Kind::And);
            e->args = {left, ParseNot()};
            left = e;
        }
        return left;
    }
    ExprPtr ParseNot() {
        if (AcceptKeyword("NOT")) {
            ExprPtr e = Make(Expr::Kind::Not);
            // NOT recurses, so "NOT NOT x" nests two Not nodes.
            e->args = {ParseNot()};
            return e;
        }
        return ParsePredicate();
    }
    ExprPtr ParsePredicate() {
        ExprPtr left = ParseAdditive();
        const Token& t = Peek();
        // Only these comparison operators are taken; "!<" and "!>" are lexed but left for the end
        // check to reject.
        if (t.kind == TokKind::Punct &&
            (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" || t.text == ">" ||
             t.text == "<=" || t.text == ">=")) {
            ExprPtr e = Make(Expr::Kind::Compare);
            e->op = Take().text;
            e->args = {left, ParseAdditive()};
            return e;
        }
        bool negated = false;
        // NOT is taken here only when LIKE or IN comes next, which needs a second token of
        // lookahead.
        if (IsKeyword(t, "NOT") && (IsKeyword(Peek(1), "LIKE") || IsKeyword(Peek(1), "IN"))) {
            Take();
            negated = true;
        }
        if (AcceptKeyword("LIKE")) {
            ExprPtr e = Make(Expr::Kind::Like);
            e->negated = negated;
            e->args = {left, ParseAdditive()};
            // The ESCAPE expression is parsed and dropped.
            if (AcceptKeyword("ESCAPE")) ParseAdditive();
            return e;
        }
        // The first arg is the tested value, followed by at least one list item.
        if (AcceptKeyword("IN")) {
            ExprPtr e = Make(Expr::Kind::In);
            e->negated = negated;
            e->args.push_back(left);
            Expect("(");
            for (;;) {
                e->args.push_back(ParseAdditive());
                if (IsPunct(Peek(), ",")) {
                    Take();
                    continue;
                }
                break;
            }
            Expect(")");
            return e;
        }
        if (negated) Fail(Peek());
        if (AcceptKeyword("IS")) {
            ExprPtr e = Make(Expr::Kind::IsNull);
            // IS NULL or IS NOT NULL, with NULL required.
            e->negated = AcceptKeyword("NOT");
            if (!AcceptKeyword("NULL")) Fail(Peek());
            e->args = {left};
            return e;
        }
        return left;
    }
    ExprPtr ParseAdditive() {
        // Only unary minus on numbers is supported; binary arithmetic is not needed.
        return ParsePrimary();
    }
    ExprPtr ParsePrimary() {
        const Token& t = Peek();
        if (t.kind == TokKind::String) {
            ExprPtr e = Make(Expr::Kind::Literal);
            e->literal = Take().text;
            return e;
        }
        // A '-' counts as a sign only right before a number.
        if (t.kind == TokKind::Number || (IsPunct(t, "-") && Peek(1).kind == TokKind::Number)) {
            bool neg = IsPunct(t, "-");
            if (neg) Take();
            std::string num = Take().text;
            ExprPtr e = Make(Expr::Kind::Literal);
            try {
                // stoll throws for text without leading digits, such as ".5", or for values out of
                // range; those keep the text with the sign added as a string literal.
                long long v = std::stoll(num);
                e->literal = static_cast<std::int64_t>(neg ? -v : v);
            } catch (...) {
                e->literal = (neg ? "-" : "") + num;
            }
            return e;
        }
        if (IsKeyword(t, "NULL")) {
            Take();
            return Make(Expr::Kind::Literal);  // Null literal
        }
        if (t.kind == TokKind::SystemVariable) {
            ExprPtr e = Make(Expr::Kind::SystemVariable);
            e->parts = {Take().text};
            return e;
        }
        // Parentheses hold a full boolean expression, parsed from ParseOr.
        if (IsPunct(t, "(")) {
            Take();
            ExprPtr e = ParseOr();
            Expect(")");
            return e;
        }
        if (t.kind == TokKind::Word && IsReserved(t)) Fail(t);
        // A dotted name followed by '(' is a function call whose arguments are primaries only;
        // otherwise it is a column reference.
        if (IsName(t) || IsPunct(t, ".")) {
            std::vector<std::string> parts = ParseDottedName();
            if (IsPunct(Peek(), "(")) {
                Take();
                ExprPtr e = Make(Expr::Kind::Function);
                e->parts = parts;
                if (!IsPunct(Peek(), ")")) {
                    for (;;) {
                        e->args.push_back(ParseAdditive());
                        if (IsPunct(Peek(), ",")) {
                            Take();
                            continue;
                        }
                        break;
                    }
                }
                Expect(")");
                return e;
            }
            ExprPtr e = Make(Expr::Kind::Column);
            e->parts = parts;
            return e;
        }
        Fail(t);
    }

    std::string_view sql_;
    std::vector<Token> t_;
    std::size_t i_ = 0;
};

}  // namespace

// On any syntax error a fresh batch is returned, so statements parsed before the error are dropped
// and only the error is kept.
ParsedBatch ParseBatch(std::string_view sql) {
    try {
        Parser p(sql, Lex(sql));
        return p.Run();
    } catch (const SqlSyntaxError& e) {
        ParsedBatch b;
        b.error = e;
        return b;
    }
}

}  // namespace vellumark::standin
