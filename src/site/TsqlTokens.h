#pragma once
// The modern site's T-SQL tokenizer: splits source text into comments, strings, quoted
// identifiers, numbers, variables, keywords, data types, function names and the rest, so the
// site can colour it without ever colouring a word inside a string or a comment.

#include <string>
#include <string_view>
#include <vector>

namespace vellumark::site {

enum class TsqlTokenKind {
    Space,       // white space, line ends included
    Comment,     // -- to the end of the line, or /* ... */ (nested, as SQL Server reads them)
    String,      // '...' or N'...' with '' inside; unterminated runs to the end
    Identifier,  // [...] with ]] inside, "..." with "" inside
    Number,      // 12, 1.5, .5e-3, 0x1F, $12.50
    Variable,    // @name, @@ROWCOUNT
    Keyword,
    DataType,
    Function,  // a built-in function's name followed by "("
    Word,      // any other name (tables, columns, temporary tables)
    Other,     // operators and punctuation
};

struct TsqlToken {
    TsqlTokenKind Kind;
    std::string_view Text;  // a view of the text given to TokenizeTsql
};

// The tokens of `source`, in order; their texts put together give `source` back exactly.
std::vector<TsqlToken> TokenizeTsql(std::string_view source);

// The source as HTML for a <pre>: everything escaped, and with `colour` comments, strings,
// keywords, types, functions, numbers and variables in <span class="..."> (cm, st, kw, ty, fn,
// nu, va). A span never crosses a line end, so every line stands on its own.
std::string TsqlHtml(std::string_view source, bool colour);

}  // namespace vellumark::site
