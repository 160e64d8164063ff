/*
 * Turns the SQLite-flavoured statement text the DataStore code writes into text PostgreSQL
 * accepts, and derives the PostgreSQL schema from the SQLite schema statements. PgStatementText
 * scans a template once: quoted stretches are copied untouched, each ? becomes a numbered $n,
 * unqualified rowid, True and False are replaced, and an ORDER BY on the key or hidden rowid may
 * be appended. Key columns come from parsing each CREATE TABLE's first column once into a static
 * map; INSERT OR REPLACE is first rewritten to an ON CONFLICT upsert on keys from a fixed map.
 * PgSchemaStatements rewrites column types by plain text replacement and gives keyless tables a
 * hidden rowid identity key, which PgOrderColumn falls back to.
 */
#include "datastore/PgDialect.h"

#include <cctype>
#include <map>

#include "core/Text.h"
#include "datastore/CatalogueDetailsSchema.h"
#include "datastore/DataStoreSession.h"
#include "datastore/SchemaAdditions.h"
#include "datastore/StoredOrder.h"

namespace vellumark {

namespace {

// Letters, digits and underscore: the characters of an unquoted identifier or keyword.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Table (lower case) -> its single integer key column, from the SQLite schema.
const std::map<std::string, std::string>& KeyColumns() {
    // Built once, on the first call, and shared by every later lookup. A key is found only when
    // the first column definition holds PRIMARY KEY: for "CREATE TABLE t_X (XID INTEGER PRIMARY
    // KEY, Name ...)" the table is "t_x", the first definition "XID INTEGER PRIMARY KEY", the key
    // "XID".
    static const std::map<std::string, std::string> keys = [] {
        std::map<std::string, std::string> out;
        for (const std::string& s : DataStoreSchemaStatements()) {
            if (s.rfind("CREATE TABLE ", 0) != 0) continue;
            const std::size_t open = s.find('(');
            // 13 is the length of "CREATE TABLE "; Trim drops any space before the parenthesis.
            const std::string table = ToLowerAscii(Trim(s.substr(13, open - 13)));
            // The first definition ends at the first comma, or at the closing parenthesis when the
            // table has one column.
            const std::size_t end = s.find_first_of(",)", open);
            const std::string first = s.substr(open + 1, end - open - 1);
            if (first.find("PRIMARY KEY") != std::string::npos)
                out[table] = Trim(first.substr(0, first.find(' ')));
        }
        // These two x_ tables are not parsed from the schema statements here, so their keys are
        // listed directly.
        out["x_parseoutcomes"] = "ParseID";
        out["x_connectionsettings"] = "ConnectionID";
        return out;
    }();
    return keys;
}

// The keys an INSERT OR REPLACE replaces on, for the x_ tables that use it.
std::string ConflictKeys(const std::string& table) {
    static const std::map<std::string, std::string> keys = {
        {"x_connectionsettings", "ConnectionID"},
        {"x_indexkeyorder", "fk_IndexID, KeyOrdinal"},
        {"x_parseoutcomes", "ParseID"},
        {"x_projectoptions", "fk_ProjectID, OptionName"},
    };
    // Lookup is in lower case; a table not listed gives "", which Upsert takes as having no key to
    // replace on.
    auto it = keys.find(ToLowerAscii(table));
    return it == keys.end() ? "" : it->second;
}

// "INSERT OR REPLACE INTO t (a, b) VALUES (...)" -> an upsert on the table's key.
std::string Upsert(const std::string& text) {
    // The caller has trimmed the text and checked this prefix without regard to case, so the table
    // name starts right after it.
    const std::string prefix = "INSERT OR REPLACE INTO ";
    std::size_t p = prefix.size();
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    std::size_t e = p;
    while (e < text.size() && IsWordChar(text[e])) ++e;
    const std::string table = text.substr(p, e - p);
    const std::string keys = ConflictKeys(table);
    const std::size_t open = text.find('(', e);
    // The first ')' after the first '(' closes the column list, so column names must hold no
    // parentheses.
    const std::size_t close = text.find(')', open);
    // Dropping "OR REPLACE " keeps everything from the table name on.
    std::string out = "INSERT INTO " + text.substr(p);
    // Without known keys the result is a plain INSERT, which a duplicate key makes fail instead of
    // replacing.
    if (keys.empty() || open == std::string::npos || close == std::string::npos) return out;
    std::vector<std::string> keyList;
    for (const std::string& k : Split(keys, ',')) keyList.push_back(ToLowerAscii(Trim(k)));
    std::string set;
    // For "INSERT OR REPLACE INTO x_ProjectOptions (fk_ProjectID, OptionName, OptionValue) VALUES
    // (...)" the keys fk_ProjectID and OptionName are skipped and the rest gives "OptionValue =
    // EXCLUDED.OptionValue".
    for (const std::string& column : Split(text.substr(open + 1, close - open - 1), ',')) {
        const std::string c = Trim(column);
        bool isKey = false;
        for (const std::string& k : keyList) isKey = isKey || ToLowerAscii(c) == k;
        if (isKey || c.empty()) continue;
        set += (set.empty() ? "" : ", ") + c + " = EXCLUDED." + c;
    }
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    // When every column is a key there is nothing to overwrite, so a clash just keeps the existing
    // row.
    return out + " ON CONFLICT (" + keys + ") " +
           (set.empty() ? "DO NOTHING" : "DO UPDATE SET " + set);
}

// True when the select list (between SELECT and FROM, outside parentheses) calls a function:
// an aggregate cannot be ordered by a column it does not group.
bool SelectListCallsFunction(const std::string& text) {
    // upper has the same length as text, so a position in one is a position in the other.
    int depth = 0;
    const std::string upper = ToUpperAscii(text);
    // Without " FROM " the search gives npos and the whole text is scanned.
    const std::size_t from = upper.find(" FROM ");
    for (std::size_t i = 0; i < text.size() && i < from; ++i) {
        if (text[i] == '(') {
            // The first '(' met before " FROM " returns true: "SELECT count(*) FROM t" is true,
            // "SELECT * FROM t WHERE a IN (1)" is false.
            if (depth++ == 0) return true;
        } else if (text[i] == ')') {
            --depth;
        }
    }
    return false;
}

}  // namespace

// "  insert into t_Databases ( ..." gives "t_Databases"; "INSERT OR REPLACE INTO ..." gives ""
// because its first twelve characters differ.
std::string InsertTarget(const std::string& sqlText) {
    std::size_t p = 0;
    while (p < sqlText.size() && std::isspace(static_cast<unsigned char>(sqlText[p]))) ++p;
    if (!EqualsIgnoreCase(sqlText.substr(p, 12), "INSERT INTO ")) return "";
    p += 12;
    while (p < sqlText.size() && std::isspace(static_cast<unsigned char>(sqlText[p]))) ++p;
    std::size_t e = p;
    while (e < sqlText.size() && IsWordChar(sqlText[e])) ++e;
    return sqlText.substr(p, e - p);
}

std::string PgIdentityColumn(const std::string& table) {
    // As SQLite's last row id: the key where the table has one, else the hidden row number.
    return table.empty() ? "" : PgOrderColumn(table);
}

// Any table not in the key map, a misspelt one included, is ordered by the hidden "rowid".
std::string PgOrderColumn(const std::string& table) {
    auto it = KeyColumns().find(ToLowerAscii(table));
    return it == KeyColumns().end() ? "rowid" : it->second;
}

std::string PgStatementText(const std::string& sqliteTemplate, bool appendStoredOrder) {
    std::string text = sqliteTemplate;
    // 23 is the length of "INSERT OR REPLACE INTO ". The upsert is built first so that its text,
    // placeholders included, goes through the scan below.
    if (EqualsIgnoreCase(Trim(text).substr(0, 23), "INSERT OR REPLACE INTO "))
        text = Upsert(Trim(text));
    std::string out;
    out.reserve(text.size() + 16);
    int parameter = 0;
    std::string rowidTable;  // found when an unqualified rowid is met
    bool rowidLooked = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Quoted literals and identifiers are copied as they are, so a ? or rowid inside them is
        // not touched; a doubled quote is an escaped quote and the search continues past it, so
        // 'it''s ?' stays whole. An unclosed quote copies the rest of the text.
        if (c == '\'' || c == '"') {
            std::size_t close = text.find(c, i + 1);
            while (close != std::string::npos && close + 1 < text.size() && text[close + 1] == c)
                close = text.find(c, close + 2);
            if (close == std::string::npos) close = text.size() - 1;
            out.append(text, i, close + 1 - i);
            i = close + 1;
        } else if (c == '?') {
            // Placeholders are numbered in order of appearance: "a = ? AND b = ?" becomes "a = $1
            // AND b = $2".
            out += "$" + std::to_string(++parameter);
            ++i;
        } else if (IsWordChar(c)) {
            std::size_t e = i;
            while (e < text.size() && IsWordChar(text[e])) ++e;
            const std::string word = text.substr(i, e - i);
            // A word after or before a '.' is part of a qualified name, such as t.rowid, and is
            // copied unchanged.
            const bool qualified =
                (i > 0 && text[i - 1] == '.') || (e < text.size() && text[e] == '.');
            if (!qualified && EqualsIgnoreCase(word, "rowid")) {
                // SQLite's row id of a table with a key is that key; tables without one have a
                // hidden rowid column here.
                if (!rowidLooked) {
                    rowidLooked = true;
                    // The table is looked up once, only when an unqualified rowid is met; when
                    // SingleFromTable gives "" the word stays rowid.
                    rowidTable = SingleFromTable(text);
                }
                out += rowidTable.empty() ? word : PgOrderColumn(rowidTable);
            } else if (!qualified && EqualsIgnoreCase(word, "True"))
                out += "1";
            else if (!qualified && EqualsIgnoreCase(word, "False"))
                out += "0";
            else
                out += word;
            i = e;
        } else {
            out += c;
            ++i;
        }
    }
    // A query whose select list calls a function gets no added order, as the comment on
    // SelectListCallsFunction explains.
    if (appendStoredOrder && !SelectListCallsFunction(out)) {
        const std::string table = StoredOrderTable(sqliteTemplate);
        std::string qualifier;
        // JoinOrderTable is consulted only when StoredOrderTable names no table; the qualifier it
        // fills is written before the joined table's order column.
        const std::string joined = table.empty() ? JoinOrderTable(sqliteTemplate, &qualifier) : "";
        if (!table.empty() || !joined.empty()) {
            // Trailing spaces are trimmed so the clause follows the statement with a single space.
            while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back())))
                out.pop_back();
            out += " ORDER BY " +
                   (table.empty() ? qualifier + "." + PgOrderColumn(joined) : PgOrderColumn(table));
        }
    }
    return out;
}

const std::vector<std::string>& PgSchemaStatements() {
    // The collation and the two domains come first, since the rewritten table statements use
    // nocase, yesno and datetime.
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> out = {
            // Names compare as ICU's root collation at secondary strength: case ignored,
            // accents kept.
            "CREATE COLLATION nocase (provider = icu, locale = 'und-u-ks-level2', "
            "deterministic = false)",
            "CREATE DOMAIN yesno AS integer",
            "CREATE DOMAIN datetime AS text",
        };
        // Searching resumes after each replacement, so a replacement that contains `from` is not
        // replaced again.
        auto replaceAll = [](std::string& s, const std::string& from, const std::string& to) {
            for (std::size_t p = s.find(from); p != std::string::npos;
                 p = s.find(from, p + to.size()))
                s.replace(p, from.size(), to);
        };
        for (std::string s : DataStoreSchemaStatements()) {
            // The AUTOINCREMENT form is replaced before the plain one; in the other order "
            // INTEGER PRIMARY KEY" would match first and leave " AUTOINCREMENT" behind.
            replaceAll(s, " INTEGER PRIMARY KEY AUTOINCREMENT",
                       " integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
            replaceAll(s, " INTEGER PRIMARY KEY", " integer PRIMARY KEY");
            replaceAll(s, " INTEGER NOT NULL DEFAULT 0", " bigint NOT NULL DEFAULT 0");
            replaceAll(s, " YESNO NOT NULL DEFAULT 0", " yesno NOT NULL DEFAULT 0");
            replaceAll(s, " VARCHAR(255) COLLATE NOCASE", " text COLLATE nocase");
            replaceAll(s, " LONGTEXT COLLATE NOCASE", " text COLLATE nocase");
            replaceAll(s, " DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))",
                       " datetime DEFAULT to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS')");
            // pop_back removes the statement's closing parenthesis, which the added column text
            // puts back.
            if (s.rfind("CREATE TABLE ", 0) == 0 && s.find("PRIMARY KEY") == std::string::npos) {
                // A table without a key keeps its rows' order in a hidden column.
                s.pop_back();
                s += ", rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY)";
            }
            out.push_back(s);
        }
        return out;
    }();
    return statements;
}

// Described tables come first in schema order, then the x_ tables in the order the additions
// create them.
std::vector<std::string> DataStoreTableNames() {
    std::vector<std::string> out;
    for (const std::string& s : DataStoreSchemaStatements()) {
        if (s.rfind("CREATE TABLE ", 0) != 0) continue;
        out.push_back(Trim(s.substr(13, s.find('(') - 13)));
    }
    // The x_ tables, from the additions that create them.
    for (const SchemaAddition& addition : DataStoreSchemaAdditions())
        for (const std::string& s : addition.postgres)
            if (s.rfind("CREATE TABLE ", 0) == 0)
                out.push_back(Trim(s.substr(13, s.find('(') - 13)));
    return out;
}

}  // namespace vellumark
