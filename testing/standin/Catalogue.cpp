/*
 * Reads a JSON description of one or more database servers and builds the in-memory Catalogue that
 * the rest of the program queries, along with the lookups and the GUID, date and type-text parsers
 * that loading needs. ParseCatalogueText hands each server object to one Loader. Its LoadServer
 * loads every database through LoadDatabase, then adds the implicit system databases, msdb jobs
 * and packages, and injected faults. Within a database, entries are first read into DbObject
 * values; cross-references (foreign keys, dependencies, history tables, partition schemes,
 * full-text catalogs) are resolved only afterwards, once BuildIndexes has made the name maps. The
 * Loader's object-id counter and pending dependency list belong to the database being loaded and
 * are reset at the start of each LoadDatabase, and problems surface as CatalogueErrors prefixed
 * with where they happened.
 */
#include "Catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "Bytes.h"
#include "Collation.h"
#include "EncryptionSetting.h"
#include "SecurityCatalogue.h"
#include "SqlLexer.h"

namespace vellumark::standin {

using nlohmann::json;

// ---------------------------------------------------------------- small shared helpers

std::string QualifiedKey(const std::string& schema, const std::string& name) {
    // Lower-cases both parts and joins them with a control character rather than '.', so schema
    // "a.b" with name "c" and schema "a" with name "b.c" give different keys; lookups through this
    // key are therefore case-insensitive.
    return Lower(schema) + '\x1f' + Lower(name);
}

// Linear, case-insensitive search returning the first match's 0-based position (unlike
// ColumnDef::ordinal, which starts at 1), or -1 when no column has that name.
int DbObject::ColumnIndex(const std::string& n) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (IEquals(columns[i].name, n)) return static_cast<int>(i);
    return -1;
}

// Sees only what byQualifiedName holds, which BuildIndexes rebuilds from the object list; -1 when
// the schema and name pair is unknown.
int Database::Find(const std::string& schema, const std::string& name) const {
    auto it = byQualifiedName.find(QualifiedKey(schema, name));
    return it == byQualifiedName.end() ? -1 : it->second;
}

// Returns a pointer into dataSpaces that stays valid only while that vector is not grown; nullptr
// when no filegroup or partition scheme has that name, compared case-insensitively.
const DataSpaceDef* Database::FindDataSpace(const std::string& n) const {
    for (const auto& d : dataSpaces)
        if (IEquals(d.name, n)) return &d;
    return nullptr;
}

// Same contract as FindDataSpace: a pointer into schemas that a later push_back can invalidate, or
// nullptr.
const SchemaDef* Database::FindSchema(const std::string& n) const {
    for (const auto& s : schemas)
        if (IEquals(s.name, n)) return &s;
    return nullptr;
}

// Highest TDS version byte offered, stepped by server year: 2000 gives 0x71, 2005 gives 0x72, 2008
// (which 2008 R2 is also stored as) gives 0x73, 2012 and later give 0x74.
int Server::MaxTds() const {
    if (version < 2005) return 0x71;
    if (version < 2008) return 0x72;
    if (version < 2012) return 0x73;
    return 0x74;
}

// databaseIndex maps lower-cased names to positions in databases, so the lookup is
// case-insensitive; the pointer stays valid only while the databases vector is unchanged.
const Database* Server::FindDatabase(const std::string& n) const {
    auto it = databaseIndex.find(Lower(n));
    return it == databaseIndex.end() ? nullptr : &databases[static_cast<std::size_t>(it->second)];
}

const Login* Server::FindLogin(const std::string& n) const {
    for (const auto& l : logins)
        if (IEquals(l.name, n)) return &l;
    return nullptr;
}

// Precondition: servers is not empty, since an unmatched name falls back to the first server;
// ParseCatalogueText refuses a catalogue without servers.
const Server& Catalogue::PickServer(const std::string& serverName) const {
    std::string wanted = serverName;
    // "host,port" and "host\instance" forms: compare the whole text first, then the host part.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass checks every server's name and then its aliases, case-insensitively and in
        // list order; the first hit wins.
        for (const auto& s : servers) {
            if (IEquals(s.name, wanted)) return s;
            for (const auto& a : s.aliases)
                if (IEquals(a, wanted)) return s;
        }
        // Only ',' and ':' are cut points: "SQLBOX,1433" fails the first pass, becomes "SQLBOX"
        // and can match on the second. A name with neither character is tried once and then falls
        // back.
        std::size_t cut = wanted.find_first_of(",:");
        if (cut == std::string::npos) break;
        wanted = wanted.substr(0, cut);
    }
    // When nothing matched in either pass, the first server listed answers any name.
    return servers.front();
}

// View and SystemView share the text "view"; the return after the switch covers a value outside
// the enumerators.
std::string ObjectTypeText(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Table:
            return "user table";
        case ObjectKind::View:
        case ObjectKind::SystemView:
            return "view";
        case ObjectKind::Procedure:
            return "stored procedure";
        case ObjectKind::ScalarFunction:
            return "scalar function";
        case ObjectKind::InlineFunction:
            return "inline function";
        case ObjectKind::TableFunction:
            return "table function";
        case ObjectKind::Trigger:
            return "trigger";
        case ObjectKind::SystemTable:
            return "system table";
    }
    return "user table";
}

// Maps one hex digit of either case to 0..15 and anything else to -1, which ParseGuid treats as a
// parse failure.
static int HexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts 36-character text with dashes at positions 8, 13, 18 and 23, optionally inside braces. A
// "{...}" form of 38 or more characters is unwrapped first, and any other longer text is cut to 36
// characters, so a closing brace or trailing text is dropped.
bool ParseGuid(const std::string& textIn, SqlGuid& out) {
    std::string text = textIn;
    if (text.size() >= 38 && text.front() == '{') text = text.substr(1, 36);
    if (text.size() > 36) text = text.substr(0, 36);  // SQL Server ignores what follows
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-')
        return false;
    std::string hex;
    for (char c : text)
        if (c != '-') hex.push_back(c);
    // Any dash beyond the four required ones leaves fewer than 32 hex digits and is rejected here.
    if (hex.size() != 32) return false;
    std::uint8_t b[16];
    for (int i = 0; i < 16; ++i) {
        int hi = HexVal(hex[2 * i]), lo = HexVal(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        b[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    // Text order -> storage order: the first three groups are little-endian.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // Example: "00112233-4455-6677-8899-AABBCCDDEEFF" is stored as 33 22 11 00 55 44 77 66 88 99
    // AA BB CC DD EE FF. The permutation only swaps bytes, so applying it again restores text
    // order.
    for (int i = 0; i < 16; ++i) out.bytes[i] = b[order[i]];
    return true;
}

// Inverse of ParseGuid: the same self-inverse permutation turns storage order back into text
// order. The result is 36 characters of upper-case hex, with dashes before bytes 4, 6, 8 and 10
// and no braces.
std::string GuidText(const SqlGuid& g) {
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string s;
    char buf[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        // buf holds two hex digits plus the terminator; %02X keeps leading zeros, so every byte
        // takes exactly two characters.
        std::snprintf(buf, sizeof buf, "%02X", g.bytes[order[i]]);
        s += buf;
    }
    return s;
}

// Orders GUIDs by comparing storage bytes 10..15 first, then 8..9, 6..7, 4..5 and 0..3 last, each
// byte unsigned. Returns -1, 0 or 1; jobs and DTS packages are sorted with it.
int CompareGuidSqlOrder(const SqlGuid& a, const SqlGuid& b) {
    const int order[16] = {10, 11, 12, 13, 14, 15, 8, 9, 6, 7, 4, 5, 0, 1, 2, 3};
    for (int i : order) {
        if (a.bytes[i] != b.bytes[i]) return a.bytes[i] < b.bytes[i] ? -1 : 1;
    }
    return 0;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar, counted with a year that starts in
// March so the leap day falls at its end. 400-year eras of 146097 days keep the arithmetic exact
// for negative years; DaysFromCivil(1900, 1, 1) is -25567.
static std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    // January and February count as the last two months of the previous year.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year: 1 March gives 0, and 1 January gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Accepts "YYYY-MM-DD", optionally followed by one separator character (space, 'T' or any other)
// and "hh:mm:ss.fff". At least year, month and day must be read; time fields that are absent stay
// zero.
bool ParseDateTime(const std::string& text, SqlDateTime& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    char sep = ' ';
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d.%3d", &y, &mo, &d, &sep, &h, &mi,
                        &s, &ms);
    if (n < 3 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
    // Days since 1900-01-01: "2006-01-01" gives 38716.
    out.days = static_cast<std::int32_t>(
        DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) -
        DaysFromCivil(1900, 1, 1));
    double msTotal = ((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms;
    // Time of day as 1/300-second ticks rounded to nearest. 12:00:00 is 43,200,000 ms and becomes
    // 12,960,000 ticks; .001 gives 0.3 and rounds to 0, while .005 gives 2.
    out.ticks = static_cast<std::uint32_t>(msTotal * 0.3 + 0.5);
    return true;
}

// Turns type text such as "nvarchar(max)", "decimal(10, 2)" or an alias-type name into a TypeSpec;
// aliases maps lower-cased alias names to their specs. Throws CatalogueError for unknown base
// names, unclosed or non-numeric parentheses and out-of-range time scales.
TypeSpec ParseTypeSpec(const std::string& textIn, const std::map<std::string, TypeSpec>& aliases) {
    std::string text = textIn;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    TypeSpec t;
    std::size_t paren = text.find('(');
    // substr(0, npos) takes the whole text when there are no parentheses. The base name is
    // lower-cased, and one enclosing pair of brackets, as in "[int]", is removed.
    std::string base = Lower(text.substr(0, paren));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (!base.empty() && base.front() == '[' && base.back() == ']')
        base = base.substr(1, base.size() - 2);
    auto alias = aliases.find(base);
    // An alias is used only when written without parentheses; it keeps the alias's base, length
    // and precision but reports the text as written, case kept, as its name. "myalias(10)" skips
    // this branch and must then be a known system type.
    if (alias != aliases.end() && paren == std::string::npos) {
        TypeSpec a = alias->second;
        a.name = text;
        return a;
    }
    t.base = base;
    t.name = base;
    if (paren != std::string::npos) {
        std::size_t close = text.find(')', paren);
        if (close == std::string::npos) throw CatalogueError("bad type '" + textIn + "'");
        // Spaces are removed, so "decimal(10, 2)" reads as "10,2", giving precision 10 and scale
        // 2; "MAX" in any case sets length -2.
        std::string inside = Lower(text.substr(paren + 1, close - paren - 1));
        inside.erase(std::remove(inside.begin(), inside.end(), ' '), inside.end());
        std::size_t comma = inside.find(',');
        try {
            if (inside == "max") {
                t.length = -2;
            } else if (base == "decimal" || base == "numeric") {
                // Without a comma, substr(0, npos) takes the whole text and scale is 0:
                // "numeric(5)" gives precision 5, scale 0.
                t.precision = std::stoi(inside.substr(0, comma));
                t.scale = comma == std::string::npos ? 0 : std::stoi(inside.substr(comma + 1));
            } else if (base == "float") {
                t.precision = std::stoi(inside);
            } else {
                t.length = std::stoi(inside);
            }
        } catch (const std::exception&) {
            // std::stoi's invalid_argument and out_of_range, as for "varchar(abc)", become the
            // same CatalogueError as an unclosed parenthesis.
            throw CatalogueError("bad type '" + textIn + "'");
        }
    }
    // Every system type of SQL Server 2005 to 2022 (sys.types with is_user_defined = 0).
    static const std::set<std::string> known = {"int",
                                                "smallint",
                                                "tinyint",
                                                "bigint",
                                                "bit",
                                                "decimal",
                                                "numeric",
                                                "money",
                                                "smallmoney",
                                                "float",
                                                "real",
                                                "datetime",
                                                "smalldatetime",
                                                "char",
                                                "varchar",
                                                "nchar",
                                                "nvarchar",
                                                "text",
                                                "ntext",
                                                "image",
                                                "binary",
                                                "varbinary",
                                                "timestamp",
                                                "rowversion",
                                                "uniqueidentifier",
                                                "sql_variant",
                                                "xml",
                                                "sysname",
                                                "date",
                                                "time",
                                                "datetime2",
                                                "datetimeoffset",
                                                "hierarchyid",
                                                "geometry",
                                                "geography"};
    // Checked only after the alias branch above, so alias names need not be in this set.
    if (!known.count(base)) throw CatalogueError("unknown type '" + textIn + "'");
    if (base == "rowversion") t.base = t.name = "timestamp";  // sp_columns shows the old name
    // time, datetime2 and datetimeoffset take a fractional-second scale of 0..7 or none; "time(8)"
    // and "time(max)" (length -2) are rejected.
    if ((base == "time" || base == "datetime2" || base == "datetimeoffset") &&
        (t.length < -1 || t.length > 7))
        throw CatalogueError("bad type '" + textIn + "'");
    // sysname is stored as nvarchar(128) but keeps "sysname" as its displayed name.
    if (base == "sysname") {
        t.base = "nvarchar";
        t.name = "sysname";
        t.length = 128;
    }
    // A decimal or numeric without parentheses defaults to precision 18, scale 0.
    if ((base == "decimal" || base == "numeric") && t.precision < 0) t.precision = 18, t.scale = 0;
    // A character or binary type still at length -1 after parsing, that is written without
    // parentheses, gets length 1, so "varchar" reads as varchar(1). Lengths of -2 (max) and
    // explicit lengths are kept.
    if ((base == "char" || base == "varchar" || base == "nchar" || base == "nvarchar" ||
         base == "binary" || base == "varbinary") &&
        t.length == -1)
        t.length = 1;
    return t;
}

// ---------------------------------------------------------------- loader

namespace {

struct Ctx {
    std::string where;
};

// Prefixes a location; nested calls build messages like "SERVER/Sales: tables 'Orders': primary
// key names unknown column 'Id'".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw CatalogueError(where + ": " + what);
}

// Missing or null keys give def. Integer values become their decimal text, so names or codes
// written as numbers still load; floats, booleans, arrays and objects throw.
std::string GetStr(const json& j, const char* key, const std::string& def = {}) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    throw CatalogueError(std::string("'") + key + "' must be a string");
}

// Accepts integers, booleans (true gives 1, false 0) and strings std::stoi can read, such as "42";
// floats and anything else throw.
int GetInt(const json& j, const char* key, int def) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (it->is_number_integer()) return it->get<int>();
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        try {
            return std::stoi(it->get<std::string>());
        } catch (...) {
        }
    }
    throw CatalogueError(std::string("'") + key + "' must be a number");
}

// Accepts booleans and integers, where any non-zero value is true; a string such as "true" throws.
bool GetBool(const json& j, const char* key, bool def) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return def;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number_integer()) return it->get<int>() != 0;
    throw CatalogueError(std::string("'") + key + "' must be true or false");
}

// A source text: a string kept exactly, or an array of lines joined with CR LF.
std::string GetSource(const json& j, const char* key) {
    // Lines are joined without a trailing CR LF: ["a", "b"] gives "a\r\nb". An element that is not
    // a string makes get<std::string> throw a json exception.
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_array()) {
        std::string s;
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (i) s += "\r\n";
            s += (*it)[i].get<std::string>();
        }
        return s;
    }
    throw CatalogueError(std::string("'") + key + "' must be a string or an array of lines");
}

// A present, non-null "description" becomes MS_Description first, then each key of "properties"
// follows. Non-string values keep their JSON text, so 5 becomes "5" and true becomes "true"; with
// nlohmann's default object type, the keys come in sorted order.
std::vector<ExtProp> GetProps(const json& j) {
    std::vector<ExtProp> props;
    std::string d = GetStr(j, "description");
    if (j.contains("description") && !j["description"].is_null())
        props.push_back({"MS_Description", d});
    if (j.contains("properties")) {
        for (auto& [k, v] : j["properties"].items())
            props.push_back({k, v.is_string() ? v.get<std::string>() : v.dump()});
    }
    return props;
}

// def is parsed the same way as a given value, so a missing key falls back to the default date
// text; anything ParseDateTime rejects throws with the offending text.
SqlDateTime GetDate(const json& j, const char* key, const std::string& def) {
    std::string s = GetStr(j, key, def);
    SqlDateTime d;
    if (!ParseDateTime(s, d))
        throw CatalogueError(std::string("'") + key + "' is not a date: " + s);
    return d;
}

// A stable GUID derived from a text (for ids the file leaves out).
SqlGuid DerivedGuid(const std::string& seed) {
    // Two 64-bit multiply-xor hashes over the seed's bytes fill the first and last eight storage
    // bytes. The same seed therefore always gives the same GUID, from load to load, and callers
    // fold server, job and package names into the seed.
    SqlGuid g;
    std::uint64_t h1 = 1469598103934665603ull, h2 = 1099511628211ull ^ 0x9E3779B97F4A7C15ull;
    for (unsigned char c : seed) {
        h1 = (h1 ^ c) * 1099511628211ull;
        h2 = (h2 ^ c) * 0x100000001B3ull + 0x9E37;
    }
    for (int i = 0; i < 8; ++i) {
        g.bytes[i] = static_cast<std::uint8_t>(h1 >> (8 * i));
        g.bytes[8 + i] = static_cast<std::uint8_t>(h2 >> (8 * i));
    }
    // bytes[7] is the first byte of the third text group and bytes[8] the first of the fourth, so
    // GuidText output always has a third group beginning with 4 and a fourth beginning with 8, 9,
    // A or B.
    g.bytes[7] = static_cast<std::uint8_t>((g.bytes[7] & 0x0F) | 0x40);
    g.bytes[8] = static_cast<std::uint8_t>((g.bytes[8] & 0x3F) | 0x80);
    return g;
}

// An empty or missing value derives the GUID from seed; a present value must parse as a GUID or
// the load fails.
SqlGuid GetGuid(const json& j, const char* key, const std::string& seed) {
    std::string s = GetStr(j, key);
    if (s.empty()) return DerivedGuid(seed);
    SqlGuid g;
    if (!ParseGuid(s, g)) throw CatalogueError(std::string("'") + key + "' is not a GUID: " + s);
    return g;
}

// A column is either a string "Name type [NOT NULL|NULL] [IDENTITY]" or an object with one key per
// attribute; both forms end in a ColumnDef whose type is resolved through aliases.
ColumnDef ParseColumn(const json& j, const std::map<std::string, TypeSpec>& aliases) {
    ColumnDef c;
    if (j.is_string()) {
        // "Name type [NOT NULL|NULL] [IDENTITY]"
        std::string s = j.get<std::string>();
        std::size_t i = 0;
        auto skip = [&] {
            while (i < s.size() && s[i] == ' ') ++i;
        };
        skip();
        // A bracketed name may hold spaces: "[Order Date] datetime" gives the name "Order Date".
        // Without brackets, the name runs to the first space.
        if (i < s.size() && s[i] == '[') {
            std::size_t close = s.find(']', i);
            if (close == std::string::npos) throw CatalogueError("bad column '" + s + "'");
            c.name = s.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            std::size_t e = s.find(' ', i);
            c.name = s.substr(i, e - i);
            // e is npos when the text holds only a name; i then jumps to the end, and the empty
            // type below is rejected.
            i = e == std::string::npos ? s.size() : e;
        }
        skip();
        std::size_t start = i;
        int depth = 0;
        // Parentheses are tracked, so a type with spaces inside, like "decimal(10, 2)", is taken
        // whole; the type ends at the first space outside them.
        while (i < s.size() && (depth > 0 || s[i] != ' ')) {
            if (s[i] == '(') depth++;
            if (s[i] == ')') depth--;
            ++i;
        }
        std::string type = s.substr(start, i - start);
        if (type.empty()) throw CatalogueError("column '" + s + "' has no type");
        c.type = ParseTypeSpec(type, aliases);
        // Flags are substring matches on the upper-cased rest, so "not null" in any case works and
        // a plain "NULL" changes nothing; IDENTITY also makes the column non-nullable.
        std::string rest = Upper(s.substr(i));
        if (rest.find("NOT NULL") != std::string::npos) c.nullable = false;
        if (rest.find("IDENTITY") != std::string::npos) c.identity = true, c.nullable = false;
        return c;
    }
    c.name = GetStr(j, "name");
    if (c.name.empty()) throw CatalogueError("a column without a name");
    c.type = ParseTypeSpec(GetStr(j, "type", "int"), aliases);
    c.identity = GetBool(j, "identity", false);
    // An identity column defaults to NOT NULL and any other column to nullable, unless "nullable"
    // says otherwise.
    c.nullable = GetBool(j, "nullable", !c.identity);
    // A default is recorded only when the key is present and not null, so even an empty string
    // counts as a default and later gets a constraint id and name in AssignTableIds.
    if (j.contains("default") && !j["default"].is_null()) c.defaultText = GetStr(j, "default");
    c.defaultName = GetStr(j, "default_name");
    c.computed = GetStr(j, "computed");
    c.persisted = GetBool(j, "persisted", false);
    c.collation = GetStr(j, "collation");
    c.sparse = GetBool(j, "sparse", false);
    c.rowGuid = GetBool(j, "rowguidcol", false);
    c.fileStream = GetBool(j, "filestream", false);
    c.hidden = GetBool(j, "hidden", false);
    c.masked = GetStr(j, "masked");
    // Only "row start" (1) and "row end" (2), in any case, mark a temporal period column; an
    // absent value leaves generated as it was.
    std::string generated = Lower(GetStr(j, "generated"));
    if (generated == "row start")
        c.generated = 1;
    else if (generated == "row end")
        c.generated = 2;
    else if (!generated.empty())
        throw CatalogueError("generated must be \"row start\" or \"row end\"");
    // Identity seed and increment stay as text, defaulting to "1".
    c.identitySeed = GetStr(j, "identity_seed", "1");
    c.identityIncrement = GetStr(j, "identity_increment", "1");
    c.xmlCollection = GetStr(j, "xml_collection");
    c.props = GetProps(j);
    return c;
}

// The string form "name type [output|out|readonly]" is split at whitespace, so its type must be
// written without spaces, as "decimal(10,2)". Only the object form reads extended properties.
ParamDef ParseParam(const json& j, const std::map<std::string, TypeSpec>& aliases) {
    ParamDef p;
    if (j.is_string()) {
        std::istringstream in(j.get<std::string>());
        std::string type, flag;
        in >> p.name >> type >> flag;
        p.type = ParseTypeSpec(type, aliases);
        p.output = IEquals(flag, "output") || IEquals(flag, "out");
        p.readOnly = IEquals(flag, "readonly");
    } else {
        p.name = GetStr(j, "name");
        p.type = ParseTypeSpec(GetStr(j, "type", "int"), aliases);
        p.output = GetBool(j, "output", false);
        // A parameter whose type resolved to the base "table type" defaults to READONLY.
        p.readOnly = GetBool(j, "readonly", p.type.base == "table type");
        p.props = GetProps(j);
    }
    if (p.name.empty()) throw CatalogueError("a parameter without a name");
    // A name without a leading '@' gets one: "id" becomes "@id".
    if (p.name[0] != '@') p.name = "@" + p.name;
    return p;
}

// Reads a list of names either from a JSON array or from comma-separated text: " Id , Name DESC"
// gives "Id" and "Name DESC". Leading spaces are dropped while reading and trailing spaces
// afterwards; an empty item between two commas is kept, and a trailing comma adds nothing.
std::vector<std::string> GetNames(const json& j, const char* key) {
    std::vector<std::string> out;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return out;
    if (it->is_string()) {
        std::string s = it->get<std::string>();
        std::string cur;
        for (char c : s) {
            if (c == ',') {
                out.push_back(cur);
                cur.clear();
            } else if (c != ' ' || !cur.empty()) {
                cur.push_back(c);
            }
        }
        if (!cur.empty()) out.push_back(cur);
    } else {
        for (const auto& e : *it) out.push_back(e.get<std::string>());
    }
    for (auto& s : out)
        while (!s.empty() && s.back() == ' ') s.pop_back();
    return out;
}

// Codes: cascade 0, no action 1 (also for an empty or missing value), set null 2, set default 3.
// An underscore may replace the space.
int RuleCode(const std::string& s) {
    std::string l = Lower(s);
    if (l.empty() || l == "no action" || l == "no_action") return 1;
    if (l == "cascade") return 0;
    if (l == "set null" || l == "set_null") return 2;
    if (l == "set default" || l == "set_default") return 3;
    throw CatalogueError("unknown referential action '" + s + "'");
}

// What the catalog views add to an index (or a PRIMARY KEY / UNIQUE constraint's index).
void ReadIndexExtras(const json& j, IndexDef& idx) {
    // Accepts only "columnstore", "hash", "xml", "spatial" (any case) or no type. Compression is
    // upper-cased with default "NONE", and a hash index defaults to 1024 buckets while other
    // indexes get 0.
    idx.type = Lower(GetStr(j, "type"));
    if (!idx.type.empty() && idx.type != "columnstore" && idx.type != "hash" && idx.type != "xml" &&
        idx.type != "spatial")
        throw CatalogueError("index type must be columnstore, hash, xml or spatial");
    idx.included = GetNames(j, "include");
    idx.filter = GetStr(j, "filter");
    idx.fillFactor = GetInt(j, "fill_factor", 0);
    idx.compression = Upper(GetStr(j, "compression", "NONE"));
    idx.disabled = GetBool(j, "disabled", false);
    idx.bucketCount = GetInt(j, "bucket_count", idx.type == "hash" ? 1024 : 0);
}

// Reads the "checks" array, where a definition is required and not_trusted defaults to the
// disabled flag; a check naming a column is validated against the table by the caller.
std::vector<CheckDef> ReadChecks(const json& j) {
    std::vector<CheckDef> checks;
    if (!j.contains("checks")) return checks;
    for (const auto& cj : j["checks"]) {
        CheckDef c;
        c.name = GetStr(cj, "name");
        c.definition = GetStr(cj, "definition");
        if (c.definition.empty()) throw CatalogueError("a check constraint without a definition");
        c.column = GetStr(cj, "column");
        c.disabled = GetBool(cj, "disabled", false);
        c.notTrusted = GetBool(cj, "not_trusted", c.disabled);
        c.notForReplication = GetBool(cj, "not_for_replication", false);
        c.props = GetProps(cj);
        checks.push_back(c);
    }
    return checks;
}

// SQL Server's name for a constraint it named itself: PREFIX__table__column__objectid (hex),
// table and column cut to 9 characters (the column part left out for table constraints).
std::string SystemConstraintName(const std::string& prefix, const std::string& table,
                                 const std::string& column, int objectId) {
    char hex[16];
    // Example: object id 245575913 prints as "0EA330E9". The hex id ends the name, after the
    // prefix and the cut table and column parts, each followed by "__".
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(objectId));
    std::string name = prefix + "__" + Utf16Prefix(table, 9) + "__";
    if (!column.empty()) name += Utf16Prefix(column, 9) + "__";
    return name + hex;
}

// An object's raw "depends_on" entries, kept by the object's position in db.objects until every
// object is loaded and indexed, so forward references resolve.
struct PendingDependency {
    int object;
    json spec;
};

// One Loader reads every server of a catalogue; objectCounter_ and pending_ are its only state,
// and both belong to the database being loaded.
class Loader {
  public:
    // Server defaults: name "SQLSERVER", version 2005 and system objects on; the version string
    // defaults from the parsed version.
    Server LoadServer(const json& j) {
        Server s;
        s.name = GetStr(j, "name", "SQLSERVER");
        s.aliases = GetNames(j, "aliases");
        std::string v = GetStr(j, "version", "2005");
        s.version = ParseVersion(v);
        s.systemObjects = GetBool(j, "system_objects", true);
        s.versionString = GetStr(j, "version_string", DefaultVersionString(s.version));
        s.encryption = GetStr(j, "encryption");
        s.userConnections = GetInt(j, "user_connections", 0);
        // user_connections defaults to 0, and any value outside 0..32767 stops the load.
        if (s.userConnections < 0 || s.userConnections > 32767)
            throw std::runtime_error("server '" + s.name + "': user_connections must be 0..32767");
        // Encryption is either empty, meaning unset, or a text that ParseEncryptionSetting
        // accepts.
        if (!s.encryption.empty() && !ParseEncryptionSetting(s.encryption))
            throw CatalogueError("server '" + s.name +
                                 "': encryption must be off, on or not-supported");
        if (j.contains("logins")) {
            for (const auto& l : j["logins"]) {
                Login login;
                login.name = GetStr(l, "name");
                login.password = GetStr(l, "password");
                // Logins default to database master and schema dbo.
                login.defaultDatabase = GetStr(l, "default_database", "master");
                login.defaultSchema = GetStr(l, "default_schema", "dbo");
                s.logins.push_back(login);
            }
        }
        if (j.contains("databases")) {
            for (const auto& d : j["databases"]) {
                std::string where = s.name + "/" + GetStr(d, "name");
                try {
                    // Errors from one database are re-thrown with "server/database" in front.
                    // Databases keep file order, which becomes their positions in databaseIndex.
                    s.databases.push_back(LoadDatabase(d, s));
                } catch (const CatalogueError& e) {
                    Fail(where, e.what());
                } catch (const json::exception& e) {
                    Fail(where, e.what());
                }
            }
        }
        // master, msdb, tempdb and model always exist. Any the file leaves out is loaded from an
        // object with only a name, so it still gets the built-in schemas and filegroup PRIMARY;
        // master and msdb also get system objects when the server has them on.
        for (const char* implicit : {"master", "msdb", "tempdb", "model"}) {
            bool found = false;
            for (const auto& d : s.databases)
                if (IEquals(d.name, implicit)) found = true;
            if (!found) {
                json empty = json::object();
                empty["name"] = implicit;
                s.databases.push_back(LoadDatabase(empty, s));
            }
        }
        // Duplicate database names are caught here, case-insensitively and after the implicit ones
        // are added. Listing "Master" explicitly is fine, but listing "Sales" twice fails.
        for (std::size_t i = 0; i < s.databases.size(); ++i) {
            if (!s.databaseIndex.emplace(Lower(s.databases[i].name), static_cast<int>(i)).second)
                Fail(s.name, "database '" + s.databases[i].name + "' listed twice");
        }
        try {
            // Jobs and DTS packages are server-level, and their errors are reported under
            // "<server>/msdb".
            LoadMsdb(j, s);
        } catch (const CatalogueError& e) {
            Fail(s.name + "/msdb", e.what());
        }
        // Faults keep file order, and procedure names are lower-cased. delay_ms defaults to 0 and
        // drop_after_rows to -1; a given "error" defaults to number 50000, severity 16, state 1,
        // and without one error stays unset.
        if (j.contains("faults")) {
            for (const auto& f : j["faults"]) {
                Fault fault;
                fault.procedure = Lower(GetStr(f, "procedure"));
                fault.database = GetStr(f, "database");
                fault.contains = GetStr(f, "contains");
                fault.delayMs = GetInt(f, "delay_ms", 0);
                fault.dropAfterRows = GetInt(f, "drop_after_rows", -1);
                if (f.contains("error")) {
                    const json& e = f["error"];
                    Message m;
                    m.number = GetInt(e, "number", 50000);
                    m.severity = GetInt(e, "severity", 16);
                    m.state = GetInt(e, "state", 1);
                    m.text = GetStr(e, "message");
                    fault.error = m;
                }
                // ends_batch is read only when it is a JSON boolean; any other value leaves the
                // Fault's own default.
                if (f.contains("ends_batch") && f["ends_batch"].is_boolean())
                    fault.endsBatch = f["ends_batch"].get<bool>();
                s.faults.push_back(fault);
            }
        }
        return s;
    }

  private:
    // Accepts version and year forms in any case: "8" or "8.00.2039" gives 2000, "9.x" gives 2005,
    // "10.50" gives 2008 (starts with "10", at most five characters, has a dot), "2008 R2" gives
    // 2008 and "11.0" gives 2012. Any other number 2000..2099 stands for itself, so "2019" gives
    // 2019, while "10" and "12.0" read as 10 and 12 and are rejected.
    static int ParseVersion(const std::string& v) {
        std::string l = Lower(v);
        if (l == "8" || l.rfind("8.", 0) == 0 || l == "2000") return 2000;
        if (l == "9" || l.rfind("9.", 0) == 0 || l == "2005") return 2005;
        if (l.rfind("10", 0) == 0 && l.size() <= 5 && l.find('.') != std::string::npos) return 2008;
        if (l.rfind("2008", 0) == 0) return 2008;
        if (l.rfind("11.", 0) == 0) return 2012;
        try {
            int n = std::stoi(l);
            if (n >= 2000 && n < 2100) return n;
        } catch (...) {
        }
        throw CatalogueError("unknown server version '" + v + "'");
    }

    // Used only when the file gives no version_string: 2000 and 2005 get fixed multi-line texts,
    // and later versions get a short text built from the year.
    static std::string DefaultVersionString(int version) {
        if (version < 2005)
            return "Microsoft SQL Server  2000 - 8.00.2039 (Intel X86) \n\tMay  3 2005 23:18:38 "
                   "\n\tCopyright (c) 1988-2003 Microsoft Corporation\n\tStandard Edition on "
                   "Windows NT 5.2 (Build 3790: Service Pack 2)\n";
        if (version < 2008)
            return "Microsoft SQL Server 2005 - 9.00.5000.00 (Intel X86) \n\tDec 10 2010 "
                   "10:56:29 \n\tCopyright (c) 1988-2005 Microsoft Corporation\n\tStandard "
                   "Edition on Windows NT 5.2 (Build 3790: Service Pack 2)\n";
        return "Microsoft SQL Server " + std::to_string(version) +
               " (Vellumark stand-in)\n\tStandard Edition\n";
    }

    // Object ids step by 16: the first call in a database gives 245575913 and the second
    // 245575929. Every call advances the counter, including calls whose result is not used.
    int NextObjectId() { return 245575913 + 16 * (objectCounter_++); }

    Database LoadDatabase(const json& j, const Server& server) {
        Database db;
        db.name = GetStr(j, "name");
        if (db.name.empty()) throw CatalogueError("a database without a name");
        std::string state = Lower(GetStr(j, "state", "online"));
        if (state != "online" && state != "offline")
            throw CatalogueError("state must be online or offline");
        db.online = state == "online";
        db.fullTextEnabled = GetBool(j, "fulltext_enabled", true);
        db.props = GetProps(j);
        // Reset per database, so every database numbers its objects from the same first id and no
        // dependency spec from an earlier database carries over.
        objectCounter_ = 0;
        pending_.clear();

        // Keeps the Database's own default collation when the file names none.
        db.collation = GetStr(j, "collation", db.collation);
        // Types come before tables, views and routines because their columns and parameters
        // resolve type names through db.aliasTypes; an alias type may also build on one listed
        // before it.
        if (j.contains("types")) {
            for (const auto& t : j["types"]) {
                UserType ut;
                ut.name = GetStr(t, "name");
                ut.schema = GetStr(t, "schema", "dbo");
                ut.props = GetProps(t);
                if (t.contains("columns")) {
                    // A table type: its columns, keys, indexes and checks as a table has them.
                    DbObject shape = LoadTableLike(t, db, ObjectKind::Table);
                    // Only the shape is kept: the table type is not added to db.objects, and its
                    // constraint ids come later from AssignCatalogIds.
                    ut.isTable = true;
                    ut.columns = std::move(shape.columns);
                    ut.indexes = std::move(shape.indexes);
                    ut.checks = std::move(shape.checks);
                    ut.memoryOptimized = shape.memoryOptimized;
                    TypeSpec ts;
                    ts.base = "table type";
                    ts.name = ut.name;
                    ut.base = ts;
                    // Registering the table type as an alias with base "table type" lets
                    // parameters name it, and ParseParam then defaults them to READONLY.
                    db.aliasTypes[Lower(ut.name)] = ts;
                } else {
                    TypeSpec ts = ParseTypeSpec(GetStr(t, "base"), db.aliasTypes);
                    ts.name = ut.name;
                    ut.base = ts;
                    ut.nullable = GetBool(t, "nullable", true);
                    db.aliasTypes[Lower(ts.name)] = ts;
                }
                db.userTypes.push_back(std::move(ut));
            }
        }
        // Filegroups, partition functions and schemes are loaded before any table so later checks
        // can find them; partition function types resolve through the aliases above.
        LoadStorage(j, db);
        // Schemas: SQL Server 2005's built-in ones, then those of the file.
        bool is2005 = server.Is2005Class();
        // dbo is schema 1 on every version; 2005-class servers also get guest, INFORMATION_SCHEMA
        // and sys with ids 2 to 4.
        db.schemas.push_back({"dbo", 1, 1, {}});
        if (is2005) {
            db.schemas.push_back({"guest", 2, 2, {}});
            db.schemas.push_back({"INFORMATION_SCHEMA", 3, 3, {}});
            db.schemas.push_back({"sys", 4, 4, {}});
        }
        // Schemas from the file start at id 5.
        int nextSchemaId = 5;
        if (j.contains("schemas")) {
            for (const auto& sj : j["schemas"]) {
                std::string n = GetStr(sj, "name");
                SchemaDef* existing = nullptr;
                // A schema already present, built in or listed earlier, is not duplicated; the
                // entry then only updates its principal id and adds its properties.
                for (auto& s : db.schemas)
                    if (IEquals(s.name, n)) existing = &s;
                if (!existing) {
                    // GetInt's default argument is evaluated every time, so nextSchemaId advances
                    // for each new schema even when it has its own id: schemas "a" (no id), "b"
                    // (id 20) and "c" (no id) get 5, 20 and 7.
                    db.schemas.push_back({n, GetInt(sj, "id", nextSchemaId++), 1, {}});
                    // existing points into db.schemas and is used before the next push_back, while
                    // it is still valid.
                    existing = &db.schemas.back();
                }
                existing->principalId = GetInt(sj, "principal_id", existing->principalId);
                auto props = GetProps(sj);
                existing->props.insert(existing->props.end(), props.begin(), props.end());
            }
        }
        // Fixed-role schemas come after the file's own, and only under names the file has not
        // already used.
        if (is2005) {
            const char* roles[] = {"db_owner",      "db_accessadmin",    "db_securityadmin",
                                   "db_ddladmin",   "db_backupoperator", "db_datareader",
                                   "db_datawriter", "db_denydatareader", "db_denydatawriter"};
            const int ids[] = {16384, 16385, 16386, 16387, 16389, 16390, 16391, 16392, 16393};
            for (int i = 0; i < 9; ++i)
                if (!db.FindSchema(roles[i])) db.schemas.push_back({roles[i], ids[i], ids[i], {}});
        }
        // Objects, types, sequences, synonyms and XML collections may name schemas never declared;
        // those schemas are created after everything is loaded, with principal 1 and the next
        // schema id.
        auto ensureSchema = [&](const std::string& n) {
            if (!db.FindSchema(n)) db.schemas.push_back({n, nextSchemaId++, 1, {}});
        };

        // Runs fn on each element of j[key]. Its errors gain a prefix like "tables 'Orders'", and
        // LoadServer adds the server and database in front.
        auto loadList = [&](const char* key, auto fn) {
            if (!j.contains(key)) return;
            for (const auto& oj : j[key]) {
                std::string where = std::string(key) + " '" + GetStr(oj, "name") + "'";
                try {
                    fn(oj);
                } catch (const CatalogueError& e) {
                    Fail(where, e.what());
                } catch (const json::exception& e) {
                    Fail(where, e.what());
                }
            }
        };
        loadList("tables", [&](const json& oj) {
            AddObject(db, LoadTableLike(oj, db, ObjectKind::Table), oj);
        });
        // Views go through the same reader as tables, so they may declare columns, keys and
        // indexes too.
        loadList("views", [&](const json& oj) {
            AddObject(db, LoadTableLike(oj, db, ObjectKind::View), oj);
        });
        loadList("procedures", [&](const json& oj) {
            DbObject o = LoadRoutine(oj, db, ObjectKind::Procedure);
            AddObject(db, std::move(o), oj);
        });
        loadList("functions", [&](const json& oj) {
            std::string kind = Lower(GetStr(oj, "kind", "scalar"));
            // A throw-expression in the last arm rejects any other kind; "multi-statement" and
            // "tvf" are other spellings of "table".
            ObjectKind k = kind == "scalar"   ? ObjectKind::ScalarFunction
                           : kind == "inline" ? ObjectKind::InlineFunction
                           : (kind == "table" || kind == "multi-statement" || kind == "tvf")
                               ? ObjectKind::TableFunction
                               : throw CatalogueError("kind must be scalar, inline or table");
            AddObject(db, LoadRoutine(oj, db, k), oj);
        });
        // Sequences default to bigint, start 1 and step 1. Without explicit limits, tinyint gets
        // 0..255, smallint and int their own ranges, and any other type the bigint range; the
        // current value defaults to the start.
        loadList("sequences", [&](const json& oj) {
            SequenceDef q;
            q.name = GetStr(oj, "name");
            q.schema = GetStr(oj, "schema", "dbo");
            q.type = ParseTypeSpec(GetStr(oj, "type", "bigint"), db.aliasTypes);
            q.start = GetStr(oj, "start", "1");
            q.increment = GetStr(oj, "increment", "1");
            q.minimum = GetStr(oj, "minimum", MinimumOf(q.type.base));
            q.maximum = GetStr(oj, "maximum", MaximumOf(q.type.base));
            q.current = GetStr(oj, "current", q.start);
            q.cycle = GetBool(oj, "cycle", false);
            q.cached = GetBool(oj, "cached", true);
            q.cacheSize = GetInt(oj, "cache", 0);
            q.props = GetProps(oj);
            db.sequences.push_back(q);
        });
        loadList("synonyms", [&](const json& oj) {
            SynonymDef y;
            y.name = GetStr(oj, "name");
            y.schema = GetStr(oj, "schema", "dbo");
            y.target = GetStr(oj, "target");
            if (y.target.empty()) throw CatalogueError("a synonym without a target");
            y.props = GetProps(oj);
            db.synonyms.push_back(y);
        });
        loadList("xml_schema_collections", [&](const json& oj) {
            XmlCollectionDef x;
            x.name = GetStr(oj, "name");
            x.schema = GetStr(oj, "schema", "dbo");
            x.props = GetProps(oj);
            db.xmlCollections.push_back(x);
        });
        // DDL trigger events are upper-cased; these triggers are kept in their own list, not in
        // db.objects.
        loadList("ddl_triggers", [&](const json& oj) {
            DdlTriggerDef t;
            t.name = GetStr(oj, "name");
            for (auto& e : GetNames(oj, "events")) t.events.push_back(Upper(e));
            t.source = GetSource(oj, "source");
            t.disabled = GetBool(oj, "disabled", false);
            t.props = GetProps(oj);
            db.ddlTriggers.push_back(t);
        });
        // Catalog ids start at 5, and as with schemas, the counter advances for each catalog
        // whether or not it has its own id.
        if (j.contains("fulltext_catalogs")) {
            int id = 5;
            for (const auto& c : j["fulltext_catalogs"]) {
                FullTextCatalog ft;
                ft.name = GetStr(c, "name");
                ft.id = GetInt(c, "id", id++);
                ft.path =
                    GetStr(c, "path", "C:\\Program Files\\Microsoft SQL Server\\MSSQL\\FTData");
                ft.status = GetInt(c, "status", 0);
                db.fullTextCatalogs.push_back(ft);
            }
        }
        // tempdb and model never get system objects, and no database gets them when the server
        // turns them off.
        if (server.systemObjects && !IEquals(db.name, "tempdb") && !IEquals(db.name, "model"))
            AddSystemObjects(db, server);
        // Runs after the system objects are in, so schemas they use exist as well.
        for (auto& o : db.objects) ensureSchema(o.schema);
        for (auto& t : db.userTypes) ensureSchema(t.schema);
        for (auto& q : db.sequences) ensureSchema(q.schema);
        for (auto& y : db.synonyms) ensureSchema(y.schema);
        for (auto& x : db.xmlCollections) ensureSchema(x.schema);

        // These passes need this order. BuildIndexes fills the name maps that ResolveName uses,
        // and foreign keys and dependencies resolve against them. AssignCatalogIds draws its ids
        // after every object's, and the property list is flattened last because it reads all those
        // ids.
        BuildIndexes(db);
        ResolveForeignKeys(db);
        ResolveDependencies(db);
        ResolveFullText(db);
        BuildListOrders(db);
        AssignCatalogIds(db);
        // LoadSecurityAndStorage receives NextObjectId, so anything it numbers continues the same
        // id sequence.
        LoadSecurityAndStorage(j, db, [this] { return NextObjectId(); });
        BuildFlatProps(db);
        return db;
    }

    // Bounds as decimal text for a sequence type without explicit limits.
    static std::string MinimumOf(const std::string& base) {
        if (base == "tinyint") return "0";
        if (base == "smallint") return "-32768";
        if (base == "int") return "-2147483648";
        return "-9223372036854775808";
    }
    static std::string MaximumOf(const std::string& base) {
        if (base == "tinyint") return "255";
        if (base == "smallint") return "32767";
        if (base == "int") return "2147483647";
        return "9223372036854775807";
    }

    // Filegroups (PRIMARY always, first), partition functions and schemes.
    static void LoadStorage(const json& j, Database& db) {
        // PRIMARY is data space 1 and the default until a listed filegroup claims the default; an
        // entry named PRIMARY is skipped, since PRIMARY already exists.
        db.dataSpaces.push_back({"PRIMARY", 1, false, true, {}, {}, {}});
        int nextId = 2;
        if (j.contains("filegroups")) {
            for (const auto& fj : j["filegroups"]) {
                // A filegroup may be a plain name or an object with "default" and properties; ids
                // follow file order from 2.
                std::string n = fj.is_string() ? fj.get<std::string>() : GetStr(fj, "name");
                if (IEquals(n, "PRIMARY")) continue;
                DataSpaceDef d{n, nextId++, false, false, {}, {}, {}};
                if (fj.is_object()) {
                    d.isDefault = GetBool(fj, "default", false);
                    d.props = GetProps(fj);
                }
                // Marking a listed filegroup default clears PRIMARY's flag.
                if (d.isDefault) db.dataSpaces.front().isDefault = false;
                db.dataSpaces.push_back(d);
            }
        }
        if (j.contains("partition_functions")) {
            // Partition function ids start at 65536 and partition scheme ids at 65601. Boundaries
            // are kept as text, with non-string values as their JSON text.
            int id = 65536;
            for (const auto& fj : j["partition_functions"]) {
                PartitionFunctionDef f;
                f.name = GetStr(fj, "name");
                f.type = ParseTypeSpec(GetStr(fj, "type", "int"), db.aliasTypes);
                std::string range = Lower(GetStr(fj, "range", "left"));
                if (range != "left" && range != "right")
                    throw CatalogueError("partition function range must be left or right");
                f.rangeRight = range == "right";
                if (fj.contains("boundaries"))
                    for (const auto& b : fj["boundaries"])
                        f.boundaries.push_back(b.is_string() ? b.get<std::string>() : b.dump());
                f.functionId = id++;
                f.props = GetProps(fj);
                db.partitionFunctions.push_back(f);
            }
        }
        if (j.contains("partition_schemes")) {
            int id = 65601;
            for (const auto& sj : j["partition_schemes"]) {
                DataSpaceDef d;
                d.name = GetStr(sj, "name");
                d.id = id++;
                d.isScheme = true;
                d.function = GetStr(sj, "function");
                const PartitionFunctionDef* f = nullptr;
                // A scheme's function must be listed; every partition function is read before any
                // scheme.
                for (const auto& pf : db.partitionFunctions)
                    if (IEquals(pf.name, d.function)) f = &pf;
                if (!f)
                    throw CatalogueError("partition scheme '" + d.name +
                                         "' uses unknown function '" + d.function + "'");
                d.filegroups = GetNames(sj, "filegroups");
                // A function with n boundaries makes n + 1 partitions. Missing filegroups repeat
                // the last one listed, or PRIMARY when none is: 3 boundaries with ["FG1", "FG2"]
                // give FG1, FG2, FG2, FG2.
                std::size_t partitions = f->boundaries.size() + 1;
                if (d.filegroups.empty()) d.filegroups = {"PRIMARY"};
                while (d.filegroups.size() < partitions)
                    d.filegroups.push_back(d.filegroups.back());
                for (const auto& fg : d.filegroups)
                    if (!db.FindDataSpace(fg))
                        throw CatalogueError("partition scheme '" + d.name +
                                             "' uses unknown filegroup '" + fg + "'");
                d.props = GetProps(sj);
                db.dataSpaces.push_back(d);
            }
        }
    }

    // Ids of what only the catalog views show, given after every object so that the objects
    // keep the ids they had before these were modelled.
    void AssignCatalogIds(Database& db) {
        // Only tables are walked in this loop; each gets its default, check and key-constraint ids
        // first, then its foreign-key ids.
        for (std::size_t oi = 0; oi < db.objects.size(); ++oi) {
            DbObject& o = db.objects[oi];
            if (o.kind != ObjectKind::Table) continue;
            AssignTableIds(o.name, o.columns, o.indexes, o.checks);
            for (auto& fk : o.foreignKeys) fk.objectId = NextObjectId();
            // A partitioned table's scheme must exist and be a partition scheme, not a plain
            // filegroup.
            if (!o.partitionScheme.empty()) {
                const DataSpaceDef* ps = db.FindDataSpace(o.partitionScheme);
                if (!ps || !ps->isScheme)
                    Fail(o.name, "partition scheme '" + o.partitionScheme + "' is not defined");
            }
            if (!o.historyTable.empty()) {
                // The history table name is resolved from the table's own schema. The history
                // table records which table it serves by position, and the temporal table keeps
                // the history table's object id.
                int h = ResolveName(db, o.historyTable, o.schema);
                if (h < 0 || db.objects[static_cast<std::size_t>(h)].kind != ObjectKind::Table)
                    Fail(o.name, "history table '" + o.historyTable + "' is not a table");
                db.objects[static_cast<std::size_t>(h)].historyOf = static_cast<int>(oi);
                o.historyObjectId = db.objects[static_cast<std::size_t>(h)].objectId;
            }
            for (auto& c : o.columns)
                if (!c.xmlCollection.empty()) {
                    bool found = false;
                    for (const auto& x : db.xmlCollections)
                        if (IEquals(x.name, c.xmlCollection)) found = true;
                    if (!found)
                        Fail(o.name,
                             "xml schema collection '" + c.xmlCollection + "' is not defined");
                }
        }
        // User type ids start at 257 in file order. A table type also gets an object id, and its
        // shape is named "TT_<type>_<object id in 8 hex digits>" for its system constraint names.
        int userTypeId = 257;
        for (auto& t : db.userTypes) {
            t.userTypeId = userTypeId++;
            if (!t.isTable) continue;
            t.tableObjectId = NextObjectId();
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(t.tableObjectId));
            AssignTableIds(std::string("TT_") + t.name + "_" + hex, t.columns, t.indexes, t.checks);
        }
        // Sequences, synonyms and DDL triggers get ids after all tables and table types, in that
        // order.
        for (auto& q : db.sequences) q.objectId = NextObjectId();
        for (auto& y : db.synonyms) y.objectId = NextObjectId();
        for (auto& t : db.ddlTriggers) t.objectId = NextObjectId();
        int xmlId = 65536;
        for (auto& x : db.xmlCollections) x.id = xmlId++;
    }

    // Ids for one table's constraints, in a fixed order: column defaults, checks, then key
    // constraints. With the index order LoadTableLike builds, a clustered primary key, a unique
    // key and an index get index ids 1, 2 and 3; a hash index never takes id 1.
    void AssignTableIds(const std::string& table, std::vector<ColumnDef>& columns,
                        std::vector<IndexDef>& indexes, std::vector<CheckDef>& checks) {
        for (auto& c : columns) {
            if (!c.defaultText) continue;
            c.defaultObjectId = NextObjectId();
            // An unnamed default gets a system-style name built from its own id, so the id has to
            // be drawn first.
            if (c.defaultName.empty())
                c.defaultName = SystemConstraintName("DF", table, c.name, c.defaultObjectId);
        }
        for (auto& c : checks) {
            c.objectId = NextObjectId();
            // A table-level check has no column, so its name has only the table part.
            if (c.name.empty()) c.name = SystemConstraintName("CK", table, c.column, c.objectId);
        }
        int next = 2;
        for (auto& idx : indexes) {
            idx.indexId = idx.clustered && idx.type != "hash" ? 1 : next++;
            if (idx.primaryKey || idx.uniqueKey) idx.constraintObjectId = NextObjectId();
        }
    }

    // Adds one object and its triggers to db.objects. Triggers, dependencies and the name maps
    // refer to an object by this position, not by its id.
    void AddObject(Database& db, DbObject o, const json& oj) {
        int idx = static_cast<int>(db.objects.size());
        // The file may fix an object id, but NextObjectId() is still called as the default
        // argument, so the counter moves on either way.
        o.objectId = GetInt(oj, "object_id", NextObjectId());
        // Triggers are built before the object is pushed, so a bad trigger entry throws with
        // db.objects unchanged.
        std::vector<DbObject> triggers;
        if (oj.contains("triggers")) {
            for (const auto& tj : oj["triggers"]) {
                DbObject t;
                t.kind = ObjectKind::Trigger;
                t.schema = o.schema;
                t.name = GetStr(tj, "name");
                if (t.name.empty()) throw CatalogueError("a trigger without a name");
                // Events come from "on" or, if that gives none, "events"; any value other than
                // insert, update or delete throws.
                std::vector<std::string> events = GetNames(tj, "on");
                if (events.empty()) events = GetNames(tj, "events");
                for (auto& e : events) {
                    std::string l = Lower(e);
                    if (l == "insert")
                        t.onInsert = true;
                    else if (l == "update")
                        t.onUpdate = true;
                    else if (l == "delete")
                        t.onDelete = true;
                    else
                        throw CatalogueError("trigger event must be insert, update or delete");
                }
                t.insteadOf = GetBool(tj, "instead_of", false);
                t.source = GetSource(tj, "source");
                t.encrypted = GetBool(tj, "encrypted", false);
                t.props = GetProps(tj);
                // parent is the table's position, known before the push because the table goes at
                // the end.
                t.parent = idx;
                triggers.push_back(std::move(t));
            }
        }
        // Triggers are pushed right after their table, so their positions follow it and their ids
        // are drawn after its own.
        db.objects.push_back(std::move(o));
        if (oj.contains("depends_on")) pending_.push_back({idx, oj["depends_on"]});
        std::size_t k = 0;
        for (auto& t : triggers) {
            int tidx = static_cast<int>(db.objects.size());
            t.objectId = NextObjectId();
            db.objects[static_cast<std::size_t>(idx)].triggers.push_back(tidx);
            // The k-th trigger built above came from the k-th JSON entry, so that entry is read
            // again for its "depends_on".
            const json& tj = oj["triggers"][k++];
            db.objects.push_back(std::move(t));
            if (tj.contains("depends_on")) pending_.push_back({tidx, tj["depends_on"]});
        }
    }

    // Reads what tables, views and table types share. Column names are checked against the
    // object's own columns here; references to other objects wait for ResolveForeignKeys and
    // AssignCatalogIds.
    DbObject LoadTableLike(const json& j, Database& db, ObjectKind kind) {
        DbObject o;
        o.kind = kind;
        o.name = GetStr(j, "name");
        if (o.name.empty()) throw CatalogueError("an object without a name");
        o.schema = GetStr(j, "schema", "dbo");
        o.props = GetProps(j);
        o.source = GetSource(j, "source");
        o.encrypted = GetBool(j, "encrypted", false);
        if (j.contains("columns")) {
            for (const auto& cj : j["columns"]) o.columns.push_back(ParseColumn(cj, db.aliasTypes));
        }
        // Ordinals start at 1 in file order, and a repeated column name, in any case, throws.
        for (std::size_t i = 0; i < o.columns.size(); ++i) {
            o.columns[i].ordinal = static_cast<int>(i) + 1;
            for (std::size_t k = 0; k < i; ++k)
                if (IEquals(o.columns[k].name, o.columns[i].name))
                    throw CatalogueError("column '" + o.columns[i].name + "' listed twice");
        }
        auto checkColumns = [&](const std::vector<std::string>& cols, const std::string& what) {
            for (const auto& c : cols)
                if (o.ColumnIndex(c) < 0)
                    throw CatalogueError(what + " names unknown column '" + c + "'");
        };
        if (j.contains("primary_key") && !j["primary_key"].is_null()) {
            const json& pk = j["primary_key"];
            IndexDef idx;
            // A short primary key, given as a name list or comma text, is clustered and named
            // "PK_<table>". The object form can set the name, clustering, filegroup and index
            // extras.
            if (pk.is_array() || pk.is_string()) {
                json wrap = json::object();
                wrap["columns"] = pk;
                o.primaryKey = GetNames(wrap, "columns");
                o.primaryKeyName = "PK_" + o.name;
                idx.clustered = true;
            } else {
                o.primaryKey = GetNames(pk, "columns");
                o.primaryKeyName = GetStr(pk, "name", "PK_" + o.name);
                idx.clustered = GetBool(pk, "clustered", true);
                idx.filegroup = GetStr(pk, "filegroup", "PRIMARY");
                idx.props = GetProps(pk);
                ReadIndexExtras(pk, idx);
            }
            if (o.primaryKey.empty()) throw CatalogueError("primary key without columns");
            checkColumns(o.primaryKey, "primary key");
            // Key columns become NOT NULL whatever their definition said.
            for (const auto& c : o.primaryKey)
                o.columns[static_cast<std::size_t>(o.ColumnIndex(c))].nullable = false;
            idx.name = o.primaryKeyName;
            idx.unique = idx.primaryKey = true;
            // Index key columns take the table's spelling of each name, not the key list's.
            for (const auto& c : o.primaryKey)
                idx.columns.push_back(
                    {o.columns[static_cast<std::size_t>(o.ColumnIndex(c))].name, false});
            o.indexes.push_back(idx);
        }
        // Unique keys are nonclustered unless asked, default to filegroup PRIMARY and keep their
        // columns ascending, as written.
        if (j.contains("unique_keys")) {
            for (const auto& uk : j["unique_keys"]) {
                IndexDef idx;
                idx.name = GetStr(uk, "name");
                idx.unique = idx.uniqueKey = true;
                idx.clustered = GetBool(uk, "clustered", false);
                idx.filegroup = GetStr(uk, "filegroup", "PRIMARY");
                auto cols = GetNames(uk, "columns");
                checkColumns(cols, "unique key '" + idx.name + "'");
                for (const auto& c : cols) idx.columns.push_back({c, false});
                idx.props = GetProps(uk);
                ReadIndexExtras(uk, idx);
                o.indexes.push_back(idx);
            }
        }
        if (j.contains("indexes")) {
            for (const auto& ij : j["indexes"]) {
                IndexDef idx;
                idx.name = GetStr(ij, "name");
                // An index must be named; unique, clustered and the other flags default to false.
                if (idx.name.empty()) throw CatalogueError("an index without a name");
                idx.unique = GetBool(ij, "unique", false);
                idx.clustered = GetBool(ij, "clustered", false);
                idx.ignoreDupKey = GetBool(ij, "ignore_dup_key", false);
                idx.statisticsNoRecompute = GetBool(ij, "statistics_norecompute", false);
                idx.hypothetical = GetBool(ij, "hypothetical", false);
                idx.autoCreate = GetBool(ij, "auto_create", false);
                idx.filegroup = GetStr(ij, "filegroup", "PRIMARY");
                for (std::string c : GetNames(ij, "columns")) {
                    IndexKeyColumn kc;
                    std::string up = Upper(c);
                    // A key column may end in " ASC" or " DESC" in any case: "Created desc" gives
                    // column "Created", descending.
                    if (up.size() > 5 && up.substr(up.size() - 5) == " DESC") {
                        kc.descending = true;
                        c = c.substr(0, c.size() - 5);
                    } else if (up.size() > 4 && up.substr(up.size() - 4) == " ASC") {
                        c = c.substr(0, c.size() - 4);
                    }
                    while (!c.empty() && c.back() == ' ') c.pop_back();
                    if (o.ColumnIndex(c) < 0)
                        throw CatalogueError("index '" + idx.name + "' names unknown column '" + c +
                                             "'");
                    kc.name = c;
                    idx.columns.push_back(kc);
                }
                idx.props = GetProps(ij);
                ReadIndexExtras(ij, idx);
                checkColumns(idx.included, "index '" + idx.name + "'");
                o.indexes.push_back(idx);
            }
        }
        if (j.contains("foreign_keys")) {
            for (const auto& fj : j["foreign_keys"]) {
                ForeignKeyDef fk;
                fk.columns = GetNames(fj, "columns");
                checkColumns(fk.columns, "foreign key");
                std::string ref = GetStr(fj, "references");
                // references may be "table" or "schema.table"; without a schema, the target is
                // later looked up from this table's schema.
                auto parts = SplitObjectName(ref);
                if (parts.empty() || parts.size() > 2)
                    throw CatalogueError("foreign key references '" + ref + "'");
                fk.refTable = parts.back();
                fk.refSchema = parts.size() == 2 ? parts[0] : "";
                fk.refColumns = GetNames(fj, "ref_columns");
                // Defaults: name "FK_<table>_<referenced table>", no action for both rules, and
                // not_trusted following disabled.
                fk.name = GetStr(fj, "name", "FK_" + o.name + "_" + fk.refTable);
                fk.updateRule = RuleCode(GetStr(fj, "on_update"));
                fk.deleteRule = RuleCode(GetStr(fj, "on_delete"));
                fk.props = GetProps(fj);
                fk.disabled = GetBool(fj, "disabled", false);
                fk.notTrusted = GetBool(fj, "not_trusted", fk.disabled);
                fk.notForReplication = GetBool(fj, "not_for_replication", false);
                if (fk.columns.empty()) throw CatalogueError("foreign key without columns");
                o.foreignKeys.push_back(fk);
            }
        }
        if (j.contains("full_text") && !j["full_text"].is_null()) {
            const json& fj = j["full_text"];
            FullTextIndex ft;
            ft.catalog = GetStr(fj, "catalog");
            // The key index defaults to the primary key's name, which is empty when there is none.
            // A string column entry sets only the column, while the object form defaults language
            // to "English".
            ft.keyIndex = GetStr(fj, "key_index", o.primaryKeyName);
            ft.active = GetBool(fj, "active", true);
            if (fj.contains("columns")) {
                for (const auto& cj : fj["columns"]) {
                    FullTextColumn c;
                    if (cj.is_string()) {
                        c.column = cj.get<std::string>();
                    } else {
                        c.column = GetStr(cj, "name");
                        c.language = GetStr(cj, "language", "English");
                        c.typeColumn = GetStr(cj, "type_column");
                    }
                    if (o.ColumnIndex(c.column) < 0)
                        throw CatalogueError("full-text column '" + c.column + "' is not a column");
                    ft.columns.push_back(c);
                }
            }
            o.fullText = ft;
        }
        o.checks = ReadChecks(j);
        for (const auto& c : o.checks)
            if (!c.column.empty()) checkColumns({c.column}, "check '" + c.name + "'");
        // modified defaults to the final created value, so an entry with only "created" gets equal
        // dates.
        o.createDate = GetStr(j, "created", o.createDate);
        o.modifyDate = GetStr(j, "modified", o.createDate);
        o.schemaBound = GetBool(j, "schema_bound", false);
        if (j.contains("rows")) o.rowCount = j["rows"].get<std::int64_t>();
        // Sizes are given in KB and kept as 8 KB pages, rounded down: 1000 KB is 125 pages and 12
        // KB is 1; -1 marks a size not given.
        o.reservedPages = j.contains("reserved_kb") ? j["reserved_kb"].get<std::int64_t>() / 8 : -1;
        o.usedPages = j.contains("used_kb") ? j["used_kb"].get<std::int64_t>() / 8 : -1;
        o.memoryOptimized = GetBool(j, "memory_optimized", false);
        o.durability = Upper(GetStr(j, "durability", "SCHEMA_AND_DATA"));
        if (j.contains("temporal") && !j["temporal"].is_null()) {
            const json& tj = j["temporal"];
            o.historyTable = GetStr(tj, "history");
            auto period = GetNames(tj, "period");
            // A temporal table needs a history table name and exactly two period columns of its
            // own; the history table itself is checked in AssignCatalogIds.
            if (o.historyTable.empty() || period.size() != 2)
                throw CatalogueError("temporal needs a history table and two period columns");
            checkColumns(period, "period");
            o.periodStart = period[0];
            o.periodEnd = period[1];
        }
        if (j.contains("partition") && !j["partition"].is_null()) {
            o.partitionScheme = GetStr(j["partition"], "scheme");
            o.partitionColumn = GetStr(j["partition"], "column");
            checkColumns({o.partitionColumn}, "partition");
            // sp_helpindex names the data space an index is on: the scheme.
            for (auto& idx : o.indexes)
                if (idx.filegroup == "PRIMARY") {
                    // Only indexes still on PRIMARY move to the scheme; an index with its own
                    // filegroup stays there.
                    idx.partitionScheme = o.partitionScheme;
                    idx.partitionColumn = o.partitionColumn;
                    idx.filegroup = o.partitionScheme;
                }
        }
        return o;
    }

    // Procedures and functions keep their parameters in file order. Only scalar functions get a
    // return type (default int); result columns, when listed, are numbered from 1, and the group
    // number defaults to 1.
    DbObject LoadRoutine(const json& j, Database& db, ObjectKind kind) {
        DbObject o;
        o.kind = kind;
        o.name = GetStr(j, "name");
        if (o.name.empty()) throw CatalogueError("an object without a name");
        o.schema = GetStr(j, "schema", "dbo");
        o.props = GetProps(j);
        o.source = GetSource(j, "source");
        o.encrypted = GetBool(j, "encrypted", false);
        o.groupNumber = GetInt(j, "group_number", 1);
        if (j.contains("parameters"))
            for (const auto& pj : j["parameters"])
                o.params.push_back(ParseParam(pj, db.aliasTypes));
        if (kind == ObjectKind::ScalarFunction)
            o.returns = ParseTypeSpec(GetStr(j, "returns", "int"), db.aliasTypes);
        if (j.contains("columns")) {
            for (const auto& cj : j["columns"]) o.columns.push_back(ParseColumn(cj, db.aliasTypes));
            for (std::size_t i = 0; i < o.columns.size(); ++i)
                o.columns[i].ordinal = static_cast<int>(i) + 1;
        }
        return o;
    }

    void AddSystemObjects(Database& db, const Server& server) {
        auto add = [&](ObjectKind k, const char* schema, const char* name) {
            if (db.Find(schema, name) >= 0) return;
            DbObject o;
            o.kind = k;
            o.schema = schema;
            o.name = name;
            // System objects get negative ids counting down from -1000. They share objectCounter_,
            // so each one also shifts the ids NextObjectId hands out afterwards.
            o.objectId = -1000 - objectCounter_++;
            db.objects.push_back(o);
            // The name map is updated at once for the Find check above; BuildIndexes later
            // rebuilds it from every object.
            db.byQualifiedName[QualifiedKey(schema, name)] =
                static_cast<int>(db.objects.size()) - 1;
        };
        // 2000-class servers get the old dbo system tables plus the views sysconstraints and
        // syssegments. 2005-class servers get sys tables, sys views, INFORMATION_SCHEMA views and
        // four sys procedures.
        if (!server.Is2005Class()) {
            for (const char* n :
                 {"syscolumns", "syscomments", "sysdepends", "sysfilegroups", "sysfiles",
                  "sysforeignkeys", "sysfulltextcatalogs", "sysindexes", "sysindexkeys",
                  "sysmembers", "sysobjects", "syspermissions", "sysproperties", "sysprotects",
                  "sysreferences", "systypes", "sysusers"})
                add(ObjectKind::SystemTable, "dbo", n);
            add(ObjectKind::SystemView, "dbo", "sysconstraints");
            add(ObjectKind::SystemView, "dbo", "syssegments");
        } else {
            for (const char* n : {"sysallocunits", "sysrowsets", "sysrowsetcolumns"})
                add(ObjectKind::SystemTable, "sys", n);
            for (const char* n : {"all_columns", "all_objects", "columns", "extended_properties",
                                  "objects", "schemas", "tables", "views"})
                add(ObjectKind::SystemView, "sys", n);
            for (const char* n : {"COLUMNS", "ROUTINES", "TABLES", "VIEWS"})
                add(ObjectKind::SystemView, "INFORMATION_SCHEMA", n);
            for (const char* n : {"sp_columns", "sp_depends", "sp_helptext", "sp_tables"}) {
                add(ObjectKind::Procedure, "sys", n);
            }
        }
    }

    // Rebuilds both name maps from db.objects. A schema and name pair repeated in any case throws;
    // byName lists every object of a given name across schemas, for one-part lookups.
    static void BuildIndexes(Database& db) {
        db.byQualifiedName.clear();
        db.byName.clear();
        for (std::size_t i = 0; i < db.objects.size(); ++i) {
            const DbObject& o = db.objects[i];
            if (!db.byQualifiedName.emplace(QualifiedKey(o.schema, o.name), static_cast<int>(i))
                     .second)
                throw CatalogueError("object '" + o.schema + "." + o.name + "' listed twice");
            db.byName[Lower(o.name)].push_back(static_cast<int>(i));
        }
    }

    // Two-part names are looked up exactly, and more than two parts give -1. A one-part name tries
    // the default schema, then dbo, then any schema if exactly one object has that name: "Orders"
    // from schema sales finds sales.Orders, else dbo.Orders, else a single Orders elsewhere, and
    // -1 if there are two elsewhere.
    int ResolveName(const Database& db, const std::string& ref, const std::string& defaultSchema) {
        auto parts = SplitObjectName(ref);
        if (parts.empty() || parts.size() > 2) return -1;
        if (parts.size() == 2) return db.Find(parts[0], parts[1]);
        int i = db.Find(defaultSchema, parts[0]);
        if (i < 0) i = db.Find("dbo", parts[0]);
        if (i < 0) {
            auto it = db.byName.find(Lower(parts[0]));
            if (it != db.byName.end() && it->second.size() == 1) i = it->second.front();
        }
        return i;
    }

    void ResolveForeignKeys(Database& db) {
        for (std::size_t oi = 0; oi < db.objects.size(); ++oi) {
            DbObject& o = db.objects[oi];
            for (std::size_t fi = 0; fi < o.foreignKeys.size(); ++fi) {
                ForeignKeyDef& fk = o.foreignKeys[fi];
                std::string ref =
                    fk.refSchema.empty() ? fk.refTable : fk.refSchema + "." + fk.refTable;
                int target = ResolveName(db, ref, o.schema);
                // The referenced object must be a table.
                if (target < 0 ||
                    db.objects[static_cast<std::size_t>(target)].kind != ObjectKind::Table)
                    Fail(o.name,
                         "foreign key '" + fk.name + "' references unknown table '" + ref + "'");
                const DbObject& t = db.objects[static_cast<std::size_t>(target)];
                fk.refObject = target;
                // The reference is rewritten to the target's own schema and spelling.
                fk.refSchema = t.schema;
                fk.refTable = t.name;
                // Without ref_columns, the target's primary key columns are used, and the column
                // counts must match either way.
                if (fk.refColumns.empty()) fk.refColumns = t.primaryKey;
                if (fk.refColumns.size() != fk.columns.size())
                    Fail(o.name,
                         "foreign key '" + fk.name + "' has " + std::to_string(fk.columns.size()) +
                             " columns but references " + std::to_string(fk.refColumns.size()));
                for (const auto& c : fk.refColumns)
                    if (t.ColumnIndex(c) < 0)
                        Fail(o.name,
                             "foreign key '" + fk.name + "' references unknown column '" + c + "'");
                // The key name is the primary key's, unless a unique key has exactly the
                // referenced columns in the same order; the last such unique key wins.
                fk.refKeyName = t.primaryKeyName;
                for (const auto& idx : t.indexes) {
                    if (!idx.uniqueKey || idx.columns.size() != fk.refColumns.size()) continue;
                    bool same = true;
                    for (std::size_t k = 0; k < idx.columns.size(); ++k)
                        if (!IEquals(idx.columns[k].name, fk.refColumns[k])) same = false;
                    if (same) fk.refKeyName = idx.name;
                }
                // referencedBy maps the target's position to pairs of (referencing object
                // position, foreign key position).
                db.referencedBy[target].push_back({static_cast<int>(oi), static_cast<int>(fi)});
            }
        }
    }

    // Each spec is a name or an object with "object", "columns", "updated" and "selected" (default
    // true), and names resolve from the depending object's schema. The target lists each dependent
    // once, however many specs name it.
    void ResolveDependencies(Database& db) {
        for (auto& p : pending_) {
            DbObject& o = db.objects[static_cast<std::size_t>(p.object)];
            for (const auto& dj : p.spec) {
                Dependency d;
                std::string ref;
                if (dj.is_string()) {
                    ref = dj.get<std::string>();
                } else {
                    ref = GetStr(dj, "object");
                    d.columns = GetNames(dj, "columns");
                    d.updated = GetBool(dj, "updated", false);
                    d.selected = GetBool(dj, "selected", true);
                }
                d.target = ResolveName(db, ref, o.schema);
                if (d.target < 0) Fail(o.name, "depends on unknown object '" + ref + "'");
                const DbObject& t = db.objects[static_cast<std::size_t>(d.target)];
                for (const auto& c : d.columns)
                    if (t.ColumnIndex(c) < 0)
                        Fail(o.name, "depends on unknown column '" + ref + "." + c + "'");
                o.dependsOn.push_back(d);
                auto& deps = db.objects[static_cast<std::size_t>(d.target)].dependents;
                if (std::find(deps.begin(), deps.end(), p.object) == deps.end())
                    deps.push_back(p.object);
            }
        }
        pending_.clear();
    }

    // Each full-text index must name a catalog from fulltext_catalogs, compared
    // case-insensitively.
    static void ResolveFullText(Database& db) {
        for (const auto& o : db.objects) {
            if (!o.fullText) continue;
            bool found = false;
            for (const auto& c : db.fullTextCatalogs)
                if (IEquals(c.name, o.fullText->catalog)) found = true;
            if (!found)
                Fail(o.name,
                     "full-text catalog '" + o.fullText->catalog + "' is not in fulltext_catalogs");
        }
    }

    static void BuildListOrders(Database& db) {
        // Both kinds of view share "VIEW", and the texts compare as strings, so system tables come
        // before tables and tables before views.
        auto typeText = [](ObjectKind k) -> std::string {
            if (k == ObjectKind::SystemTable) return "SYSTEM TABLE";
            if (k == ObjectKind::Table) return "TABLE";
            return "VIEW";
        };
        db.tableListOrder.clear();
        db.routineListOrder.clear();
        for (std::size_t i = 0; i < db.objects.size(); ++i) {
            const auto& o = db.objects[i];
            if (o.kind == ObjectKind::Table || o.kind == ObjectKind::View ||
                o.kind == ObjectKind::SystemTable || o.kind == ObjectKind::SystemView)
                db.tableListOrder.push_back(static_cast<int>(i));
            if (o.IsRoutine()) db.routineListOrder.push_back(static_cast<int>(i));
        }
        // Names in the collation's order; the keys are made once per object.
        std::vector<std::pair<std::string, std::string>> keys(db.objects.size());
        for (std::size_t i = 0; i < db.objects.size(); ++i)
            keys[i] = {SortKey(db.objects[i].schema), SortKey(db.objects[i].name)};
        auto key = [&](int i) -> const std::pair<std::string, std::string>& {
            return keys[static_cast<std::size_t>(i)];
        };
        std::sort(db.tableListOrder.begin(), db.tableListOrder.end(), [&](int a, int b) {
            const auto& x = db.objects[static_cast<std::size_t>(a)];
            const auto& y = db.objects[static_cast<std::size_t>(b)];
            return std::forward_as_tuple(typeText(x.kind), key(a)) <
                   std::forward_as_tuple(typeText(y.kind), key(b));
        });
        std::sort(db.routineListOrder.begin(), db.routineListOrder.end(), [&](int a, int b) {
            const auto& x = db.objects[static_cast<std::size_t>(a)];
            const auto& y = db.objects[static_cast<std::size_t>(b)];
            // Routines sort by schema and name keys, then by group number, so numbered procedures
            // of one name stay in number order.
            return std::tie(key(a), x.groupNumber) < std::tie(key(b), y.groupNumber);
        });
    }

    static void BuildFlatProps(Database& db) { BuildExtendedPropertyList(db); }

    void LoadMsdb(const json& j, Server& s) {
        if (j.contains("jobs")) {
            // Schedule ids run across all jobs of the server, and an explicit id pushes the
            // counter past it: schedules with no id, id 7 and no id get 1, 7 and 8.
            int scheduleId = 1;
            for (const auto& jj : j["jobs"]) {
                Job job;
                job.name = GetStr(jj, "name");
                if (job.name.empty()) throw CatalogueError("a job without a name");
                // The job id and schedule uid default to GUIDs derived from the server and job
                // names, so they stay the same from load to load.
                job.jobId = GetGuid(jj, "job_id", s.name + "/job/" + job.name);
                job.jobIdText = GuidText(job.jobId);
                job.originatingServer = GetStr(jj, "originating_server", "(local)");
                job.description = GetStr(jj, "description", "No description available.");
                job.category = GetStr(jj, "category", job.category);
                job.owner = GetStr(jj, "owner", "sa");
                job.enabled = GetBool(jj, "enabled", true);
                job.startStepId = GetInt(jj, "start_step_id", 1);
                job.notifyLevelEventlog = GetInt(jj, "notify_level_eventlog", 2);
                job.notifyLevelEmail = GetInt(jj, "notify_level_email", 0);
                job.notifyLevelNetsend = GetInt(jj, "notify_level_netsend", 0);
                job.notifyLevelPage = GetInt(jj, "notify_level_page", 0);
                job.notifyEmailOperator = GetStr(jj, "notify_email_operator", "(unknown)");
                job.notifyNetsendOperator = GetStr(jj, "notify_netsend_operator", "(unknown)");
                job.notifyPageOperator = GetStr(jj, "notify_page_operator", "(unknown)");
                job.deleteLevel = GetInt(jj, "delete_level", 0);
                job.dateCreated = GetDate(jj, "date_created", "2006-01-01 00:00:00");
                // date_modified defaults to the date_created text, or to the fixed default when
                // both are absent.
                job.dateModified =
                    GetDate(jj, "date_modified", GetStr(jj, "date_created", "2006-01-01 00:00:00"));
                job.versionNumber = GetInt(jj, "version_number", 1);
                job.lastRunDate = GetInt(jj, "last_run_date", 0);
                job.lastRunTime = GetInt(jj, "last_run_time", 0);
                job.lastRunOutcome = GetInt(jj, "last_run_outcome", 5);
                job.nextRunDate = GetInt(jj, "next_run_date", 0);
                job.nextRunTime = GetInt(jj, "next_run_time", 0);
                job.nextRunScheduleId = GetInt(jj, "next_run_schedule_id", 0);
                job.currentExecutionStatus = GetInt(jj, "current_execution_status", 4);
                job.type = GetInt(jj, "type", 1);
                if (jj.contains("steps")) {
                    int n = 1;
                    for (const auto& sj : jj["steps"]) {
                        JobStep st;
                        // Step ids default to the step's position from 1; the counter moves for
                        // every step, so an explicit id does not shift later defaults.
                        st.stepId = GetInt(sj, "step_id", n++);
                        st.name = GetStr(sj, "step_name", GetStr(sj, "name"));
                        st.subsystem = GetStr(sj, "subsystem", "TSQL");
                        st.command = GetSource(sj, "command");
                        st.flags = GetInt(sj, "flags", 0);
                        st.cmdexecSuccessCode = GetInt(sj, "cmdexec_success_code", 0);
                        st.onSuccessAction = GetInt(sj, "on_success_action", 1);
                        st.onSuccessStepId = GetInt(sj, "on_success_step_id", 0);
                        st.onFailAction = GetInt(sj, "on_fail_action", 2);
                        st.onFailStepId = GetInt(sj, "on_fail_step_id", 0);
                        st.server = GetStr(sj, "server");
                        st.databaseName = GetStr(sj, "database_name", "master");
                        st.databaseUserName = GetStr(sj, "database_user_name");
                        st.retryAttempts = GetInt(sj, "retry_attempts", 0);
                        st.retryInterval = GetInt(sj, "retry_interval", 0);
                        st.osRunPriority = GetInt(sj, "os_run_priority", 0);
                        if (sj.contains("output_file_name") && !sj["output_file_name"].is_null())
                            st.outputFileName = GetStr(sj, "output_file_name");
                        st.lastRunOutcome = GetInt(sj, "last_run_outcome", 0);
                        st.lastRunDuration = GetInt(sj, "last_run_duration", 0);
                        st.lastRunRetries = GetInt(sj, "last_run_retries", 0);
                        st.lastRunDate = GetInt(sj, "last_run_date", 0);
                        st.lastRunTime = GetInt(sj, "last_run_time", 0);
                        // A proxy is recorded only when proxy_id is present and not null.
                        st.hasProxy = sj.contains("proxy_id") && !sj["proxy_id"].is_null();
                        st.proxyId = GetInt(sj, "proxy_id", 0);
                        job.steps.push_back(st);
                    }
                    // Steps, and below schedules, are put in id order whatever the file order.
                    std::sort(
                        job.steps.begin(), job.steps.end(),
                        [](const JobStep& a, const JobStep& b) { return a.stepId < b.stepId; });
                }
                if (jj.contains("schedules")) {
                    for (const auto& sj : jj["schedules"]) {
                        JobSchedule sc;
                        sc.scheduleId = GetInt(sj, "schedule_id", scheduleId);
                        scheduleId = std::max(scheduleId, sc.scheduleId) + 1;
                        sc.name = GetStr(sj, "name", GetStr(sj, "schedule_name"));
                        sc.enabled = GetBool(sj, "enabled", true);
                        sc.freqType = GetInt(sj, "freq_type", 4);
                        // For freq_type 4 the interval defaults to 1, otherwise to 0.
                        sc.freqInterval = GetInt(sj, "freq_interval", sc.freqType == 4 ? 1 : 0);
                        sc.freqSubdayType = GetInt(sj, "freq_subday_type", 1);
                        sc.freqSubdayInterval = GetInt(sj, "freq_subday_interval", 0);
                        sc.freqRelativeInterval = GetInt(sj, "freq_relative_interval", 0);
                        sc.freqRecurrenceFactor = GetInt(sj, "freq_recurrence_factor", 0);
                        sc.activeStartDate = GetInt(sj, "active_start_date", 20060101);
                        sc.activeEndDate = GetInt(sj, "active_end_date", 99991231);
                        sc.activeStartTime = GetInt(sj, "active_start_time", 0);
                        sc.activeEndTime = GetInt(sj, "active_end_time", 235959);
                        sc.dateCreated = GetDate(sj, "date_created",
                                                 GetStr(jj, "date_created", "2006-01-01 00:00:00"));
                        sc.description = GetStr(sj, "description");
                        sc.nextRunDate = GetInt(sj, "next_run_date", 0);
                        sc.nextRunTime = GetInt(sj, "next_run_time", 0);
                        sc.scheduleUid = GetGuid(sj, "schedule_uid", job.jobIdText + "/" + sc.name);
                        job.schedules.push_back(sc);
                    }
                    std::sort(job.schedules.begin(), job.schedules.end(),
                              [](const JobSchedule& a, const JobSchedule& b) {
                                  return a.scheduleId < b.scheduleId;
                              });
                }
                s.jobs.push_back(std::move(job));
            }
            // Jobs are listed in GUID order as CompareGuidSqlOrder defines it, not in file order.
            std::sort(s.jobs.begin(), s.jobs.end(), [](const Job& a, const Job& b) {
                return CompareGuidSqlOrder(a.jobId, b.jobId) < 0;
            });
        }
        if (j.contains("dts_packages")) {
            for (const auto& pj : j["dts_packages"]) {
                DtsPackage p;
                p.name = GetStr(pj, "name");
                p.id = GetGuid(pj, "id", s.name + "/dts/" + p.name);
                // The version id's seed includes the createdate text, so entries that differ only
                // in createdate get different derived version ids.
                p.versionId =
                    GetGuid(pj, "versionid",
                            s.name + "/dtsversion/" + p.name + "/" + GetStr(pj, "createdate"));
                p.description = GetStr(pj, "description");
                p.owner = GetStr(pj, "owner", "sa");
                p.createDate = GetDate(pj, "createdate", "2005-01-01 00:00:00");
                p.size = GetInt(pj, "size", 0);
                p.packageType = GetInt(pj, "packagetype", 0);
                s.dtsPackages.push_back(p);
            }
            // Packages sort by id in GUID order, and entries sharing an id put the newest
            // createdate first.
            std::sort(s.dtsPackages.begin(), s.dtsPackages.end(),
                      [](const DtsPackage& a, const DtsPackage& b) {
                          int c = CompareGuidSqlOrder(a.id, b.id);
                          if (c != 0) return c < 0;
                          return std::make_pair(a.createDate.days, a.createDate.ticks) >
                                 std::make_pair(b.createDate.days, b.createDate.ticks);
                      });
        }
    }

    // Per-database counter behind NextObjectId and the negative system object ids.
    int objectCounter_ = 0;
    // depends_on specs waiting for ResolveDependencies, cleared there and at the start of each
    // LoadDatabase.
    std::vector<PendingDependency> pending_;
};

}  // namespace

// The text is either one server object or an object with a "servers" array; a lone server is
// wrapped in a one-element array so both take the same path.
Catalogue ParseCatalogueText(const std::string& text) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw CatalogueError(std::string("not valid JSON: ") + e.what());
    }
    Catalogue cat;
    Loader loader;
    const json* servers = nullptr;
    json single;
    if (j.contains("servers")) {
        servers = &j["servers"];
    } else {
        single = json::array({j});
        servers = &single;
    }
    for (const auto& sj : *servers) {
        try {
            cat.servers.push_back(loader.LoadServer(sj));
        } catch (const json::exception& e) {
            // json exceptions that reach here, for example from logins or faults, get the server's
            // name in front; CatalogueErrors pass through unchanged.
            throw CatalogueError(GetStr(sj, "name") + ": " + e.what());
        }
    }
    // An empty "servers" array is refused, which PickServer's fallback to the first server relies
    // on.
    if (cat.servers.empty()) throw CatalogueError("the catalogue has no server");
    return cat;
}

Catalogue LoadCatalogueFile(const std::string& path) {
    // Binary mode hands the bytes to the JSON parser exactly as stored, CR LF line ends included.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CatalogueError("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseCatalogueText(ss.str());
}

// Flattens every extended property into db.flatProps as (class, class text, major id, minor id,
// name, value), so it must run after all ids are assigned. Entries come database first, then
// schemas, objects, user types, sequences, synonyms, DDL triggers, XML collections, data spaces
// and partition functions.
void BuildExtendedPropertyList(Database& db) {
    db.flatProps.clear();
    auto add = [&](int cls, const char* desc, int major, int minor,
                   const std::vector<ExtProp>& props) {
        for (const auto& p : props)
            db.flatProps.push_back({cls, desc, major, minor, p.name, p.value});
    };
    // Database properties use class 0 with major and minor ids 0.
    add(0, "DATABASE", 0, 0, db.props);
    for (const auto& s : db.schemas) add(3, "SCHEMA", s.id, 0, s.props);
    for (const auto& o : db.objects) {
        add(1, "OBJECT_OR_COLUMN", o.objectId, 0, o.props);
        // Columns use the object id as major and the 1-based ordinal as minor, and parameters use
        // their 1-based position.
        for (const auto& c : o.columns) add(1, "OBJECT_OR_COLUMN", o.objectId, c.ordinal, c.props);
        for (std::size_t i = 0; i < o.params.size(); ++i)
            add(2, "PARAMETER", o.objectId, static_cast<int>(i) + 1, o.params[i].props);
        for (const auto& ix : o.indexes) {
            // Primary and unique key properties attach to the constraint object with class 1;
            // other indexes use class 7 with the table's id and the index id.
            if (ix.primaryKey || ix.uniqueKey)
                add(1, "OBJECT_OR_COLUMN", ix.constraintObjectId, 0, ix.props);
            else
                add(7, "INDEX", o.objectId, ix.indexId, ix.props);
        }
        for (const auto& fk : o.foreignKeys) add(1, "OBJECT_OR_COLUMN", fk.objectId, 0, fk.props);
        for (const auto& ck : o.checks) add(1, "OBJECT_OR_COLUMN", ck.objectId, 0, ck.props);
    }
    for (const auto& t : db.userTypes) {
        add(6, "TYPE", t.userTypeId, 0, t.props);
        // Table-type columns use class 8 with the type's user type id and the column ordinal.
        for (const auto& c : t.columns) add(8, "TYPE_COLUMN", t.userTypeId, c.ordinal, c.props);
    }
    for (const auto& q : db.sequences) add(1, "OBJECT_OR_COLUMN", q.objectId, 0, q.props);
    for (const auto& y : db.synonyms) add(1, "OBJECT_OR_COLUMN", y.objectId, 0, y.props);
    for (const auto& t : db.ddlTriggers) add(1, "OBJECT_OR_COLUMN", t.objectId, 0, t.props);
    for (const auto& x : db.xmlCollections) add(10, "XML_SCHEMA_COLLECTION", x.id, 0, x.props);
    for (const auto& d : db.dataSpaces) add(20, "DATASPACE", d.id, 0, d.props);
    for (const auto& f : db.partitionFunctions)
        add(21, "PARTITION_FUNCTION", f.functionId, 0, f.props);
}

}  // namespace vellumark::standin
