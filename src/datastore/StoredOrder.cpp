/*
 * Works out from a SELECT's text whether and how its row order can be pinned. InStoredOrder
 * appends ORDER BY rowid when StoredOrderTable finds a plain read of one table. SingleFromTable
 * names the lone top-level table, and JoinOrderTable names a join's first table and its alias. All
 * of them work on TopLevelTokens, which upper-cases words and folds each parenthesised part and
 * each quoted text into one marker token. A statement the tokeniser cannot balance gives no
 * tokens, so every caller returns "".
 */
#include "datastore/StoredOrder.h"

#include <cctype>
#include <regex>
#include <string_view>
#include <vector>

namespace vellumark {

namespace {

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The statement's words (and single punctuation characters) outside parentheses, upper-cased;
// a parenthesised part becomes one "(" token. Texts between apostrophes or double quotes are
// skipped whole.
std::vector<std::string> TopLevelTokens(std::string_view sql) {
    std::vector<std::string> out;
    int depth = 0;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        // A quoted text at top level leaves one "'" token. Since "'" is not a word character,
        // callers never take a string literal for a table name.
        if (c == '\'' || c == '"') {
            const std::size_t close = sql.find(c, i + 1);
            if (close == std::string_view::npos) return {};  // unreadable: leave it alone
            if (depth == 0) out.push_back("'");
            i = close + 1;
        } else if (c == '(') {
            // Only the outermost "(" is recorded. For example, "FROM (SELECT a FROM t) x" gives
            // FROM, (, X, so nothing inside reaches the callers.
            if (depth++ == 0) out.push_back("(");
            ++i;
        } else if (c == ')') {
            if (--depth < 0) return {};
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (IsWordChar(c)) {
            // Dots stay inside the word, so "dbo.t_Parses" is one token. The dotted-name checks in
            // the callers rely on this.
            std::size_t end = i;
            while (end < sql.size() && (IsWordChar(sql[end]) || sql[end] == '.')) ++end;
            if (depth == 0) {
                std::string word(sql.substr(i, end - i));
                for (char& w : word)
                    w = static_cast<char>(std::toupper(static_cast<unsigned char>(w)));
                out.push_back(std::move(word));
            }
            i = end;
        } else {
            if (depth == 0) out.emplace_back(1, c);
            ++i;
        }
    }
    // An unclosed "(" leaves depth above zero. Like a stray ")" or an unclosed quote, this gives
    // an empty list.
    if (depth != 0) return {};
    return out;
}

// The first word of `sql` outside quotes that equals `upper` ignoring case, as written.
std::string NthWordAsWritten(std::string_view sql, const std::string& upper) {
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = sql.find(c, i + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
        } else if (IsWordChar(c)) {
            std::size_t end = i;
            while (end < sql.size() && (IsWordChar(sql[end]) || sql[end] == '.')) ++end;
            std::string word(sql.substr(i, end - i));
            std::string up = word;
            for (char& w : up) w = static_cast<char>(std::toupper(static_cast<unsigned char>(w)));
            // Only whole words outside quotes are compared. For example, upper "T_PARSES" in
            // "select * from T_Parses" returns "T_Parses".
            if (up == upper) return word;
            i = end;
        } else {
            ++i;
        }
    }
    return upper;
}

}  // namespace

std::string StoredOrderTable(const std::string& sqlText) {
    const std::vector<std::string> tokens = TopLevelTokens(sqlText);
    if (tokens.empty() || tokens.front() != "SELECT") return "";
    // 0 means no FROM has been seen yet, since index 0 always holds SELECT. Only the first
    // top-level FROM counts.
    std::size_t from = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        // Any of these words at top level rules out a plain one-table read: a join, an order of
        // its own, grouping, DISTINCT, a compound, LIMIT, or a second statement after ";".
        if (t == "DISTINCT" || t == "JOIN" || t == "ORDER" || t == "GROUP" || t == "UNION" ||
            t == "EXCEPT" || t == "INTERSECT" || t == "LIMIT" || t == ";")
            return "";
        if (t == "FROM" && from == 0) from = i;
    }
    // FROM, one table name, then nothing or a WHERE clause.
    if (from == 0 || from + 1 >= tokens.size()) return "";
    const std::string& table = tokens[from + 1];
    // Rejects a sub-query ("("), a quoted name ("'") or punctuation after FROM. Dotted names pass
    // here, unlike in SingleFromTable.
    if (table.empty() || !IsWordChar(table.front())) return "";
    // An alias fails here: "FROM t x" has X after the table. "FROM t WHERE ..." passes.
    if (from + 2 < tokens.size() && tokens[from + 2] != "WHERE") return "";
    return table;
}

std::string SingleFromTable(const std::string& sqlText) {
    const std::vector<std::string> tokens = TopLevelTokens(sqlText);
    if (tokens.empty() || tokens.front() != "SELECT") return "";
    std::size_t from = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        // Unlike StoredOrderTable, this allows DISTINCT, ORDER, GROUP and LIMIT; only combining
        // tables rejects the statement.
        if (tokens[i] == "JOIN" || tokens[i] == "UNION" || tokens[i] == "EXCEPT" ||
            tokens[i] == "INTERSECT")
            return "";
        if (tokens[i] == "FROM" && from == 0) from = i;
    }
    if (from == 0 || from + 1 >= tokens.size()) return "";
    const std::string& table = tokens[from + 1];
    if (table.empty() || !IsWordChar(table.front()) || table.find('.') != std::string::npos)
        return "";
    if (from + 2 < tokens.size() && tokens[from + 2] == ",") return "";
    return NthWordAsWritten(sqlText, table);
}

std::string JoinOrderTable(const std::string& sqlText, std::string* qualifier) {
    const std::vector<std::string> tokens = TopLevelTokens(sqlText);
    if (tokens.empty() || tokens.front() != "SELECT") return "";
    std::size_t from = 0;
    bool joins = false;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t == "DISTINCT" || t == "ORDER" || t == "GROUP" || t == "UNION" || t == "EXCEPT" ||
            t == "INTERSECT" || t == "LIMIT" || t == ";")
            return "";
        if (t == "FROM" && from == 0) from = i;
        // Only a JOIN after the first FROM counts. JOINs inside parentheses are not tokens, which
        // is why the nested form is handled on its own below.
        if (t == "JOIN" && from != 0) joins = true;
    }
    if (from == 0 || from + 1 >= tokens.size()) return "";
    // The raw text is searched for FROM, one or more "(", a name, then INNER, LEFT or JOIN. For
    // example, "FROM ((a INNER JOIN b" yields a, which is also the qualifier.
    if (tokens[from + 1] == "(") {
        // "FROM ((a INNER JOIN b ON ...) INNER JOIN c ON ...)": the innermost first table.
        static const std::regex nested(
            R"(\bFROM\s*\(+\s*([A-Za-z_][A-Za-z0-9_]*)\s+(INNER|LEFT|JOIN))", std::regex::icase);
        std::smatch m;
        if (!std::regex_search(sqlText, m, nested)) return "";
        if (qualifier) *qualifier = m[1].str();
        return m[1].str();
    }
    if (!joins) return "";
    const std::string& table = tokens[from + 1];
    if (table.empty() || !IsWordChar(table.front()) || table.find('.') != std::string::npos)
        return "";
    if (qualifier) {
        // The words are upper-cased here: the alias is taken from the statement as written.
        std::size_t at = from + 2;
        // After an optional AS, the next word is the alias unless it is a join word, WHERE or a
        // comma. "FROM t_Parses p INNER JOIN" gives "p"; "FROM t_Parses INNER JOIN" gives
        // "t_Parses".
        if (at < tokens.size() && tokens[at] == "AS") ++at;
        static const char* const kNotAlias[] = {"JOIN",  "INNER", "LEFT",  "RIGHT", "FULL",
                                                "OUTER", "CROSS", "WHERE", ","};
        bool alias = at < tokens.size() && IsWordChar(tokens[at].front());
        for (const char* word : kNotAlias)
            if (alias && tokens[at] == word) alias = false;
        *qualifier =
            alias ? NthWordAsWritten(sqlText, tokens[at]) : NthWordAsWritten(sqlText, table);
    }
    return table;
}

std::string InStoredOrder(const std::string& sqlText) {
    if (StoredOrderTable(sqlText).empty()) return sqlText;
    // Trailing whitespace is dropped, so "SELECT * FROM t\n" becomes "SELECT * FROM t ORDER BY
    // rowid".
    std::string out = sqlText;
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    return out + " ORDER BY rowid";
}

}  // namespace vellumark
