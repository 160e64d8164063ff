/*
 * Splits T-SQL text into tokens in one left-to-right scan and renders them as HTML. At each
 * position, the first character or two choose the token kind, and the branches are tested in
 * priority order. Every branch takes at least one byte, so the loop always advances, and the
 * tokens cover the input exactly. Keywords, data types and function names come from sorted tables
 * searched by binary search. TsqlHtml maps token kinds to CSS classes and splits coloured spans at
 * line ends.
 */
#include "site/TsqlTokens.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/Text.h"

namespace vellumark::site {

namespace {

// Sorted, upper case; looked up by binary search.
constexpr std::array kKeywords = std::to_array<std::string_view>({
    "ADD",
    "ALL",
    "ALTER",
    "AND",
    "ANY",
    "AS",
    "ASC",
    "AUTHORIZATION",
    "BACKUP",
    "BEGIN",
    "BETWEEN",
    "BREAK",
    "BROWSE",
    "BULK",
    "BY",
    "CASCADE",
    "CASE",
    "CATCH",
    "CHECK",
    "CHECKPOINT",
    "CLOSE",
    "CLUSTERED",
    "COLLATE",
    "COLUMN",
    "COMMIT",
    "COMPUTE",
    "CONSTRAINT",
    "CONTAINS",
    "CONTAINSTABLE",
    "CONTINUE",
    "CREATE",
    "CROSS",
    "CURRENT",
    "CURSOR",
    "DATABASE",
    "DBCC",
    "DEALLOCATE",
    "DECLARE",
    "DEFAULT",
    "DELETE",
    "DENY",
    "DESC",
    "DISTINCT",
    "DISTRIBUTED",
    "DROP",
    "DUMP",
    "ELSE",
    "END",
    "ERRLVL",
    "ESCAPE",
    "EXCEPT",
    "EXEC",
    "EXECUTE",
    "EXISTS",
    "EXIT",
    "EXTERNAL",
    "FETCH",
    "FILE",
    "FILLFACTOR",
    "FOR",
    "FOREIGN",
    "FREETEXT",
    "FROM",
    "FULL",
    "FUNCTION",
    "GO",
    "GOTO",
    "GRANT",
    "GROUP",
    "HAVING",
    "HOLDLOCK",
    "IDENTITY",
    "IDENTITY_INSERT",
    "IF",
    "IN",
    "INDEX",
    "INNER",
    "INSERT",
    "INSTEAD",
    "INTERSECT",
    "INTO",
    "IS",
    "JOIN",
    "KEY",
    "KILL",
    "LEFT",
    "LIKE",
    "LINENO",
    "MERGE",
    "NOCHECK",
    "NOCOUNT",
    "NONCLUSTERED",
    "NOT",
    "NULL",
    "OF",
    "OFF",
    "OFFSETS",
    "ON",
    "OPEN",
    "OPENDATASOURCE",
    "OPENQUERY",
    "OPENROWSET",
    "OPENXML",
    "OPTION",
    "OR",
    "ORDER",
    "OUT",
    "OUTER",
    "OUTPUT",
    "OVER",
    "PERCENT",
    "PIVOT",
    "PLAN",
    "PRIMARY",
    "PRINT",
    "PROC",
    "PROCEDURE",
    "PUBLIC",
    "RAISERROR",
    "READONLY",
    "READTEXT",
    "RECONFIGURE",
    "REFERENCES",
    "REPLICATION",
    "RESTORE",
    "RESTRICT",
    "RETURN",
    "RETURNS",
    "REVERT",
    "REVOKE",
    "RIGHT",
    "ROLLBACK",
    "ROWCOUNT",
    "ROWGUIDCOL",
    "RULE",
    "SAVE",
    "SCHEMA",
    "SCHEMABINDING",
    "SELECT",
    "SET",
    "SETUSER",
    "SHUTDOWN",
    "SOME",
    "STATISTICS",
    "TABLE",
    "TEXTSIZE",
    "THEN",
    "THROW",
    "TO",
    "TOP",
    "TRAN",
    "TRANSACTION",
    "TRIGGER",
    "TRUNCATE",
    "TRY",
    "UNION",
    "UNIQUE",
    "UNPIVOT",
    "UPDATE",
    "UPDATETEXT",
    "USE",
    "USER",
    "VALUES",
    "VARYING",
    "VIEW",
    "WAITFOR",
    "WHEN",
    "WHERE",
    "WHILE",
    "WITH",
    "WRITETEXT",
});

// This table must stay in byte order for binary search, as DATETIME before DATETIME2 shows. CURSOR
// is also a keyword, but data types are tested first, so it is coloured as a type.
constexpr std::array kDataTypes = std::to_array<std::string_view>({
    "BIGINT",    "BINARY",      "BIT",
    "CHAR",      "CURSOR",      "DATE",
    "DATETIME",  "DATETIME2",   "DATETIMEOFFSET",
    "DECIMAL",   "FLOAT",       "GEOGRAPHY",
    "GEOMETRY",  "HIERARCHYID", "IMAGE",
    "INT",       "MONEY",       "NCHAR",
    "NTEXT",     "NUMERIC",     "NVARCHAR",
    "REAL",      "ROWVERSION",  "SMALLDATETIME",
    "SMALLINT",  "SMALLMONEY",  "SQL_VARIANT",
    "SYSNAME",   "TEXT",        "TIME",
    "TIMESTAMP", "TINYINT",     "UNIQUEIDENTIFIER",
    "VARBINARY", "VARCHAR",     "XML",
});

// LEFT and RIGHT are also keywords. They count as functions only when a "(" follows, so LEFT JOIN
// stays a keyword and LEFT(name, 3) is a function.
constexpr std::array kFunctions = std::to_array<std::string_view>({
    "ABS",          "APP_NAME",
    "ASCII",        "AVG",
    "CAST",         "CEILING",
    "CHARINDEX",    "CHECKSUM",
    "COALESCE",     "CONCAT",
    "CONVERT",      "COUNT",
    "COUNT_BIG",    "CURRENT_TIMESTAMP",
    "DATALENGTH",   "DATEADD",
    "DATEDIFF",     "DATENAME",
    "DATEPART",     "DAY",
    "DB_ID",        "DB_NAME",
    "DENSE_RANK",   "ERROR_MESSAGE",
    "ERROR_NUMBER", "FLOOR",
    "FORMAT",       "GETDATE",
    "GETUTCDATE",   "HOST_NAME",
    "IIF",          "ISDATE",
    "ISNULL",       "ISNUMERIC",
    "LEFT",         "LEN",
    "LOWER",        "LTRIM",
    "MAX",          "MIN",
    "MONTH",        "NEWID",
    "NTILE",        "NULLIF",
    "OBJECT_ID",    "OBJECT_NAME",
    "PATINDEX",     "POWER",
    "QUOTENAME",    "RANK",
    "REPLACE",      "REPLICATE",
    "REVERSE",      "RIGHT",
    "ROUND",        "ROW_NUMBER",
    "RTRIM",        "SCOPE_IDENTITY",
    "SIGN",         "SPACE",
    "SQRT",         "STR",
    "STRING_AGG",   "STUFF",
    "SUBSTRING",    "SUM",
    "SUSER_SNAME",  "SYSDATETIME",
    "TRIM",         "TRY_CAST",
    "TRY_CONVERT",  "UPPER",
    "USER_NAME",    "YEAR",
});

// The comparison is by bytes through string_view, so the tables and the word looked up must both
// be in upper case.
bool In(const auto& sorted, const std::string& upper) {
    return std::binary_search(sorted.begin(), sorted.end(), std::string_view(upper));
}

// A '#' start keeps a temporary table name such as #work in one token. Bytes at or above 0x80
// count as letters, so non-ASCII names are not broken apart. Taking unsigned char keeps
// std::isalpha defined for those bytes.
bool WordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80;
}
// Inside a word, digits, '@' and '$' are also allowed, which lets "@@" names and names such as a$b
// continue.
bool WordPart(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '#' || c == '@' || c == '$' || c >= 0x80;
}
// Only ASCII digits are accepted.
bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// The end of a run closed by `close`, where a doubled `close` stands for itself.
std::size_t ClosedRun(std::string_view s, std::size_t from, char close) {
    // from is just past the opening quote. Example: in 'it''s', the scan skips the '' pair and
    // returns the index after the last quote. A run with no closing quote ends at the end of the
    // text.
    std::size_t i = from;
    while (i < s.size()) {
        if (s[i] == close) {
            if (i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

}  // namespace

std::vector<TsqlToken> TokenizeTsql(std::string_view s) {
    std::vector<TsqlToken> out;
    std::size_t i = 0;
    // emit takes the text from i up to end and moves i to end, which is how every branch advances.
    auto emit = [&](TsqlTokenKind kind, std::size_t end) {
        out.push_back({kind, s.substr(i, end - i)});
        i = end;
    };
    while (i < s.size()) {
        const char c = s[i];
        // At the last character, next is '\0', which matches none of the two-character openers.
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        if (std::isspace(static_cast<unsigned char>(c))) {
            std::size_t e = i + 1;
            while (e < s.size() && std::isspace(static_cast<unsigned char>(s[e]))) ++e;
            emit(TsqlTokenKind::Space, e);
        } else if (c == '-' && next == '-') {
            // A line comment stops before its \r or \n, so the line end becomes part of the
            // following Space token.
            std::size_t e = s.find_first_of("\r\n", i);
            emit(TsqlTokenKind::Comment, e == std::string_view::npos ? s.size() : e);
        } else if (c == '/' && next == '*') {
            std::size_t e = i + 2;
            int depth = 1;
            while (e < s.size() && depth > 0) {
                if (s[e] == '/' && e + 1 < s.size() && s[e + 1] == '*') {
                    ++depth;
                    e += 2;
                } else if (s[e] == '*' && e + 1 < s.size() && s[e + 1] == '/') {
                    --depth;
                    e += 2;
                } else {
                    ++e;
                }
            }
            emit(TsqlTokenKind::Comment, e);
        } else if (c == '\'') {
            emit(TsqlTokenKind::String, ClosedRun(s, i + 1, '\''));
        } else if ((c == 'N' || c == 'n') && next == '\'') {
            emit(TsqlTokenKind::String, ClosedRun(s, i + 2, '\''));
        } else if (c == '[') {
            emit(TsqlTokenKind::Identifier, ClosedRun(s, i + 1, ']'));
        } else if (c == '"') {
            emit(TsqlTokenKind::Identifier, ClosedRun(s, i + 1, '"'));
        } else if (c == '@') {
            std::size_t e = i + 1;
            while (e < s.size() && WordPart(static_cast<unsigned char>(s[e]))) ++e;
            emit(e > i + 1 ? TsqlTokenKind::Variable : TsqlTokenKind::Other, e);
        } else if (c == '0' && (next == 'x' || next == 'X')) {
            std::size_t e = i + 2;
            while (e < s.size() && std::isxdigit(static_cast<unsigned char>(s[e]))) ++e;
            emit(TsqlTokenKind::Number, e);
        } else if (Digit(c) || ((c == '.' || c == '$') && Digit(next))) {
            std::size_t e = i + 1;
            while (e < s.size() && (Digit(s[e]) || s[e] == '.')) ++e;
            if (e < s.size() && (s[e] == 'e' || s[e] == 'E')) {
                std::size_t x = e + 1;
                if (x < s.size() && (s[x] == '+' || s[x] == '-')) ++x;
                if (x < s.size() && Digit(s[x])) {
                    e = x;
                    while (e < s.size() && Digit(s[e])) ++e;
                }
            }
            emit(TsqlTokenKind::Number, e);
        } else if (WordStart(static_cast<unsigned char>(c))) {
            std::size_t e = i + 1;
            while (e < s.size() && WordPart(static_cast<unsigned char>(s[e]))) ++e;
            // The upper-case copy is used only for the table lookups, and the token keeps the
            // text's own case.
            std::string upper(s.substr(i, e - i));
            for (char& ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // A name is a column or table where it follows a "." (dbo.Text, t.Date).
            const bool qualified = i > 0 && s[i - 1] == '.';
            // Only spaces and tabs may come between a name and "(". "COUNT (" is a call, but a
            // line break before the "(" is not.
            std::size_t after = e;
            while (after < s.size() && (s[after] == ' ' || s[after] == '\t')) ++after;
            const bool call = after < s.size() && s[after] == '(';
            TsqlTokenKind kind = TsqlTokenKind::Word;
            // Precedence runs as follows. Qualified names and '#' names are always Word, so
            // "t.Date" is not coloured as a type. Then a function name with a call is a Function,
            // then a data type is a DataType, then a keyword is a Keyword.
            if (qualified || c == '#')
                kind = TsqlTokenKind::Word;
            else if (call && In(kFunctions, upper))
                kind = TsqlTokenKind::Function;
            else if (In(kDataTypes, upper))
                kind = TsqlTokenKind::DataType;
            else if (In(kKeywords, upper))
                kind = TsqlTokenKind::Keyword;
            emit(kind, e);
        } else {
            // One character, or a whole UTF-8 sequence never split.
            std::size_t e = i + 1;
            while (e < s.size() && (static_cast<unsigned char>(s[e]) & 0xC0) == 0x80) ++e;
            emit(TsqlTokenKind::Other, e);
        }
    }
    return out;
}

// The reserve allows half again the source length for the growth that escaping adds. Without
// colour, the text is only escaped.
std::string TsqlHtml(std::string_view source, bool colour) {
    std::string out;
    out.reserve(source.size() + source.size() / 2 + 16);
    if (!colour) {
        out += HtmlEscape(source);
        return out;
    }
    for (const TsqlToken& t : TokenizeTsql(source)) {
        // Space, Identifier, Word and Other tokens have no class and are written escaped without a
        // span.
        const char* cls = nullptr;
        switch (t.Kind) {
            case TsqlTokenKind::Comment:
                cls = "cm";
                break;
            case TsqlTokenKind::String:
                cls = "st";
                break;
            case TsqlTokenKind::Keyword:
                cls = "kw";
                break;
            case TsqlTokenKind::DataType:
                cls = "ty";
                break;
            case TsqlTokenKind::Function:
                cls = "fn";
                break;
            case TsqlTokenKind::Number:
                cls = "nu";
                break;
            case TsqlTokenKind::Variable:
                cls = "va";
                break;
            default:
                break;
        }
        if (!cls) {
            out += HtmlEscape(t.Text);
            continue;
        }
        // Comments and strings may run over several lines: each line gets its own span.
        std::string_view rest = t.Text;
        while (true) {
            const std::size_t nl = rest.find('\n');
            std::string_view line = rest.substr(0, nl);
            std::string_view cr;
            // A '\r' is moved outside the span only when a '\n' follows it. A lone '\r' at the end
            // of a token stays inside the span.
            if (!line.empty() && line.back() == '\r' && nl != std::string_view::npos) {
                line.remove_suffix(1);
                cr = "\r";
            }
            if (!line.empty()) {
                out += "<span class=\"";
                out += cls;
                out += "\">";
                out += HtmlEscape(line);
                out += "</span>";
            }
            if (nl == std::string_view::npos) break;
            out += cr;
            out += '\n';
            rest.remove_prefix(nl + 1);
        }
    }
    return out;
}

}  // namespace vellumark::site
