/*
 * Answers a fixed set of catalogue system procedures from the in-memory catalogue: sp_tables,
 * sp_columns, the key, help, dependency and full-text procedures, and the msdb job and DTS package
 * procedures. RunSystemProcedure looks the lower-case name up in a static registry. It binds
 * positional and named arguments into one slot per declared parameter, in the registry's parameter
 * order, and checks the required ones. Then it calls the handler, which reads the server, database
 * and login from the CallContext and returns messages and result sets in a CallOutput. Handlers
 * share Describe for type columns, MatchNames for LIKE patterns over the sorted name index, and
 * ResolveObject/ResolveObjname for one- to three-part names. The server's version class picks
 * message texts, severities and extra columns.
 */
#include "CatalogueCalls.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "Bytes.h"
#include "Collation.h"
#include "SqlLexer.h"

namespace vellumark::standin {

namespace {

using Row = std::vector<Value>;
// S and I, below, build string and integer cells for result rows; kNull is the one shared NULL
// cell that every handler reuses.
Value S(const std::string& s) {
    return Value{s};
}
Value I(std::int64_t v) {
    return Value{v};
}
const Value kNull = Value{Null{}};

// Handlers pass their procedure name as proc so that the message carries it; binding errors raised
// before a handler runs may leave it empty.
Message Err(int number, int severity, int state, std::string text, std::string proc = {}) {
    Message m;
    m.number = number;
    m.severity = severity;
    m.state = state;
    m.text = std::move(text);
    m.procName = std::move(proc);
    return m;
}

// Text of error 15009; 2005-class servers append "or is invalid for this operation", while older
// ones end after the database name.
std::string NotFoundText(const CallContext& ctx, const std::string& name) {
    if (ctx.server.Is2005Class())
        return "The object '" + name + "' does not exist in database '" + ctx.db.name +
               "' or is invalid for this operation.";
    return "The object '" + name + "' does not exist in database '" + ctx.db.name + "'.";
}

// Error 15250, raised when a qualifier argument names a database other than the current one.
Message QualifierError(const std::string& proc) {
    return Err(15250, 16, 1,
               "The database name component of the object qualifier must be the name of the "
               "current database.",
               proc);
}

// An absent or empty qualifier always passes; a given one must equal the current database's name,
// case-insensitively, so "MASTER" passes while master is current.
bool QualifierMismatch(const CallContext& ctx, const std::optional<std::string>& q) {
    return q && !q->empty() && !IEquals(*q, ctx.db.name);
}

// i must be a valid object index, such as one from Database::Find, the name indexes, the list
// orders or a stored reference; the index is used without a range check.
const DbObject& Obj(const CallContext& ctx, int i) {
    return ctx.db.objects[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------- type description

struct TypeInfo {
    // One cell per sp_columns type column, each a Value so that scale, radix, octet length and
    // datetime sub-type can be NULL for types that have none.
    Value dataType, typeName, precision, length, scale, radix, sqlDataType, sqlDatetimeSub,
        charOctetLength, ssDataType;
};

// Maps a declared type to the data type, type name, precision, length, scale, radix, SQL data
// type, datetime sub-type, octet length and SS data type cells. odbc3 changes float and real
// precision and radix and the datetime data type. nullable picks which of two SS codes is
// returned. identity appends " identity" to the type name. A base that no branch knows gets data
// type 0, precision and length 0, SS code 39 and NULL scale and radix.
TypeInfo Describe(const TypeSpec& t, bool identity, bool nullable, bool odbc3) {
    TypeInfo r;
    const std::string& b = t.base;
    // Each branch sets two SS_DATA_TYPE codes, one for NOT NULL and one for nullable columns; only
    // the one chosen by nullable at the end is returned.
    int dt = 0, prec = 0, len = 0, ssNotNull = 39, ssNull = 39;
    Value scale = kNull, radix = kNull, octet = kNull, sub = kNull;
    bool isDate = false;
    std::string maxName;  // the name sp_columns gives a max type
    // The exact-numeric helper sets the five numbers and also scale 0 and radix 10; the branches
    // with a real scale overwrite scale after calling it.
    auto exact = [&](int d, int p, int l, int sNN, int sN) {
        dt = d, prec = p, len = l, ssNotNull = sNN, ssNull = sN;
        scale = I(0);
        radix = I(10);
    };
    int n = t.length;
    if (b == "int")
        exact(4, 10, 4, 56, 38);
    else if (b == "smallint")
        exact(5, 5, 2, 52, 38);
    else if (b == "tinyint")
        exact(-6, 3, 1, 48, 38);
    else if (b == "bigint")
        exact(-5, 19, 8, 38, 38);
    else if (b == "bit")
        dt = -7, prec = 1, len = 1, ssNotNull = ssNull = 50;
    else if (b == "decimal") {
        // Length is precision plus two, so decimal(10,2) gives precision 10, length 12 and scale
        // 2; numeric follows the same rule.
        exact(3, t.precision, t.precision + 2, 55, 106);
        scale = I(t.scale);
    } else if (b == "numeric") {
        exact(2, t.precision, t.precision + 2, 63, 108);
        scale = I(t.scale);
    } else if (b == "money") {
        // money reports precision 19, length 21 and scale 4, and smallmoney precision 10, length
        // 12 and scale 4, both through the exact-numeric helper.
        exact(3, 19, 21, 60, 110);
        scale = I(4);
    } else if (b == "smallmoney") {
        exact(3, 10, 12, 122, 110);
        scale = I(4);
    } else if (b == "float") {
        // ODBC 3 callers get the binary precision (53 for float, 24 for real) with radix 2; older
        // callers get the decimal digits (15 or 7) with radix 10.
        dt = 6, prec = odbc3 ? 53 : 15, len = 8, ssNotNull = 62, ssNull = 109;
        radix = I(odbc3 ? 2 : 10);
    } else if (b == "real") {
        dt = 7, prec = odbc3 ? 24 : 7, len = 4, ssNotNull = 59, ssNull = 109;
        radix = I(odbc3 ? 2 : 10);
    } else if (b == "datetime" || b == "smalldatetime") {
        bool small = b == "smalldatetime";
        // Only the data type depends on odbc3; the SQL data type and datetime sub-type are
        // replaced by 9 and 3 at the end through isDate, whatever the version. smalldatetime gives
        // precision 16 and scale 0, datetime precision 23 and scale 3.
        dt = odbc3 ? 93 : 11, prec = small ? 16 : 23, len = 16;
        ssNotNull = small ? 58 : 61, ssNull = 111;
        scale = I(small ? 0 : 3);
        isDate = true;
    } else if (b == "date" || b == "time" || b == "datetime2" || b == "datetimeoffset") {
        // sp_columns answers as for clients older than these types: an nvarchar as long as the
        // type's literal, under the type's own name; the scale is the fractional seconds.
        const int fraction = b == "date" ? 0 : (n < 0 ? 7 : n);
        const int base = b == "date" ? 10 : b == "time" ? 8 : b == "datetime2" ? 19 : 26;
        // Precision is the literal's length plus a point and the fraction digits. datetime2(3):
        // base 19, fraction 3, so precision 23 and length 46. time without a length: fraction 7,
        // so precision 16 and length 32. date: precision 10 and length 20.
        dt = -9, prec = base + (fraction > 0 ? fraction + 1 : 0), len = 2 * prec;
        ssNotNull = ssNull = 0;
        scale = I(fraction);
        octet = I(len);
        // date gets sub-type 1 and datetime2 sub-type 3; time and datetimeoffset keep the NULL
        // sub-type.
        if (b == "date") sub = I(1);
        if (b == "datetime2") sub = I(3);
    } else if ((b == "varchar" || b == "nvarchar" || b == "varbinary") && n == -2) {
        // The max types: as text, ntext and image, also by name unless an alias names them.
        if (b == "varchar")
            dt = -1, prec = len = 2147483647, ssNotNull = ssNull = 35, maxName = "text";
        if (b == "nvarchar")
            dt = -10, prec = 1073741823, len = 2147483646, ssNotNull = ssNull = 35,
            maxName = "ntext";
        if (b == "varbinary")
            dt = -4, prec = len = 2147483647, ssNotNull = ssNull = 34, maxName = "image";
        // The octet length equals the byte length, so nvarchar(max) reports 2147483646 bytes
        // against a precision of 1073741823 characters.
        octet = I(len);
    } else if (b == "hierarchyid") {
        // A CLR type of at most 8000 bytes: varbinary of its size.
        dt = -3, prec = len = 892, ssNotNull = ssNull = 0;
        octet = I(len);
    } else if (b == "geometry" || b == "geography") {
        // A CLR type without a size limit: image.
        dt = -4, prec = len = 2147483647, ssNotNull = ssNull = 0;
        octet = I(len);
    } else if (b == "char" || b == "varchar" || b == "nchar" || b == "nvarchar" || b == "binary" ||
               b == "varbinary") {
        // varchar, nvarchar and varbinary of max never reach this branch, because the max branch
        // above is tested first.
        bool wide = b == "nchar" || b == "nvarchar";
        bool fixed = b == "char" || b == "nchar" || b == "binary";
        dt = b == "char"       ? 1
             : b == "varchar"  ? 12
             : b == "nchar"    ? -8
             : b == "nvarchar" ? -9
             : b == "binary"   ? -2
                               : -3;
        // Wide types count two bytes per character: nvarchar(50) gives precision 50 and length and
        // octet length 100, while char(10) gives 10 for all three.
        prec = n, len = wide ? 2 * n : n;
        octet = I(len);
        bool bin = b == "binary" || b == "varbinary";
        // Fixed and variable-length types differ only in the NOT NULL code; nullable char(10) and
        // nullable varchar(10) report the same SS_DATA_TYPE.
        ssNotNull = fixed ? (bin ? 45 : 47) : (bin ? 37 : 39);
        ssNull = bin ? 37 : 39;
    } else if (b == "text") {
        dt = -1, prec = len = 2147483647, ssNotNull = ssNull = 35;
        octet = I(2147483647);
    } else if (b == "ntext") {
        dt = -10, prec = 1073741823, len = 2147483646, ssNotNull = ssNull = 35;
        octet = I(2147483646);
    } else if (b == "image") {
        dt = -4, prec = len = 2147483647, ssNotNull = ssNull = 34;
        octet = I(2147483647);
    } else if (b == "timestamp") {
        dt = -2, prec = len = 8, ssNotNull = ssNull = 45;
        octet = I(8);
    } else if (b == "uniqueidentifier") {
        dt = -11, prec = 36, len = 16, ssNotNull = ssNull = 37;
    } else if (b == "sql_variant") {
        dt = -150, prec = 8000, len = 8016, ssNotNull = ssNull = 39;
    } else if (b == "table type") {
        // A table-valued parameter: SQL_SS_TABLE under the type's name, without a size.
        dt = -153, ssNotNull = ssNull = 0;
    } else if (b == "xml") {
        // As ntext, under its own name.
        dt = -10, prec = 1073741823, len = 2147483646, ssNotNull = ssNull = 35;
        octet = I(len);
    }
    // The max types take the ntext/text/image name only when the TypeSpec names its own base.
    // nvarchar(max) shows as ntext, but an alias type built on nvarchar(max) keeps the alias name.
    std::string name = maxName.empty() || t.name != t.base ? t.name : maxName;
    // decimal and numeric identity columns become "decimal() identity" or "numeric() identity"
    // whatever the declared name; every other type keeps its name and adds " identity", as in "int
    // identity".
    if (identity) {
        if (b == "decimal" || b == "numeric")
            name = b + "() identity";
        else
            name = name + " identity";
    }
    r.dataType = I(dt);
    r.typeName = S(name);
    r.precision = I(prec);
    r.length = I(len);
    r.scale = scale;
    r.radix = radix;
    // The SQL data type repeats the data type except for datetime and smalldatetime, which report
    // 9 with sub-type 3.
    r.sqlDataType = I(isDate ? 9 : dt);
    r.sqlDatetimeSub = isDate ? I(3) : sub;
    r.charOctetLength = octet;
    r.ssDataType = I(nullable ? ssNull : ssNotNull);
    return r;
}

// ---------------------------------------------------------------- name helpers

// Objects whose (lower) name matches a LIKE pattern, using the sorted name index for the
// literal prefix so that a call never scans the whole database when the pattern has a prefix.
std::vector<int> MatchNames(const Database& db, const std::string& pattern) {
    std::vector<int> out;
    std::string lowerPattern = Lower(pattern);
    // The literal prefix ends at the first %, _ or [. For "cust%" the prefix is "cust"; a pattern
    // that starts with a wildcard has an empty prefix, and then the whole index is scanned.
    std::size_t cut = lowerPattern.find_first_of("%_[");
    std::string prefix = lowerPattern.substr(0, cut);
    // With no wildcard at all the pattern is a plain name: one exact lookup returns every object
    // of that name, in any schema.
    if (cut == std::string::npos) {
        auto it = db.byName.find(prefix);
        if (it != db.byName.end()) out = it->second;
        // Trailing blanks: SQL Server's comparison ignores them, the index does not.
        return out;
    }
    for (auto it = db.byName.lower_bound(prefix); it != db.byName.end(); ++it) {
        // byName is an ordered map, so all keys that start with the prefix are contiguous; the
        // first key that does not start with it ends the scan.
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        // Both sides are lower-case here: the keys are stored lowered and the pattern was lowered
        // above, so the match ignores case.
        if (SqlLike(it->first, lowerPattern))
            out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

// Gives the "name;N" form the procedure lists use. Functions always get ";0", procedures their
// group number, so a procedure of group 1 becomes "usp_Get;1".
std::string Suffixed(const DbObject& o) {
    return o.name + ";" + std::to_string(o.IsFunction() ? 0 : o.groupNumber);
}

// ---------------------------------------------------------------- procedure table

using Handler = std::function<CallOutput(const CallContext&, const BoundArgs&, const std::string&)>;

// params gives the position order for positional arguments and the slot index handlers read as
// a[i]; required runs parallel to it; msdb marks procedures that live in msdb.
struct ProcSpec {
    std::string name;
    std::vector<std::string> params;
    std::vector<bool> required;
    bool msdb = false;
    Handler run;
};

// Returns def when the slot holds no value, either because the argument was not passed or because
// it was DEFAULT.
std::string ArgText(const BoundArgs& a, std::size_t i, const std::string& def = {}) {
    return a[i] ? *a[i] : def;
}

CallOutput Single(ResultSet rs) {
    CallOutput out;
    out.Add(std::move(rs));
    return out;
}

// Every error path of a handler goes through here, so an error output carries the message and
// return status 1 and no result set.
CallOutput Failure(Message m) {
    CallOutput out;
    out.Add(std::move(m));
    out.returnStatus = 1;
    return out;
}

// ---------------------------------------------------------------- sp_tables

CallOutput SpTables(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    // a[2] is @table_qualifier; the slot order is the one given to add("sp_tables", ...) in
    // Registry.
    if (QualifierMismatch(ctx, a[2])) return Failure(QualifierError(proc));
    ResultSet rs;
    rs.columns = {Sysname("TABLE_QUALIFIER"), Sysname("TABLE_OWNER"), Sysname("TABLE_NAME"),
                  Var("TABLE_TYPE", 32), Var("REMARKS", 254)};
    std::string namePat = ArgText(a, 0, "%"), ownerPat = ArgText(a, 1, "%");
    std::set<std::string> types;
    // Parses @table_type as a comma list. Quotes are dropped, blanks before an item are skipped
    // and each item is upper-cased, so "'TABLE', 'VIEW'" becomes {TABLE, VIEW}. An unset argument
    // leaves the set empty, and then every type passes.
    if (a[3]) {
        std::string cur;
        for (char c : *a[3]) {
            if (c == ',') {
                types.insert(Upper(cur));
                cur.clear();
            } else if (c != '\'' && c != '"' && !(c == ' ' && cur.empty())) {
                cur.push_back(c);
            }
        }
        if (!cur.empty()) types.insert(Upper(cur));
    }
    // Rows come out in the loader's tableListOrder with no sort here, so that list alone fixes the
    // result order.
    for (int i : ctx.db.tableListOrder) {
        const DbObject& o = Obj(ctx, i);
        // Any listed object that is neither a system table nor a user table is reported as VIEW.
        std::string type = o.kind == ObjectKind::SystemTable ? "SYSTEM TABLE"
                           : o.kind == ObjectKind::Table     ? "TABLE"
                                                             : "VIEW";
        if (!types.empty() && !types.count(type)) continue;
        // The "%" defaults skip SqlLike, so an unfiltered call does one list walk with no pattern
        // matching.
        if (namePat != "%" && !SqlLike(o.name, namePat)) continue;
        if (ownerPat != "%" && !SqlLike(o.schema, ownerPat)) continue;
        rs.rows.push_back({S(ctx.db.name), S(o.schema), S(o.name), S(type), kNull});
    }
    return Single(std::move(rs));
}

// ---------------------------------------------------------------- sp_columns

std::vector<OutColumn> ColumnsHeader() {
    return {Sysname("TABLE_QUALIFIER"),  Sysname("TABLE_OWNER"),     Sysname("TABLE_NAME"),
            Sysname("COLUMN_NAME"),      SmallCol("DATA_TYPE"),      Sysname("TYPE_NAME"),
            IntCol("PRECISION"),         IntCol("LENGTH"),           SmallCol("SCALE"),
            SmallCol("RADIX"),           SmallCol("NULLABLE"),       Var("REMARKS", 254),
            NVar("COLUMN_DEF", 4000),    SmallCol("SQL_DATA_TYPE"),  SmallCol("SQL_DATETIME_SUB"),
            IntCol("CHAR_OCTET_LENGTH"), IntCol("ORDINAL_POSITION"), Var("IS_NULLABLE", 254),
            TinyCol("SS_DATA_TYPE")};
}

// colPat unset means every column. fastPath is true only when sp_columns found the table by a
// direct lookup, and it matters only on pre-2005 servers.
void AddColumnRows(const CallContext& ctx, const DbObject& o,
                   const std::optional<std::string>& colPat, bool odbc3, bool fastPath,
                   ResultSet& rs) {
    for (const auto& c : o.columns) {
        if (colPat && !SqlLike(c.name, *colPat)) continue;
        TypeInfo t = Describe(c.type, c.identity, c.nullable, odbc3);
        std::string isNullable = c.nullable ? "YES" : "NO";
        // On servers before 2005, a direct lookup reports NOT NULL columns as "NO " with a
        // trailing blank; the pattern path and 2005-class servers report "NO".
        if (!ctx.server.Is2005Class() && fastPath && !c.nullable) isNullable = "NO ";
        // Identity columns report a NULL COLUMN_DEF even when the catalogue gives them default
        // text.
        Value def = (c.defaultText && !c.identity) ? S(*c.defaultText) : kNull;
        rs.rows.push_back({S(ctx.db.name), S(o.schema), S(o.name), S(c.name), t.dataType,
                           t.typeName, t.precision, t.length, t.scale, t.radix,
                           I(c.nullable ? 1 : 0), kNull, def, t.sqlDataType, t.sqlDatetimeSub,
                           t.charOctetLength, I(c.ordinal), S(isNullable), t.ssDataType});
    }
}

CallOutput SpColumns(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    if (QualifierMismatch(ctx, a[2])) return Failure(QualifierError(proc));
    ResultSet rs;
    rs.columns = ColumnsHeader();
    // Only the exact text "3" selects ODBC 3 descriptions; any other @ODBCVer, or none, gives the
    // older ones.
    bool odbc3 = a[4] && *a[4] == "3";
    // The registry marks @table_name required, so a[0] is empty here only when it was passed as
    // NULL; the caller then gets just the column header.
    if (!a[0]) return Single(std::move(rs));
    std::string name = *a[0];
    std::optional<std::string> owner = a[1];
    const std::optional<std::string>& colPat = a[3];
    // Patterns are on unless @fUsePattern is given as exactly "0".
    bool usePattern = !(a[5] && *a[5] == "0");
    // A name with no %, _ or [ and an owner without [ can be found by one direct lookup instead of
    // a pattern scan.
    bool plain = name.find_first_of("%_[") == std::string::npos &&
                 (!owner || owner->find('[') == std::string::npos);
    if (plain || !usePattern) {
        // With an owner the lookup is exact; without one ResolveObject tries the login's default
        // schema and then dbo.
        int idx = owner ? ctx.db.Find(*owner, name) : ResolveObject(ctx, {name});
        if (idx >= 0 && Obj(ctx, idx).HasColumns()) {
            AddColumnRows(ctx, Obj(ctx, idx), colPat, odbc3, true, rs);
            return Single(std::move(rs));
        }
        // A miss with patterns off gives an empty result. With patterns on, a plain name falls
        // through to the pattern path, so "Orders" that exists only in schema sales is still found
        // there.
        if (!usePattern) return Single(std::move(rs));
    }
    // Pattern path: the name is a LIKE pattern over every owner unless an owner is given.
    std::string ownerPat = owner ? *owner : "%";
    // On 2005-class servers an empty owner becomes a single-blank pattern instead of matching
    // every owner.
    if (ctx.server.Is2005Class() && owner && owner->empty()) ownerPat = " ";
    std::vector<int> hits;
    for (int i : MatchNames(ctx.db, name)) {
        const DbObject& o = Obj(ctx, i);
        if (!o.HasColumns()) continue;
        if (ownerPat != "%" && !SqlLike(o.schema, ownerPat)) continue;
        hits.push_back(i);
    }
    // Pattern hits are sorted by owner then name under SortKey, whatever order the name index
    // returned them in.
    std::sort(hits.begin(), hits.end(), [&](int x, int y) {
        return std::make_tuple(SortKey(Obj(ctx, x).schema), SortKey(Obj(ctx, x).name)) <
               std::make_tuple(SortKey(Obj(ctx, y).schema), SortKey(Obj(ctx, y).name));
    });
    for (int i : hits) AddColumnRows(ctx, Obj(ctx, i), colPat, odbc3, false, rs);
    return Single(std::move(rs));
}

// ---------------------------------------------------------------- sp_pkeys, sp_fkeys

int ResolveTableArgs(const CallContext& ctx, const std::optional<std::string>& name,
                     const std::optional<std::string>& owner) {
    // Only user tables resolve; views and system tables give -1 as if absent, and so produce empty
    // key results.
    if (!name) return -1;
    int idx = owner ? ctx.db.Find(*owner, *name) : ResolveObject(ctx, {*name});
    if (idx >= 0 && Obj(ctx, idx).kind != ObjectKind::Table) return -1;
    return idx;
}

CallOutput SpPkeys(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    if (QualifierMismatch(ctx, a[2])) return Failure(QualifierError(proc));
    ResultSet rs;
    rs.columns = {Sysname("TABLE_QUALIFIER"), Sysname("TABLE_OWNER"), Sysname("TABLE_NAME"),
                  Sysname("COLUMN_NAME"),     SmallCol("KEY_SEQ"),    Sysname("PK_NAME")};
    int idx = ResolveTableArgs(ctx, a[0], a[1]);
    if (idx >= 0) {
        const DbObject& o = Obj(ctx, idx);
        // KEY_SEQ follows the order of the primaryKey list, starting at 1. Each entry must name a
        // column of the table, since its ColumnIndex result is used unchecked.
        for (std::size_t k = 0; k < o.primaryKey.size(); ++k) {
            const auto& col = o.columns[static_cast<std::size_t>(o.ColumnIndex(o.primaryKey[k]))];
            rs.rows.push_back({S(ctx.db.name), S(o.schema), S(o.name), S(col.name),
                               I(static_cast<std::int64_t>(k) + 1), S(o.primaryKeyName)});
        }
    }
    return Single(std::move(rs));
}

CallOutput SpFkeys(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    // The primary- and foreign-key qualifiers (a[2] and a[5]) are both checked before anything is
    // resolved.
    if (QualifierMismatch(ctx, a[2]) || QualifierMismatch(ctx, a[5]))
        return Failure(QualifierError(proc));
    // At least one of @pktable_name and @fktable_name is needed; with neither the call fails with
    // 15252.
    if (!a[0] && !a[3])
        return Failure(
            Err(15252, 16, 1, "The primary or foreign key table name must be given.", proc));
    ResultSet rs;
    rs.columns = {
        Sysname("PKTABLE_QUALIFIER"), Sysname("PKTABLE_OWNER"),     Sysname("PKTABLE_NAME"),
        Sysname("PKCOLUMN_NAME"),     Sysname("FKTABLE_QUALIFIER"), Sysname("FKTABLE_OWNER"),
        Sysname("FKTABLE_NAME"),      Sysname("FKCOLUMN_NAME"),     SmallCol("KEY_SEQ"),
        SmallCol("UPDATE_RULE"),      SmallCol("DELETE_RULE"),      Sysname("FK_NAME"),
        Sysname("PK_NAME"),           SmallCol("DEFERRABILITY")};
    struct R {
        const DbObject* fkTable;
        const ForeignKeyDef* fk;
        std::size_t k;
    };
    std::vector<R> rows;
    int pk = a[0] ? ResolveTableArgs(ctx, a[0], a[1]) : -1;
    int fkt = a[3] ? ResolveTableArgs(ctx, a[3], a[4]) : -1;
    if (a[0]) {
        // If the primary-key table does not resolve, or a foreign-key table was named but does not
        // resolve, the result is empty rather than an error.
        if (pk < 0 || (a[3] && fkt < 0)) return Single(std::move(rs));
        // referencedBy lists, for each referenced table, the pairs (referencing object, index into
        // its foreignKeys); one pair gives one row per key column.
        auto it = ctx.db.referencedBy.find(pk);
        if (it != ctx.db.referencedBy.end()) {
            for (auto [oi, fi] : it->second) {
                if (a[3] && oi != fkt) continue;
                const DbObject& o = Obj(ctx, oi);
                const ForeignKeyDef& fk = o.foreignKeys[static_cast<std::size_t>(fi)];
                for (std::size_t k = 0; k < fk.columns.size(); ++k) rows.push_back({&o, &fk, k});
            }
        }
        // With a primary-key table the rows are ordered by foreign-key table owner and name, then
        // key position, then column. The stable sort keeps index order for ties, such as two keys
        // of one table.
        std::stable_sort(rows.begin(), rows.end(), [](const R& x, const R& y) {
            return std::make_tuple(SortKey(x.fkTable->schema), SortKey(x.fkTable->name), x.k,
                                   SortKey(x.fk->columns[x.k])) <
                   std::make_tuple(SortKey(y.fkTable->schema), SortKey(y.fkTable->name), y.k,
                                   SortKey(y.fk->columns[y.k]));
        });
    } else {
        // With only a foreign-key table, all of its foreign keys are listed, ordered by referenced
        // owner, table and key position.
        if (fkt < 0) return Single(std::move(rs));
        const DbObject& o = Obj(ctx, fkt);
        for (const auto& fk : o.foreignKeys)
            for (std::size_t k = 0; k < fk.columns.size(); ++k) rows.push_back({&o, &fk, k});
        std::stable_sort(rows.begin(), rows.end(), [](const R& x, const R& y) {
            return std::make_tuple(SortKey(x.fk->refSchema), SortKey(x.fk->refTable), x.k,
                                   SortKey(x.fk->refColumns[x.k])) <
                   std::make_tuple(SortKey(y.fk->refSchema), SortKey(y.fk->refTable), y.k,
                                   SortKey(y.fk->refColumns[y.k]));
        });
    }
    for (const R& r : rows) {
        // refObject must hold the referenced table's object index for every listed key, since it
        // indexes the object list directly.
        const DbObject& pkTable = Obj(ctx, r.fk->refObject);
        const auto& pkCol =
            pkTable.columns[static_cast<std::size_t>(pkTable.ColumnIndex(r.fk->refColumns[r.k]))];
        const auto& fkCol =
            r.fkTable
                ->columns[static_cast<std::size_t>(r.fkTable->ColumnIndex(r.fk->columns[r.k]))];
        // PK_NAME is the referenced key's name from refKeyName, not the referenced table's
        // primaryKeyName; DEFERRABILITY is always 7.
        rs.rows.push_back({S(ctx.db.name), S(pkTable.schema), S(pkTable.name), S(pkCol.name),
                           S(ctx.db.name), S(r.fkTable->schema), S(r.fkTable->name), S(fkCol.name),
                           I(static_cast<std::int64_t>(r.k) + 1), I(r.fk->updateRule),
                           I(r.fk->deleteRule), S(r.fk->name), S(r.fk->refKeyName), I(7)});
    }
    return Single(std::move(rs));
}

// ---------------------------------------------------------------- object-name procedures

// Resolves the @objname-style argument; on failure fills the error and returns -1.
int ResolveObjname(const CallContext& ctx, const std::string& text, const std::string& proc,
                   CallOutput& out) {
    // SplitObjectName yields the name parts, for example "db.dbo.Orders" gives three.
    auto parts = SplitObjectName(text);
    // Only a three-part name is checked against the current database, and an empty database part,
    // as in "..Orders", passes.
    if (parts.size() == 3 && !parts[0].empty() && !IEquals(parts[0], ctx.db.name)) {
        out = Failure(QualifierError(proc));
        return -1;
    }
    // An empty name or one of more than three parts is reported as not found, error 15009, like a
    // name that does not resolve.
    int idx = parts.empty() || parts.size() > 3 ? -1 : ResolveObject(ctx, parts);
    if (idx < 0) out = Failure(Err(15009, 16, 1, NotFoundText(ctx, text), proc));
    return idx;
}

CallOutput SpHelpindex(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    CallOutput out;
    std::string name = ArgText(a, 0);
    int idx = ResolveObjname(ctx, name, proc, out);
    if (idx < 0) return out;
    const DbObject& o = Obj(ctx, idx);
    // Objects other than tables and views get the same 15009 error as a name that does not exist.
    if (o.kind != ObjectKind::Table && o.kind != ObjectKind::View)
        return Failure(Err(15009, 16, 1, NotFoundText(ctx, name), proc));
    // A table without indexes gets an informational message, severity 10 on 2005-class servers and
    // 0 before, with no result set; the call does not go through Failure.
    if (o.indexes.empty()) {
        Message m = ctx.server.Is2005Class()
                        ? Err(15472, 10, 1,
                              "The object '" + name +
                                  "' does not have any indexes, or you do not have permissions.",
                              proc)
                        : Err(15472, 0, 1, "The object does not have any indexes.", proc);
        out.Add(m);
        return out;
    }
    ResultSet rs;
    rs.columns = {Sysname("index_name", false), Var("index_description", 210),
                  NVar("index_keys", 2126)};
    std::vector<const IndexDef*> sorted;
    for (const auto& i : o.indexes) sorted.push_back(&i);
    // Indexes are listed by name under SortKey, not in catalogue order.
    std::sort(sorted.begin(), sorted.end(), [](const IndexDef* x, const IndexDef* y) {
        return SortKey(x->name) < SortKey(y->name);
    });
    for (const IndexDef* i : sorted) {
        std::vector<std::string> parts;
        // The description lists the set flags in this fixed order and then the filegroup. A
        // clustered primary key with unique set gives "clustered, unique, primary key located on
        // PRIMARY".
        parts.push_back(i->clustered ? "clustered" : "nonclustered");
        if (i->ignoreDupKey) parts.push_back("ignore duplicate keys");
        if (i->unique) parts.push_back("unique");
        if (i->hypothetical) parts.push_back("hypothetical");
        if (i->primaryKey) parts.push_back("primary key");
        if (i->uniqueKey) parts.push_back("unique key");
        if (i->autoCreate) parts.push_back("auto create");
        if (i->statisticsNoRecompute) parts.push_back("stats no recompute");
        std::string desc;
        for (std::size_t k = 0; k < parts.size(); ++k) desc += (k ? ", " : "") + parts[k];
        desc += " located on " + i->filegroup;
        std::string keys;
        for (std::size_t k = 0; k < i->columns.size(); ++k) {
            if (k) keys += ", ";
            keys += i->columns[k].name;
            // A descending key column is written with "(-)", so keys come out as "OrderDate(-),
            // Id".
            if (i->columns[k].descending) keys += "(-)";
        }
        rs.rows.push_back({S(i->name), S(desc), S(keys)});
    }
    out.Add(std::move(rs));
    return out;
}

CallOutput SpHelptrigger(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    CallOutput out;
    std::string name = ArgText(a, 0);
    int idx = ResolveObjname(ctx, name, proc, out);
    if (idx < 0) return out;
    const DbObject& o = Obj(ctx, idx);
    if (o.kind != ObjectKind::Table && o.kind != ObjectKind::View)
        return Failure(Err(15009, 16, 1, NotFoundText(ctx, name), proc));
    // @triggertype is upper-cased and trailing blanks removed. Only INSERT, UPDATE and DELETE
    // filter; any other value, or none, lists every trigger.
    std::string type = Upper(ArgText(a, 1));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    ResultSet rs;
    rs.columns = {Sysname("trigger_name"), Sysname("trigger_owner"), IntCol("isupdate"),
                  IntCol("isdelete"),      IntCol("isinsert"),       IntCol("isafter"),
                  IntCol("isinsteadof")};
    bool is2005 = ctx.server.Is2005Class();
    // 2005-class servers add a trigger_schema column, and every row then gets a matching eighth
    // cell.
    if (is2005) rs.columns.push_back(Sysname("trigger_schema"));
    std::vector<const DbObject*> triggers;
    for (int t : o.triggers) triggers.push_back(&Obj(ctx, t));
    std::sort(triggers.begin(), triggers.end(), [](const DbObject* x, const DbObject* y) {
        return SortKey(x->name) < SortKey(y->name);
    });
    for (const DbObject* t : triggers) {
        if (type == "INSERT" && !t->onInsert) continue;
        if (type == "UPDATE" && !t->onUpdate) continue;
        if (type == "DELETE" && !t->onDelete) continue;
        // trigger_owner: the owner of the trigger (dbo on 2005-class servers, where objects of
        // a schema belong to the schema's owner); trigger_schema: the trigger's schema.
        std::string owner = is2005 ? "dbo" : t->schema;
        Row r = {S(t->name),     S(owner),         I(t->onUpdate), I(t->onDelete),
                 I(t->onInsert), I(!t->insteadOf), I(t->insteadOf)};
        if (is2005) r.push_back(S(t->schema));
        rs.rows.push_back(std::move(r));
    }
    out.Add(std::move(rs));
    return out;
}

CallOutput SpHelptext(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    CallOutput out;
    std::string name = ArgText(a, 0);
    int idx = ResolveObjname(ctx, name, proc, out);
    if (idx < 0) return out;
    const DbObject& o = Obj(ctx, idx);
    // Only views, triggers, procedures and functions have text; tables and other kinds get error
    // 15197.
    bool hasText = o.kind == ObjectKind::View || o.kind == ObjectKind::Trigger || o.IsRoutine();
    if (!hasText || (o.source.empty() && !o.encrypted))
        return Failure(Err(15197, 16, 1, "There is no text for object '" + name + "'.", proc));
    // Encrypted objects give only an informational message, with no rows; its severity and text
    // depend on the server version.
    if (o.encrypted) {
        out.Add(ctx.server.Is2005Class()
                    ? Err(15471, 10, 1, "The text for object '" + name + "' is encrypted.", proc)
                    : Err(15471, 0, 1, "The object comments have been encrypted.", proc));
        return out;
    }
    ResultSet rs;
    rs.columns = {NVar("Text", 255)};
    // The stored source is cut into rows the way SplitHelpText describes: one row per CR LF-ended
    // line, at most 255 characters each.
    for (auto& line : SplitHelpText(o.source)) rs.rows.push_back({S(line)});
    out.Add(std::move(rs));
    return out;
}

// ---------------------------------------------------------------- procedures

CallOutput SpStoredProcedures(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    if (QualifierMismatch(ctx, a[2])) return Failure(QualifierError(proc));
    ResultSet rs;
    rs.columns = {Sysname("PROCEDURE_QUALIFIER"),
                  Sysname("PROCEDURE_OWNER"),
                  NVar("PROCEDURE_NAME", 134),
                  IntCol("NUM_INPUT_PARAMS"),
                  IntCol("NUM_OUTPUT_PARAMS"),
                  IntCol("NUM_RESULT_SETS"),
                  Var("REMARKS", 254),
                  SmallCol("PROCEDURE_TYPE")};
    std::string namePat = ArgText(a, 0, "%"), ownerPat = ArgText(a, 1, "%");
    // routineListOrder fixes the output order; rows are filtered but not sorted here.
    for (int i : ctx.db.routineListOrder) {
        const DbObject& o = Obj(ctx, i);
        std::string full = Suffixed(o);
        // A name pattern passes if it matches either the plain name or the "name;N" form, so both
        // "usp%" and "usp_Get;1" select usp_Get.
        if (namePat != "%" && !SqlLike(o.name, namePat) && !SqlLike(full, namePat)) continue;
        if (ownerPat != "%" && !SqlLike(o.schema, ownerPat)) continue;
        // The parameter and result-set counts are always -1, and PROCEDURE_TYPE is always 2.
        rs.rows.push_back({S(ctx.db.name), S(o.schema), S(full), I(-1), I(-1), I(-1), kNull, I(2)});
    }
    return Single(std::move(rs));
}

CallOutput SpSprocColumns(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    if (QualifierMismatch(ctx, a[2])) return Failure(QualifierError(proc));
    ResultSet rs;
    rs.columns = {Sysname("PROCEDURE_QUALIFIER"),
                  Sysname("PROCEDURE_OWNER"),
                  NVar("PROCEDURE_NAME", 134),
                  Sysname("COLUMN_NAME"),
                  SmallCol("COLUMN_TYPE"),
                  SmallCol("DATA_TYPE"),
                  Sysname("TYPE_NAME"),
                  IntCol("PRECISION"),
                  IntCol("LENGTH"),
                  SmallCol("SCALE"),
                  SmallCol("RADIX"),
                  SmallCol("NULLABLE"),
                  Var("REMARKS", 254),
                  NVar("COLUMN_DEF", 4000),
                  SmallCol("SQL_DATA_TYPE"),
                  SmallCol("SQL_DATETIME_SUB"),
                  IntCol("CHAR_OCTET_LENGTH"),
                  IntCol("ORDINAL_POSITION"),
                  Var("IS_NULLABLE", 254),
                  TinyCol("SS_DATA_TYPE")};
    std::string pattern = ArgText(a, 0, "%");
    int group = -1;
    // A ";n" suffix selects a group number: "usp_Get;2" leaves the pattern "usp_Get" and group 2.
    // A suffix that is not a number is still cut off, but then no group filter applies.
    std::size_t semi = pattern.find(';');
    if (semi != std::string::npos) {
        try {
            group = std::stoi(pattern.substr(semi + 1));
        } catch (...) {
        }
        pattern = pattern.substr(0, semi);
    }
    bool odbc3 = a[4] && *a[4] == "3";
    auto matches = [&](const std::string& schemaPattern) {
        std::vector<int> hits;
        for (int i : MatchNames(ctx.db, pattern)) {
            const DbObject& o = Obj(ctx, i);
            if (!o.IsRoutine()) continue;
            if (!SqlLike(o.schema, schemaPattern)) continue;
            // Functions count as group 0, the same number Suffixed gives them, so "fn_X;0" selects
            // a function.
            if (group >= 0 && (o.IsFunction() ? 0 : o.groupNumber) != group) continue;
            hits.push_back(i);
        }
        return hits;
    };
    std::vector<int> hits;
    // A given owner is used as a LIKE pattern over schemas.
    if (a[1]) {
        hits = matches(*a[1]);
    } else {
        // No owner: the caller's own (default schema) procedure first, then dbo's.
        hits = matches(ctx.login.defaultSchema);
        // dbo is tried only when the default schema gives no match at all, so a procedure in both
        // schemas is reported once, from the default schema.
        if (hits.empty() && !IEquals(ctx.login.defaultSchema, "dbo")) hits = matches("dbo");
    }
    // Results are ordered by owner and then by the "name;N" form under SortKey.
    std::sort(hits.begin(), hits.end(), [&](int x, int y) {
        return std::make_tuple(SortKey(Obj(ctx, x).schema), SortKey(Suffixed(Obj(ctx, x)))) <
               std::make_tuple(SortKey(Obj(ctx, y).schema), SortKey(Suffixed(Obj(ctx, y))));
    });
    const std::optional<std::string>& colPat = a[3];
    for (int i : hits) {
        const DbObject& o = Obj(ctx, i);
        // Table-valued functions are listed as "name;1", while scalar functions keep the ";0" that
        // Suffixed gives them.
        std::string pname =
            o.kind == ObjectKind::InlineFunction || o.kind == ObjectKind::TableFunction
                ? o.name + ";1"
                : Suffixed(o);
        auto emit = [&](const std::string& col, int colType, const TypeInfo& t, bool nullable,
                        int ordinal, Value remarks) {
            // The column pattern applies to every row, including the @RETURN_VALUE and
            // @TABLE_RETURN_VALUE rows.
            if (colPat && !SqlLike(col, *colPat)) return;
            rs.rows.push_back({S(ctx.db.name),
                               S(o.schema),
                               S(pname),
                               S(col),
                               I(colType),
                               t.dataType,
                               t.typeName,
                               t.precision,
                               t.length,
                               t.scale,
                               t.radix,
                               I(nullable ? 1 : 0),
                               remarks,
                               kNull,
                               t.sqlDataType,
                               t.sqlDatetimeSub,
                               t.charOctetLength,
                               I(ordinal),
                               S(nullable ? "YES" : "NO"),
                               t.ssDataType});
        };
        if (o.kind == ObjectKind::Procedure) {
            TypeSpec intType;
            intType.base = intType.name = "int";
            // Every procedure gets an int @RETURN_VALUE row first: column type 5, not nullable,
            // ordinal 0.
            emit("@RETURN_VALUE", 5, Describe(intType, false, false, odbc3), false, 0, kNull);
        } else if (o.kind == ObjectKind::ScalarFunction && o.returns) {
            // A scalar function's return row uses its declared return type and is nullable; a
            // scalar function without a returns type gets no such row.
            emit("@RETURN_VALUE", 5, Describe(*o.returns, false, true, odbc3), true, 0, kNull);
        }
        for (std::size_t k = 0; k < o.params.size(); ++k) {
            const ParamDef& p = o.params[k];
            // Parameters get ordinals from 1 in declaration order, with column type 2 for output
            // parameters and 1 for input ones; all are reported nullable.
            emit(p.name, p.output ? 2 : 1, Describe(p.type, false, true, odbc3), true,
                 static_cast<int>(k) + 1, kNull);
        }
        // Table-valued functions end with a @TABLE_RETURN_VALUE row of type name "table", a NULL
        // data type and a fixed remark.
        if (o.kind == ObjectKind::InlineFunction || o.kind == ObjectKind::TableFunction) {
            TypeInfo t;
            t.dataType = kNull;
            t.typeName = S("table");
            t.precision = t.length = t.scale = t.radix = I(0);
            t.sqlDataType = kNull;
            t.sqlDatetimeSub = kNull;
            t.charOctetLength = kNull;
            t.ssDataType = I(0);
            emit("@TABLE_RETURN_VALUE", 3, t, false, 0,
                 S("Result table returned by table valued function"));
        }
    }
    return Single(std::move(rs));
}

// ---------------------------------------------------------------- sp_depends

CallOutput SpDepends(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    CallOutput out;
    std::string name = ArgText(a, 0);
    int idx = ResolveObjname(ctx, name, proc, out);
    if (idx < 0) return out;
    const DbObject& o = Obj(ctx, idx);
    // The informational messages below use severity 10 on 2005-class servers and 0 before, and the
    // type columns get width 66 or 16.
    int sev = ctx.server.Is2005Class() ? 10 : 0;
    int typeSize = ctx.server.Is2005Class() ? 66 : 16;
    if (!o.dependsOn.empty()) {
        ResultSet rs;
        rs.columns = {NVar("name", 257), NVar("type", typeSize), NVar("updated", 7),
                      NVar("selected", 8), Sysname("column")};
        struct R {
            std::string name, type, updated, selected;
            std::optional<std::string> column;
        };
        std::vector<R> rows;
        for (const auto& d : o.dependsOn) {
            const DbObject& t = Obj(ctx, d.target);
            std::string full = t.schema + "." + t.name;
            std::string type = ObjectTypeText(t.kind);
            // A dependency without columns gives one row with a NULL column; one with columns
            // gives a row per column, spelled as the target table declares it.
            if (d.columns.empty()) {
                rows.push_back({full, type, d.updated ? "yes" : "no", d.selected ? "yes" : "no",
                                std::nullopt});
            } else {
                for (const auto& c : d.columns) {
                    // Each dependency column must name a column of the target, since its
                    // ColumnIndex result is used unchecked.
                    const auto& col = t.columns[static_cast<std::size_t>(t.ColumnIndex(c))];
                    rows.push_back({full, type, d.updated ? "yes" : "no", d.selected ? "yes" : "no",
                                    col.name});
                }
            }
        }
        // Rows are ordered by qualified name and then column, with a NULL column sorting as the
        // empty string.
        std::stable_sort(rows.begin(), rows.end(), [](const R& x, const R& y) {
            return std::make_pair(SortKey(x.name), SortKey(x.column.value_or(""))) <
                   std::make_pair(SortKey(y.name), SortKey(y.column.value_or("")));
        });
        for (auto& r : rows)
            rs.rows.push_back({S(r.name), S(r.type), S(r.updated), S(r.selected),
                               r.column ? S(*r.column) : kNull});
        // Message 15459 is added before its result set, so a client sees the heading and then the
        // rows.
        out.Add(
            Err(15459, sev, 1,
                "In the current database, the specified object references the following:", proc));
        out.Add(std::move(rs));
    }
    if (!o.dependents.empty()) {
        ResultSet rs;
        rs.columns = {NVar("name", 257), NVar("type", typeSize)};
        std::vector<std::pair<std::string, std::string>> rows;
        for (int d : o.dependents) {
            const DbObject& t = Obj(ctx, d);
            rows.emplace_back(t.schema + "." + t.name, ObjectTypeText(t.kind));
        }
        std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) {
            return std::make_pair(SortKey(x.first), x.second) <
                   std::make_pair(SortKey(y.first), y.second);
        });
        // After the sort, unique drops adjacent equal (name, type) pairs, so an object listed
        // twice in dependents appears once.
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (auto& r : rows) rs.rows.push_back({S(r.first), S(r.second)});
        out.Add(Err(
            15460, sev, 1,
            "In the current database, the specified object is referenced by the following:", proc));
        out.Add(std::move(rs));
    }
    // 15461 is added only when both lists are empty; otherwise the output carries one or both
    // headed result sets.
    if (o.dependsOn.empty() && o.dependents.empty())
        out.Add(Err(15461, sev, 1,
                    "Object does not reference any object, and no objects reference it.", proc));
    return out;
}

// ---------------------------------------------------------------- full-text

std::optional<Message> FullTextDisabled(const CallContext& ctx, const std::string& proc) {
    // Returns no message when full-text is enabled; each full-text procedure checks this before
    // anything else and fails with 15601 otherwise.
    if (ctx.db.fullTextEnabled) return std::nullopt;
    return Err(15601, 16, 1,
               "Full-Text Search is not enabled for the current database. Use "
               "sp_fulltext_database to enable full-text search for the database. The "
               "functionality to disable and enable full-text search for a database is "
               "deprecated. Please change your application.",
               proc);
}

// Looks the catalog up by name, case-insensitively, in a linear scan; nullptr when absent.
const FullTextCatalog* FindCatalog(const CallContext& ctx, const std::string& name) {
    for (const auto& c : ctx.db.fullTextCatalogs)
        if (IEquals(c.name, name)) return &c;
    return nullptr;
}

// Tables with a full-text index, in (catalog id, owner, table) order.
std::vector<int> FullTextTables(const CallContext& ctx) {
    std::vector<int> out;
    for (std::size_t i = 0; i < ctx.db.objects.size(); ++i)
        if (ctx.db.objects[i].fullText) out.push_back(static_cast<int>(i));
    // A table whose catalog name matches no catalog gets id 0 and so sorts before the tables of
    // every real catalog.
    auto catId = [&](int i) {
        const FullTextCatalog* c = FindCatalog(ctx, Obj(ctx, i).fullText->catalog);
        return c ? c->id : 0;
    };
    std::sort(out.begin(), out.end(), [&](int x, int y) {
        // The owner and table order here uses plain lower-casing rather than SortKey.
        return std::make_tuple(catId(x), Lower(Obj(ctx, x).schema), Lower(Obj(ctx, x).name)) <
               std::make_tuple(catId(y), Lower(Obj(ctx, y).schema), Lower(Obj(ctx, y).name));
    });
    return out;
}

CallOutput SpHelpFulltextCatalogs(const CallContext& ctx, const BoundArgs& a,
                                  const std::string& proc) {
    if (auto m = FullTextDisabled(ctx, proc)) return Failure(*m);
    ResultSet rs;
    // The first column is named fulltext_catalog_id on 2005-class servers and ftcatid before.
    rs.columns = {SmallCol(ctx.server.Is2005Class() ? "fulltext_catalog_id" : "ftcatid"),
                  Sysname("NAME"), NVar("PATH", 260), IntCol("STATUS"),
                  IntCol("NUMBER_FULLTEXT_TABLES")};
    // A named catalog that does not exist fails with 7641 before any rows are built; without a
    // name every catalog is listed.
    if (a[0] && !FindCatalog(ctx, *a[0]))
        return Failure(Err(7641, 16, 1, "Full-Text catalog '" + *a[0] + "' does not exist.", proc));
    std::vector<const FullTextCatalog*> cats;
    for (const auto& c : ctx.db.fullTextCatalogs)
        if (!a[0] || IEquals(c.name, *a[0])) cats.push_back(&c);
    std::sort(cats.begin(), cats.end(), [](auto* x, auto* y) { return x->id < y->id; });
    for (const auto* c : cats) {
        // NUMBER_FULLTEXT_TABLES counts objects whose full-text index names this catalog,
        // case-insensitively, by scanning every object once per catalog.
        int n = 0;
        for (const auto& o : ctx.db.objects)
            if (o.fullText && IEquals(o.fullText->catalog, c->name)) ++n;
        rs.rows.push_back({I(c->id), S(c->name), S(c->path), I(c->status), I(n)});
    }
    return Single(std::move(rs));
}

CallOutput SpHelpFulltextTables(const CallContext& ctx, const BoundArgs& a,
                                const std::string& proc) {
    if (auto m = FullTextDisabled(ctx, proc)) return Failure(*m);
    if (a[0] && !FindCatalog(ctx, *a[0]))
        return Failure(Err(7641, 16, 1, "Full-Text catalog '" + *a[0] + "' does not exist.", proc));
    int only = -1;
    if (a[1]) {
        CallOutput err;
        // The table argument goes through ResolveObjname, so an unknown or badly qualified name
        // returns that error output instead of an empty result.
        only = ResolveObjname(ctx, *a[1], proc, err);
        if (only < 0) return err;
    }
    ResultSet rs;
    rs.columns = {Sysname("TABLE_OWNER"),
                  Sysname("TABLE_NAME"),
                  Sysname("FULLTEXT_KEY_INDEX_NAME"),
                  IntCol("FULLTEXT_KEY_COLID"),
                  IntCol("FULLTEXT_INDEX_ACTIVE"),
                  Sysname("FULLTEXT_CATALOG_NAME")};
    for (int i : FullTextTables(ctx)) {
        const DbObject& o = Obj(ctx, i);
        if (a[0] && !IEquals(o.fullText->catalog, *a[0])) continue;
        if (only >= 0 && i != only) continue;
        // FULLTEXT_KEY_COLID is the ordinal of the key index's first column, and stays 0 when no
        // index of that name exists or it has no columns.
        int keyCol = 0;
        for (const auto& idx : o.indexes)
            if (IEquals(idx.name, o.fullText->keyIndex) && !idx.columns.empty())
                keyCol =
                    o.columns[static_cast<std::size_t>(o.ColumnIndex(idx.columns[0].name))].ordinal;
        const FullTextCatalog* c = FindCatalog(ctx, o.fullText->catalog);
        rs.rows.push_back({S(o.schema), S(o.name), S(o.fullText->keyIndex), I(keyCol),
                           I(o.fullText->active ? 1 : 0), S(c ? c->name : o.fullText->catalog)});
    }
    return Single(std::move(rs));
}

CallOutput SpHelpFulltextColumns(const CallContext& ctx, const BoundArgs& a,
                                 const std::string& proc) {
    if (auto m = FullTextDisabled(ctx, proc)) return Failure(*m);
    int only = -1;
    if (a[0]) {
        CallOutput err;
        only = ResolveObjname(ctx, *a[0], proc, err);
        if (only < 0) return err;
    }
    ResultSet rs;
    rs.columns = {Sysname("TABLE_OWNER"),          IntCol("TABLE_ID"),
                  Sysname("TABLE_NAME"),           Sysname("FULLTEXT_COLUMN_NAME"),
                  IntCol("FULLTEXT_COLID"),        Sysname("FULLTEXT_BLOBTP_COLNAME"),
                  IntCol("FULLTEXT_BLOBTP_COLID"), Sysname("FULLTEXT_LANGUAGE")};
    for (int i : FullTextTables(ctx)) {
        if (only >= 0 && i != only) continue;
        const DbObject& o = Obj(ctx, i);
        std::vector<const FullTextColumn*> cols;
        for (const auto& c : o.fullText->columns) cols.push_back(&c);
        // Full-text columns are listed in the table's column order, not in the order the full-text
        // index declares them.
        std::sort(cols.begin(), cols.end(), [&](auto* x, auto* y) {
            return o.ColumnIndex(x->column) < o.ColumnIndex(y->column);
        });
        for (const auto* c : cols) {
            // @column_name is compared as a plain case-insensitive name, not as a pattern.
            if (a[1] && !IEquals(c->column, *a[1])) continue;
            const auto& col = o.columns[static_cast<std::size_t>(o.ColumnIndex(c->column))];
            Value typeName = kNull, typeId = kNull;
            // The blob type column cells stay NULL unless a type column is named and exists in the
            // table.
            if (!c->typeColumn.empty() && o.ColumnIndex(c->typeColumn) >= 0) {
                const auto& tc = o.columns[static_cast<std::size_t>(o.ColumnIndex(c->typeColumn))];
                typeName = S(tc.name);
                typeId = I(tc.ordinal);
            }
            rs.rows.push_back({S(o.schema), I(o.objectId), S(o.name), S(col.name), I(col.ordinal),
                               typeName, typeId, S(c->language)});
        }
    }
    return Single(std::move(rs));
}

// ---------------------------------------------------------------- msdb

CallOutput SpEnumDtsPackages(const CallContext& ctx, const BoundArgs& a, const std::string&) {
    ResultSet rs;
    rs.columns = {Sysname("name"),
                  OutColumn{"id", WireType::UniqueIdentifier, 16},
                  OutColumn{"versionid", WireType::UniqueIdentifier, 16},
                  NVar("description", 1024),
                  OutColumn{"createdate", WireType::DateTime, 8},
                  Sysname("owner"),
                  IntCol("size"),
                  OutColumn{"packagedata", WireType::Image, 0},
                  IntCol("isowner"),
                  IntCol("packagetype")};
    std::string namePat = ArgText(a, 0, "%"), descPat = ArgText(a, 1, "%");
    // @flags is parsed as a decimal integer; text that does not parse leaves 0.
    int flags = 0;
    try {
        flags = std::stoi(ArgText(a, 3, "0"));
    } catch (...) {
    }
    // Flag bit 4 lists every version of a package; without it only the first entry of each package
    // id is shown.
    bool allVersions = (flags & 4) != 0;
    const SqlGuid* lastId = nullptr;
    for (const auto& p : ctx.server.dtsPackages) {
        // dtsPackages keeps the versions of one package next to each other with the latest first,
        // so the check compares each entry only with the one before it.
        bool sameAsPrevious = lastId && CompareGuidSqlOrder(*lastId, p.id) == 0;
        lastId = &p.id;
        // The version check comes before the name and description filters. When the latest version
        // fails those filters, the older versions are still skipped and the package does not
        // appear.
        if (sameAsPrevious && !allVersions) continue;  // the latest version comes first
        if (!SqlLike(p.name, namePat) || !SqlLike(p.description, descPat)) continue;
        // packagedata is always NULL, and isowner is 1 when the package owner equals the login
        // name, case-insensitively.
        rs.rows.push_back({S(p.name), Value{p.id}, Value{p.versionId}, S(p.description),
                           Value{p.createDate}, S(p.owner), I(p.size), kNull,
                           I(IEquals(p.owner, ctx.login.name) ? 1 : 0), I(p.packageType)});
    }
    return Single(std::move(rs));
}

// Finds the job named by @job_id (first argument) or @job_name; fills the error otherwise.
const Job* FindJob(const CallContext& ctx, const BoundArgs& a, const std::string& proc,
                   CallOutput& out) {
    // Giving both @job_id and @job_name fails with 14294 before either is looked up.
    if (a[0] && a[1]) {
        out = Failure(
            Err(14294, 16, 1, "Supply either @job_id or @job_name to identify the job.", proc));
        return nullptr;
    }
    if (a[0]) {
        SqlGuid g;
        // Text that does not parse as a GUID gives error 8169 with no procedure name; its wording
        // depends on the server version.
        if (!ParseGuid(*a[0], g)) {
            out = Failure(
                Err(8169, 16, 2,
                    ctx.server.Is2005Class()
                        ? "Conversion failed when converting from a character string to "
                          "uniqueidentifier."
                        : "Syntax error converting from a character string to uniqueidentifier."));
            return nullptr;
        }
        // Jobs are matched with CompareGuidSqlOrder returning 0, so the parsed GUID's form does
        // not matter, only its value.
        for (const auto& j : ctx.server.jobs)
            if (CompareGuidSqlOrder(j.jobId, g) == 0) return &j;
        out = Failure(
            Err(14262, 16, 1, "The specified @job_id ('" + *a[0] + "') does not exist.", proc));
        return nullptr;
    }
    if (a[1]) {
        // The first job whose name matches case-insensitively is returned.
        for (const auto& j : ctx.server.jobs)
            if (IEquals(j.name, *a[1])) return &j;
        out = Failure(
            Err(14262, 16, 1, "The specified @job_name ('" + *a[1] + "') does not exist.", proc));
        return nullptr;
    }
    // Reached only when neither argument is given; SpHelpJob avoids it by calling FindJob only
    // when one is present.
    out = Failure(Err(14273, 16, 1,
                      "You must supply either @job_id or @job_name (and, optionally, "
                      "@schedule_name), or @schedule_id.",
                      proc));
    return nullptr;
}

CallOutput SpHelpJob(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    ResultSet rs;
    OutColumn dt{"", WireType::DateTime, 8};
    // Copies the datetime column template under a new name, so the two date columns share the wire
    // type and size.
    auto D = [&](const char* n) {
        OutColumn c = dt;
        c.name = n;
        return c;
    };
    rs.columns = {OutColumn{"job_id", WireType::UniqueIdentifier, 16},
                  NVar("originating_server", 30),
                  Sysname("name"),
                  TinyCol("enabled"),
                  NVar("description", 512),
                  IntCol("start_step_id"),
                  Sysname("category"),
                  Sysname("owner"),
                  IntCol("notify_level_eventlog"),
                  IntCol("notify_level_email"),
                  IntCol("notify_level_netsend"),
                  IntCol("notify_level_page"),
                  Sysname("notify_email_operator"),
                  Sysname("notify_netsend_operator"),
                  Sysname("notify_page_operator"),
                  IntCol("delete_level"),
                  D("date_created"),
                  D("date_modified"),
                  IntCol("version_number"),
                  IntCol("last_run_date"),
                  IntCol("last_run_time"),
                  IntCol("last_run_outcome"),
                  IntCol("next_run_date"),
                  IntCol("next_run_time"),
                  IntCol("next_run_schedule_id"),
                  IntCol("current_execution_status"),
                  Sysname("current_execution_step"),
                  IntCol("current_retry_attempt"),
                  IntCol("has_step"),
                  IntCol("has_schedule"),
                  IntCol("has_target"),
                  IntCol("type")};
    const Job* only = nullptr;
    // Without @job_id or @job_name every job is listed in catalogue order; with one, only that
    // job, and a lookup error is returned as it is.
    if (a[0] || a[1]) {
        CallOutput err;
        only = FindJob(ctx, a, proc, err);
        if (!only) return err;
    }
    for (const auto& j : ctx.server.jobs) {
        // The match is by address, since FindJob returns a pointer into the same jobs vector.
        if (only && &j != only) continue;
        rs.rows.push_back({Value{j.jobId},
                           S(j.originatingServer),
                           S(j.name),
                           I(j.enabled ? 1 : 0),
                           S(j.description),
                           I(j.startStepId),
                           S(j.category),
                           S(j.owner),
                           I(j.notifyLevelEventlog),
                           I(j.notifyLevelEmail),
                           I(j.notifyLevelNetsend),
                           I(j.notifyLevelPage),
                           S(j.notifyEmailOperator),
                           S(j.notifyNetsendOperator),
                           S(j.notifyPageOperator),
                           I(j.deleteLevel),
                           Value{j.dateCreated},
                           Value{j.dateModified},
                           I(j.versionNumber),
                           I(j.lastRunDate),
                           I(j.lastRunTime),
                           I(j.lastRunOutcome),
                           I(j.nextRunDate),
                           I(j.nextRunTime),
                           I(j.nextRunScheduleId),
                           I(j.currentExecutionStatus),
                           S(j.currentExecutionStep),
                           I(j.currentRetryAttempt),
                           I(static_cast<std::int64_t>(j.steps.size())),
                           I(static_cast<std::int64_t>(j.schedules.size())),
                           I(j.hasTarget),
                           I(j.type)});
    }
    return Single(std::move(rs));
}

CallOutput SpHelpJobstep(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    CallOutput out;
    const Job* job = FindJob(ctx, a, proc, out);
    if (!job) return out;
    bool is2005 = ctx.server.Is2005Class();
    ResultSet rs;
    rs.columns = {IntCol("step_id"),
                  Sysname("step_name"),
                  NVar("subsystem", 40),
                  is2005 ? OutColumn{"command", WireType::NVarCharMax, 0} : NVar("command", 3200),
                  IntCol("flags"),
                  IntCol("cmdexec_success_code"),
                  TinyCol("on_success_action"),
                  IntCol("on_success_step_id"),
                  TinyCol("on_fail_action"),
                  IntCol("on_fail_step_id"),
                  is2005 ? Sysname("server") : NVar("server", 30),
                  Sysname("database_name"),
                  Sysname("database_user_name"),
                  IntCol("retry_attempts"),
                  IntCol("retry_interval"),
                  IntCol("os_run_priority"),
                  NVar("output_file_name", 200),
                  IntCol("last_run_outcome"),
                  IntCol("last_run_duration"),
                  IntCol("last_run_retries"),
                  IntCol("last_run_date"),
                  IntCol("last_run_time")};
    if (is2005) rs.columns.push_back(IntCol("proxy_id"));
    std::optional<int> stepFilter;
    // @step_id that does not parse as a number leaves no step filter, so every step is listed.
    if (a[2]) {
        try {
            stepFilter = std::stoi(*a[2]);
        } catch (...) {
        }
    }
    for (const auto& s : job->steps) {
        if (stepFilter && s.stepId != *stepFilter) continue;
        if (a[3] && !IEquals(s.name, *a[3])) continue;
        Row r = {I(s.stepId),
                 S(s.name),
                 S(s.subsystem),
                 S(s.command),
                 I(s.flags),
                 I(s.cmdexecSuccessCode),
                 I(s.onSuccessAction),
                 I(s.onSuccessStepId),
                 I(s.onFailAction),
                 I(s.onFailStepId),
                 s.server.empty() ? kNull : S(s.server),
                 S(s.databaseName),
                 s.databaseUserName.empty() ? kNull : S(s.databaseUserName),
                 I(s.retryAttempts),
                 I(s.retryInterval),
                 I(s.osRunPriority),
                 s.outputFileName ? S(*s.outputFileName) : kNull,
                 I(s.lastRunOutcome),
                 I(s.lastRunDuration),
                 I(s.lastRunRetries),
                 I(s.lastRunDate),
                 I(s.lastRunTime)};
        // proxy_id is NULL unless the step has a proxy.
        if (is2005) r.push_back(s.hasProxy ? I(s.proxyId) : kNull);
        rs.rows.push_back(std::move(r));
    }
    out.Add(std::move(rs));
    return out;
}

// Formats an HHMMSS integer as text: 93000 gives "09:30:00" and 235959 gives "23:59:59".
std::string TimeText(int t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t / 10000, (t / 100) % 100, t % 100);
    return buf;
}

std::string DescribeSchedule(const JobSchedule& s) {
    // A description stored in the catalogue wins; the rest builds one from the frequency fields.
    if (!s.description.empty()) return s.description;
    std::string when;
    switch (s.freqType) {
        case 1:
            // The start date is printed as the stored integer, so the defaults give "One time on
            // 20060101 at 00:00:00."
            return "One time on " + std::to_string(s.activeStartDate) + " at " +
                   TimeText(s.activeStartTime) + ".";
        case 4:
            when = s.freqInterval == 1 ? "Occurs every day"
                                       : "Occurs every " + std::to_string(s.freqInterval) + " days";
            break;
        case 8: {
            static const char* days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
            std::string list;
            // freqInterval is a day mask with bit 0 for Sunday. 34 sets bits 1 and 5, giving
            // "Monday, Friday", and a recurrence factor of 2 makes it "Occurs every 2 weeks on
            // Monday, Friday".
            for (int i = 0; i < 7; ++i)
                if (s.freqInterval & (1 << i))
                    list += (list.empty() ? "" : ", ") + std::string(days[i]);
            when = "Occurs every " +
                   std::string(s.freqRecurrenceFactor > 1
                                   ? std::to_string(s.freqRecurrenceFactor) + " weeks"
                                   : "week") +
                   " on " + list;
            break;
        }
        case 16:
            when = "Occurs every " +
                   std::string(s.freqRecurrenceFactor > 1
                                   ? std::to_string(s.freqRecurrenceFactor) + " months"
                                   : "month") +
                   " on day " + std::to_string(s.freqInterval);
            break;
        case 32:
            when = "Occurs every month on a relative day";
            break;
        case 64:
            return "Start automatically when SQL Server Agent starts.";
        case 128:
            return "Start whenever the CPUs become idle.";
        default:
            return "(Unknown)";
    }
    // Subday type 1 runs once at the start time. Type 2 counts seconds, 4 minutes and any other
    // value hours. Daily with type 4, interval 15, 80000 to 170000 gives "Occurs every day every
    // 15 minute(s) between 08:00:00 and 17:00:00."
    if (s.freqSubdayType == 1) return when + " at " + TimeText(s.activeStartTime) + ".";
    std::string unit = s.freqSubdayType == 2   ? "second(s)"
                       : s.freqSubdayType == 4 ? "minute(s)"
                                               : "hour(s)";
    return when + " every " + std::to_string(s.freqSubdayInterval) + " " + unit + " between " +
           TimeText(s.activeStartTime) + " and " + TimeText(s.activeEndTime) + ".";
}

CallOutput SpHelpJobschedule(const CallContext& ctx, const BoundArgs& a, const std::string& proc) {
    CallOutput out;
    const Job* job = FindJob(ctx, a, proc, out);
    if (!job) return out;
    bool is2005 = ctx.server.Is2005Class();
    // The built description is sent only when @include_description is exactly "1"; otherwise a
    // fixed placeholder fills the column.
    bool withDescription = a[4] && *a[4] == "1";
    ResultSet rs;
    rs.columns = {IntCol("schedule_id"),
                  Sysname("schedule_name"),
                  IntCol("enabled"),
                  IntCol("freq_type"),
                  IntCol("freq_interval"),
                  IntCol("freq_subday_type"),
                  IntCol("freq_subday_interval"),
                  IntCol("freq_relative_interval"),
                  IntCol("freq_recurrence_factor"),
                  IntCol("active_start_date"),
                  IntCol("active_end_date"),
                  IntCol("active_start_time"),
                  IntCol("active_end_time"),
                  OutColumn{"date_created", WireType::DateTime, 8},
                  NVar("schedule_description", 4000),
                  IntCol("next_run_date"),
                  IntCol("next_run_time")};
    if (is2005) {
        rs.columns.push_back(OutColumn{"schedule_uid", WireType::UniqueIdentifier, 16});
        rs.columns.push_back(IntCol("job_count"));
    }
    for (const auto& s : job->schedules) {
        if (a[2] && !IEquals(s.name, *a[2])) continue;
        // @schedule_id is matched by comparing its text with the id written by std::to_string.
        if (a[3] && std::to_string(s.scheduleId) != *a[3]) continue;
        Row r = {I(s.scheduleId),
                 S(s.name),
                 I(s.enabled ? 1 : 0),
                 I(s.freqType),
                 I(s.freqInterval),
                 I(s.freqSubdayType),
                 I(s.freqSubdayInterval),
                 I(s.freqRelativeInterval),
                 I(s.freqRecurrenceFactor),
                 I(s.activeStartDate),
                 I(s.activeEndDate),
                 I(s.activeStartTime),
                 I(s.activeEndTime),
                 Value{s.dateCreated},
                 S(withDescription ? DescribeSchedule(s) : "(Description not requested.)"),
                 I(s.nextRunDate),
                 I(s.nextRunTime)};
        // 2005-class servers add schedule_uid and job_count, and job_count is always 1.
        if (is2005) {
            r.push_back(Value{s.scheduleUid});
            r.push_back(I(1));
        }
        rs.rows.push_back(std::move(r));
    }
    out.Add(std::move(rs));
    return out;
}

// ---------------------------------------------------------------- registry

const std::map<std::string, ProcSpec>& Registry() {
    // The registry is a function-local static built on first use; C++ initialises it once even
    // when several threads call at the same time.
    static const std::map<std::string, ProcSpec> registry = [] {
        std::map<std::string, ProcSpec> r;
        auto add = [&](std::string name, std::vector<std::string> params,
                       std::vector<bool> required, bool msdb, Handler h) {
            // required is padded with false up to the parameter count, so {true} marks only the
            // first parameter as required.
            required.resize(params.size(), false);
            // The map key is the lower-case name that IsSystemProcedure and RunSystemProcedure
            // look up; a later add with the same name would replace the entry.
            r[name] = ProcSpec{name, std::move(params), std::move(required), msdb, std::move(h)};
        };
        add("sp_tables",
            {"@table_name", "@table_owner", "@table_qualifier", "@table_type", "@fUsePattern"}, {},
            false, SpTables);
        add("sp_columns",
            {"@table_name", "@table_owner", "@table_qualifier", "@column_name", "@ODBCVer",
             "@fUsePattern"},
            {true}, false, SpColumns);
        add("sp_pkeys", {"@table_name", "@table_owner", "@table_qualifier"}, {true}, false,
            SpPkeys);
        add("sp_fkeys",
            {"@pktable_name", "@pktable_owner", "@pktable_qualifier", "@fktable_name",
             "@fktable_owner", "@fktable_qualifier"},
            {}, false, SpFkeys);
        add("sp_helpindex", {"@objname"}, {true}, false, SpHelpindex);
        add("sp_helptrigger", {"@tabname", "@triggertype"}, {true}, false, SpHelptrigger);
        add("sp_helptext", {"@objname", "@columnname"}, {true}, false, SpHelptext);
        add("sp_stored_procedures", {"@sp_name", "@sp_owner", "@sp_qualifier", "@fUsePattern"}, {},
            false, SpStoredProcedures);
        add("sp_sproc_columns",
            {"@procedure_name", "@procedure_owner", "@procedure_qualifier", "@column_name",
             "@ODBCVer", "@fUsePattern"},
            {}, false, SpSprocColumns);
        add("sp_depends", {"@objname"}, {true}, false, SpDepends);
        add("sp_help_fulltext_catalogs", {"@fulltext_catalog_name"}, {}, false,
            SpHelpFulltextCatalogs);
        add("sp_help_fulltext_tables", {"@fulltext_catalog_name", "@table_name"}, {}, false,
            SpHelpFulltextTables);
        add("sp_help_fulltext_columns", {"@table_name", "@column_name"}, {}, false,
            SpHelpFulltextColumns);
        add("sp_enum_dtspackages",
            {"@name_like", "@description_like", "@categoryid", "@flags", "@id", "@wanttype"}, {},
            true, SpEnumDtsPackages);
        add("sp_help_job",
            {"@job_id", "@job_name", "@job_aspect", "@job_type", "@owner_login_name", "@subsystem",
             "@category_name", "@enabled", "@execution_status", "@date_comparator", "@date_created",
             "@date_last_modified", "@description"},
            {}, true, SpHelpJob);
        add("sp_help_jobstep", {"@job_id", "@job_name", "@step_id", "@step_name", "@suffix"}, {},
            true, SpHelpJobstep);
        add("sp_help_jobschedule",
            {"@job_id", "@job_name", "@schedule_name", "@schedule_id", "@include_description"}, {},
            true, SpHelpJobschedule);
        return r;
    }();
    return registry;
}

}  // namespace

// lowerName must already be lower-case, since the registry keys are.
bool IsSystemProcedure(const std::string& lowerName) {
    return Registry().count(lowerName) > 0;
}

bool IsMsdbProcedure(const std::string& lowerName) {
    auto it = Registry().find(lowerName);
    return it != Registry().end() && it->second.msdb;
}

// Returns an object index or -1. An empty last part fails. Any database part is ignored here;
// ResolveObjname checks it.
int ResolveObject(const CallContext& ctx, const std::vector<std::string>& parts) {
    if (parts.empty() || parts.back().empty()) return -1;
    const std::string& name = parts.back();
    // A non-empty schema part gives an exact lookup; an empty one, as in "..Orders", falls back to
    // the default schema and then dbo.
    if (parts.size() >= 2 && !parts[parts.size() - 2].empty())
        return ctx.db.Find(parts[parts.size() - 2], name);
    int i = ctx.db.Find(ctx.login.defaultSchema, name);
    if (i < 0) i = ctx.db.Find("dbo", name);
    return i;
}

std::vector<std::string> SplitHelpText(const std::string& source) {
    // As sp_helptext: a row ends after each CR LF; a line (with its CR LF) longer than 255
    // characters is cut into 255-character pieces; the search for the next CR LF starts where
    // the last piece ended.
    std::vector<std::uint32_t> cp = Utf8ToCodePoints(source);
    std::vector<std::string> rows;
    const std::size_t kMax = 255;
    std::size_t pos = 0, n = cp.size();
    // Returns n when no CR LF follows from, which ends the loop below.
    auto findCrLf = [&](std::size_t from) -> std::size_t {
        for (std::size_t k = from; k + 1 < n; ++k)
            if (cp[k] == '\r' && cp[k + 1] == '\n') return k;
        return n;
    };
    std::size_t crlf = findCrLf(pos);
    while (crlf < n) {
        // The line's length includes its CR LF. A 300-character line gives 302, so a 255-character
        // piece is cut; the search from 255 finds the same CR LF, and 47 code points, CR LF
        // included, make the next row.
        std::size_t lineLen = crlf - pos + 2;
        if (lineLen > kMax) {
            rows.push_back(CodePointsToUtf8(cp, pos, pos + kMax));
            pos += kMax;
        } else {
            rows.push_back(CodePointsToUtf8(cp, pos, crlf + 2));
            pos = crlf + 2;
        }
        crlf = findCrLf(pos);
    }
    // Text after the last CR LF is cut into rows of at most 255 code points; an empty source gives
    // no rows.
    while (pos < n) {
        std::size_t end = std::min(n, pos + kMax);
        rows.push_back(CodePointsToUtf8(cp, pos, end));
        pos = end;
    }
    return rows;
}

CallOutput RunSystemProcedure(const CallContext& ctx, const std::string& lowerName,
                              const std::vector<ExecArg>& args) {
    // The name must be registered, since std::map::at throws std::out_of_range otherwise; callers
    // check IsSystemProcedure first.
    const ProcSpec& spec = Registry().at(lowerName);
    BoundArgs bound;
    // Every slot starts unset and unsupplied, so a parameter that is never passed reaches the
    // handler with no value.
    bound.values.assign(spec.params.size(), std::nullopt);
    bound.supplied.assign(spec.params.size(), false);
    bool is2005 = ctx.server.Is2005Class();
    std::size_t positional = 0;
    bool sawNamed = false;
    for (const ExecArg& a : args) {
        std::size_t slot;
        if (a.name.empty()) {
            // A positional argument after a named one fails with error 119, which names the
            // position where the positional argument was expected.
            if (sawNamed)
                return Failure(
                    Err(119, 15, 1,
                        "Must pass parameter number " + std::to_string(positional + 1) +
                            " and subsequent parameters as '@name = value'. After the form "
                            "'@name = value' has been used, all subsequent parameters must be "
                            "passed in the form '@name = value'."));
            // More positional arguments than declared parameters fail with 8144.
            if (positional >= spec.params.size())
                return Failure(Err(8144, 16, 2,
                                   is2005 ? "Procedure or function " + spec.name +
                                                " has too many arguments specified."
                                          : "Procedure or function " + spec.name +
                                                " has too many arguments specified.",
                                   spec.name));
            slot = positional++;
        } else {
            sawNamed = true;
            // Named arguments match parameter names case-insensitively and may come in any order;
            // an unknown name fails with 8145.
            slot = spec.params.size();
            for (std::size_t k = 0; k < spec.params.size(); ++k)
                if (IEquals(spec.params[k], a.name)) slot = k;
            if (slot == spec.params.size())
                return Failure(Err(8145, 16, 2,
                                   a.name + " is not a parameter for procedure " + spec.name + ".",
                                   spec.name));
        }
        // DEFAULT leaves the slot unsupplied, so a required parameter passed as DEFAULT still
        // fails the check below with 201.
        if (a.kind == ExecArg::Kind::Default) continue;
        bound.supplied[slot] = true;
        // Only text and number arguments store a value. Other kinds mark the slot supplied but
        // leave it empty, which meets the required check and reaches the handler as no value.
        if (a.kind == ExecArg::Kind::Text || a.kind == ExecArg::Kind::Number)
            bound.values[slot] = a.text;
    }
    // Required parameters are checked only after every argument is bound, so binding errors are
    // reported before a missing parameter.
    for (std::size_t k = 0; k < spec.params.size(); ++k) {
        if (spec.required[k] && !bound.supplied[k]) {
            std::string text = is2005 ? "Procedure or function '" + spec.name +
                                            "' expects parameter '" + spec.params[k] +
                                            "', which was not supplied."
                                      : "Procedure '" + spec.name + "' expects parameter '" +
                                            spec.params[k] + "', which was not supplied.";
            return Failure(Err(201, 16, 4, text, spec.name));
        }
    }
    // The handler receives the registered spelling of the name, which it uses as the procedure
    // name in its messages.
    return spec.run(ctx, bound, spec.name);
}

}  // namespace vellumark::standin
