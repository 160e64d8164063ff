#pragma once
// T-SQL tokens as far as the stand-in needs them: names ([bracketed] with "]]" escapes,
// "quoted", plain), 'literals' (N'...' too, "''" escapes), numbers, @variables, @@functions and
// punctuation. Comments and white space are skipped.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::standin {

enum class TokKind { Word, QuotedName, String, Number, Variable, SystemVariable, Punct, End };

struct Token {
    TokKind kind = TokKind::End;
    std::string text;  // decoded: the name without brackets, the literal without quotes
    std::string raw;   // as written
    std::size_t pos = 0;
};

// SQL Server's error for text the lexer cannot read (an unclosed quote or bracket).
struct SqlSyntaxError {
    int number = 102;
    int severity = 15;
    std::string text;
};

// Throws SqlSyntaxError.
std::vector<Token> Lex(std::string_view sql);

// True for a Word token equal to the keyword (case-insensitive).
bool IsKeyword(const Token& t, std::string_view keyword);
bool IsPunct(const Token& t, std::string_view p);
// Word or QuotedName.
inline bool IsName(const Token& t) {
    return t.kind == TokKind::Word || t.kind == TokKind::QuotedName;
}

// Splits a multi-part object name such as "[Sales].[Orders]", "dbo.Orders" or "Orders" into its
// parts as PARSENAME would (brackets and quotes removed, "]]" unescaped). Returns an empty vector
// when the text is not a valid name (unbalanced brackets, more than four parts).
std::vector<std::string> SplitObjectName(std::string_view text);

// SQL LIKE with %, _, [set], [^set] and [a-z], ignoring ASCII letter case.
bool SqlLike(std::string_view value, std::string_view pattern);
// True when the text contains a LIKE wildcard character (% _ [).
bool HasLikeWildcard(std::string_view text);

}  // namespace vellumark::standin
