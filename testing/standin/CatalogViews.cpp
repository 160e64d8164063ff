/*
 * Answers queries on SQL Server catalogue views (sys.objects, sys.columns, sys.indexes and the
 * rest) and on the SQL Server 2000 system tables with Relations built afresh from the Database
 * model on each call. CatalogView and SystemTable choose a builder by view name; SystemTable
 * returns nullopt for a name it does not serve, and CatalogView hands unknown names to
 * SecurityView. Each builder declares its columns on a Builder first, then adds rows whose values
 * follow the same order. Version gates add a column and its value under the same test, so the two
 * stay aligned. The walkers AllObjects, TableShapes, ColumnOwners and AllIndexes give every view
 * the same objects in the same order, so an id in one view matches the same id in another.
 */
#include "CatalogViews.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "Bytes.h"
#include "SecurityViews.h"
#include "ViewRows.h"

namespace vellumark::standin {

namespace {

using namespace viewrows;

OutColumn VariantCol(std::string name) {
    return OutColumn{std::move(name), WireType::Variant, 8009};
}
// Type codes are two characters; one-letter codes are padded with a space, as in "U ".
OutColumn Char2(std::string name) {
    return OutColumn{std::move(name), WireType::VarChar, 2};
}

// ---------------------------------------------------------------- types

struct SysType {
    const char* name;
    int systemTypeId, userTypeId, maxLength, precision, scale;
    bool collatable;
};

// sys.types of SQL Server 2008 and later, in user_type_id order.
const std::vector<SysType>& SystemTypes() {
    // Rows with differing system and user type ids are the three types sharing system type 240 and
    // sysname, an nvarchar (231) with user type 256. A maxLength of -1 marks geometry, geography
    // and xml. The order matters because SysTypes and SysTypes2000 list the rows as they stand.
    static const std::vector<SysType> types = {
        {"image", 34, 34, 16, 0, 0, false},
        {"text", 35, 35, 16, 0, 0, true},
        {"uniqueidentifier", 36, 36, 16, 0, 0, false},
        {"date", 40, 40, 3, 10, 0, false},
        {"time", 41, 41, 5, 16, 7, false},
        {"datetime2", 42, 42, 8, 27, 7, false},
        {"datetimeoffset", 43, 43, 10, 34, 7, false},
        {"tinyint", 48, 48, 1, 3, 0, false},
        {"smallint", 52, 52, 2, 5, 0, false},
        {"int", 56, 56, 4, 10, 0, false},
        {"smalldatetime", 58, 58, 4, 16, 0, false},
        {"real", 59, 59, 4, 24, 0, false},
        {"money", 60, 60, 8, 19, 4, false},
        {"datetime", 61, 61, 8, 23, 3, false},
        {"float", 62, 62, 8, 53, 0, false},
        {"sql_variant", 98, 98, 8016, 0, 0, false},
        {"ntext", 99, 99, 16, 0, 0, true},
        {"bit", 104, 104, 1, 1, 0, false},
        {"decimal", 106, 106, 17, 38, 38, false},
        {"numeric", 108, 108, 17, 38, 38, false},
        {"smallmoney", 122, 122, 4, 10, 4, false},
        {"bigint", 127, 127, 8, 19, 0, false},
        {"hierarchyid", 240, 128, 892, 0, 0, false},
        {"geometry", 240, 129, -1, 0, 0, false},
        {"geography", 240, 130, -1, 0, 0, false},
        {"varbinary", 165, 165, 8000, 0, 0, false},
        {"varchar", 167, 167, 8000, 0, 0, true},
        {"binary", 173, 173, 8000, 0, 0, false},
        {"char", 175, 175, 8000, 0, 0, true},
        {"timestamp", 189, 189, 8, 0, 0, false},
        {"nvarchar", 231, 231, 8000, 0, 0, true},
        {"nchar", 239, 239, 8000, 0, 0, true},
        {"xml", 241, 241, -1, 0, 0, false},
        {"sysname", 231, 256, 256, 0, 0, true},
    };
    return types;
}

// Exact, case-sensitive match on the name. An alias type's name gives nullptr, so FactsOf then
// keeps zeros for the system part.
const SysType* FindSystemType(const std::string& name) {
    for (const auto& t : SystemTypes())
        if (name == t.name) return &t;
    return nullptr;
}

// How a declared type shows in sys.columns and sys.parameters.
struct TypeFacts {
    int systemTypeId = 0, userTypeId = 0, maxLength = 0, precision = 0, scale = 0;
    bool collatable = false;
};

// Picks a storage size by the number of fractional-second digits: 0 to 2 give `small`, 3 or 4 give
// `mid`, 5 to 7 give `large`; datetime2(3) therefore takes 7 bytes.
int FractionalBytes(int n, int small, int mid, int large) {
    return n <= 2 ? small : (n <= 4 ? mid : large);
}

// Starts from the system type row of `t.base`, overrides it with the declared length, precision or
// scale, then sets the user type id for sysname or an alias. A table type gets system type 243 and
// length -1. A base that is neither a table type nor a system type leaves every fact at zero.
TypeFacts FactsOf(const TypeSpec& t, const Database& db) {
    TypeFacts f;
    const std::string& b = t.base;
    if (b == "table type") {
        f.systemTypeId = 243;
        f.maxLength = -1;
    } else if (const SysType* st = FindSystemType(b)) {
        f.systemTypeId = st->systemTypeId;
        f.userTypeId = st->userTypeId;
        f.maxLength = st->maxLength;
        f.precision = st->precision;
        f.scale = st->scale;
        f.collatable = st->collatable;
    }
    const int n = t.length;
    if (b == "decimal" || b == "numeric") {
        f.precision = t.precision;
        f.scale = t.scale;
        // Storage by precision: 1 to 9 digits give 5 bytes, up to 19 give 9, up to 28 give 13,
        // more give 17; decimal(12,2) shows max_length 9.
        f.maxLength = t.precision <= 9 ? 5 : t.precision <= 19 ? 9 : t.precision <= 28 ? 13 : 17;
    } else if (b == "float" && t.precision > 0 && t.precision <= 24) {
        // float(1) to float(24) is listed as real: both ids become 59, with 4 bytes and precision
        // 24. Other floats keep the float row.
        f.systemTypeId = f.userTypeId = 59;  // float(1..24) is real
        f.maxLength = 4;
        f.precision = 24;
    } else if (b == "time" || b == "datetime2" || b == "datetimeoffset") {
        // A negative length means no scale was given, which counts as 7 digits. Precision is the
        // date/time digits plus the fraction and its point, so datetime2(3) gives 19 + 4 = 23 and
        // time(0) gives 8.
        const int fraction = n < 0 ? 7 : n;
        f.scale = fraction;
        const int digits = b == "time" ? 8 : b == "datetime2" ? 19 : 26;
        f.precision = digits + (fraction > 0 ? fraction + 1 : 0);
        f.maxLength = b == "time"        ? FractionalBytes(fraction, 3, 4, 5)
                      : b == "datetime2" ? FractionalBytes(fraction, 6, 7, 8)
                                         : FractionalBytes(fraction, 8, 9, 10);
    } else if (b == "char" || b == "varchar" || b == "binary" || b == "varbinary") {
        // A length of -2 marks (max) and is listed as -1.
        f.maxLength = n == -2 ? -1 : n;
    } else if (b == "nchar" || b == "nvarchar") {
        // nchar and nvarchar lengths count characters, so nvarchar(50) lists 100 bytes.
        f.maxLength = n == -2 ? -1 : 2 * n;
    }
    // sysname always lists user type 256 and 256 bytes. Any other alias takes the user type id of
    // the last user type whose name matches case-insensitively, keeping its base's system type id.
    if (t.name == "sysname") {
        f.userTypeId = 256;
        f.maxLength = 256;
    } else if (t.name != t.base) {
        for (const auto& ut : db.userTypes)
            if (IEquals(ut.name, t.name)) f.userTypeId = ut.userTypeId;
    }
    return f;
}

int SchemaId(const Database& db, const std::string& schema) {
    const SchemaDef* s = db.FindSchema(schema);
    // A schema name that is not found falls back to id 1.
    return s ? s->id : 1;
}

// ---------------------------------------------------------------- objects

// One row of sys.objects, and the columns every view built on it starts with.
struct ObjectRow {
    std::string name;
    int objectId = 0, schemaId = 1, parent = 0;
    std::string type, typeDesc;
    std::string created, modified;
    bool shipped = false;
};

// The twelve leading columns of sys.objects and of every view built on it. ObjectValues must give
// the same twelve values in the same order, and a view's own columns are appended after them.
void ObjectColumns(Builder& b) {
    b.Column(Sysname("name", false));
    b.Column(IntCol("object_id"));
    b.Column(IntCol("principal_id"));
    b.Column(IntCol("schema_id"));
    b.Column(IntCol("parent_object_id"));
    b.Column(Char2("type"));
    b.Column(NVar("type_desc", 60));
    b.Column(DateCol("create_date"));
    b.Column(DateCol("modify_date"));
    b.Column(BitCol("is_ms_shipped"));
    b.Column(BitCol("is_published"));
    b.Column(BitCol("is_schema_published"));
}

Row ObjectValues(const ObjectRow& o) {
    // principal_id is always NULL; an empty modify date repeats the create date.
    return {S(o.name),     I(o.objectId),   kNull,
            I(o.schemaId), I(o.parent),     S(o.type),
            S(o.typeDesc), Date(o.created), Date(o.modified.empty() ? o.created : o.modified),
            B(o.shipped),  B(false),        B(false)};
}

// A system view reports "V " like a user view. The value after the switch covers any kind the
// switch does not list.
const char* KindType(ObjectKind k) {
    switch (k) {
        case ObjectKind::Table:
            return "U ";
        case ObjectKind::View:
            return "V ";
        case ObjectKind::Procedure:
            return "P ";
        case ObjectKind::ScalarFunction:
            return "FN";
        case ObjectKind::InlineFunction:
            return "IF";
        case ObjectKind::TableFunction:
            return "TF";
        case ObjectKind::Trigger:
            return "TR";
        case ObjectKind::SystemTable:
            return "S ";
        case ObjectKind::SystemView:
            return "V ";
    }
    return "U ";
}

const char* KindTypeDesc(ObjectKind k) {
    switch (k) {
        case ObjectKind::Table:
            return "USER_TABLE";
        case ObjectKind::View:
        case ObjectKind::SystemView:
            return "VIEW";
        case ObjectKind::Procedure:
            return "SQL_STORED_PROCEDURE";
        case ObjectKind::ScalarFunction:
            return "SQL_SCALAR_FUNCTION";
        case ObjectKind::InlineFunction:
            return "SQL_INLINE_TABLE_VALUED_FUNCTION";
        case ObjectKind::TableFunction:
            return "SQL_TABLE_VALUED_FUNCTION";
        case ObjectKind::Trigger:
            return "SQL_TRIGGER";
        case ObjectKind::SystemTable:
            return "SYSTEM_TABLE";
    }
    return "USER_TABLE";
}

// A table or a table type: the shape the constraint views walk.
struct TableShape {
    // Pointers into the Database, so a shape is valid only while that Database is left unchanged.
    const std::string* name;
    int objectId;
    int schemaId;
    const std::string* created;
    const std::vector<ColumnDef>* columns;
    const std::vector<IndexDef>* indexes;
    const std::vector<CheckDef>* checks;
    const DbObject* table;  // null for a table type
};

// Tables come first in objects order, then table types. A table type has no create date in the
// model, so it points at kTypeDate, which is static so the pointer stays valid after return.
std::vector<TableShape> TableShapes(const Database& db) {
    std::vector<TableShape> shapes;
    for (const auto& o : db.objects)
        if (o.kind == ObjectKind::Table)
            shapes.push_back({&o.name, o.objectId, SchemaId(db, o.schema), &o.createDate,
                              &o.columns, &o.indexes, &o.checks, &o});
    static const std::string kTypeDate = "2006-01-01 00:00:00";
    for (const auto& t : db.userTypes)
        if (t.isTable)
            shapes.push_back({&t.name, t.tableObjectId, SchemaId(db, t.schema), &kTypeDate,
                              &t.columns, &t.indexes, &t.checks, nullptr});
    return shapes;
}

// The object behind a table type is named TT_, the type name, an underscore and its object id as
// eight uppercase hex digits; type "Orders" with id 255 gives "TT_Orders_000000FF".
std::string TableTypeObjectName(const UserType& t) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(t.tableObjectId));
    return "TT_" + t.name + "_" + hex;
}

// Every row of sys.objects: the modules and tables, their constraints, sequences, synonyms and
// the objects of table types. System procedures and views live in sys.system_objects instead.
std::vector<ObjectRow> AllObjects(const Database& db) {
    // Rows come in this order: the objects, table types, each shape's constraints (primary and
    // unique keys, foreign keys, checks, defaults), then sequences and synonyms. Constraint rows
    // take their table's create date and an empty modify date, so both dates show the create date.
    std::vector<ObjectRow> rows;
    for (const auto& o : db.objects) {
        if (o.kind == ObjectKind::SystemView) continue;
        // Objects with a negative id are left out, except system tables, which stay and are marked
        // shipped.
        if (o.objectId < 0 && o.kind != ObjectKind::SystemTable) continue;
        ObjectRow r;
        r.name = o.name;
        r.objectId = o.objectId;
        r.schemaId = SchemaId(db, o.schema);
        r.type = KindType(o.kind);
        r.typeDesc = KindTypeDesc(o.kind);
        r.created = o.createDate;
        r.modified = o.modifyDate;
        r.shipped = o.kind == ObjectKind::SystemTable;
        // A trigger's parent is an index into db.objects and becomes that object's id here; a
        // negative parent leaves parent_object_id 0.
        if (o.kind == ObjectKind::Trigger && o.parent >= 0)
            r.parent = db.objects[static_cast<std::size_t>(o.parent)].objectId;
        rows.push_back(r);
    }
    for (const auto& t : db.userTypes)
        if (t.isTable)
            rows.push_back({TableTypeObjectName(t), t.tableObjectId, SchemaId(db, t.schema), 0,
                            "TT", "TYPE_TABLE", "", "", false});
    for (const TableShape& t : TableShapes(db)) {
        // Only primary and unique key indexes are constraints with rows of their own; other
        // indexes are not objects.
        for (const auto& ix : *t.indexes)
            if (ix.primaryKey || ix.uniqueKey)
                rows.push_back({ix.name, ix.constraintObjectId, t.schemaId, t.objectId,
                                ix.primaryKey ? "PK" : "UQ",
                                ix.primaryKey ? "PRIMARY_KEY_CONSTRAINT" : "UNIQUE_CONSTRAINT",
                                *t.created, "", false});
        // Table types have no foreign keys, so only shapes backed by a table are walked for them.
        if (t.table)
            for (const auto& fk : t.table->foreignKeys)
                rows.push_back({fk.name, fk.objectId, t.schemaId, t.objectId, "F ",
                                "FOREIGN_KEY_CONSTRAINT", *t.created, "", false});
        for (const auto& ck : *t.checks)
            rows.push_back({ck.name, ck.objectId, t.schemaId, t.objectId, "C ", "CHECK_CONSTRAINT",
                            *t.created, "", false});
        for (const auto& c : *t.columns)
            if (c.defaultObjectId)
                rows.push_back({c.defaultName, c.defaultObjectId, t.schemaId, t.objectId, "D ",
                                "DEFAULT_CONSTRAINT", *t.created, "", false});
    }
    for (const auto& q : db.sequences)
        rows.push_back({q.name, q.objectId, SchemaId(db, q.schema), 0, "SO", "SEQUENCE_OBJECT", "",
                        "", false});
    for (const auto& y : db.synonyms)
        rows.push_back(
            {y.name, y.objectId, SchemaId(db, y.schema), 0, "SN", "SYNONYM", "", "", false});
    return rows;
}

Relation SysObjects(const Database& db, const std::string& q) {
    Builder b(q);
    ObjectColumns(b);
    for (const auto& r : AllObjects(db)) b.Add(ObjectValues(r));
    return b.Take();
}

// sys.default_constraints, sys.check_constraints, sys.key_constraints, sys.foreign_keys,
// sys.sequences, sys.synonyms: the objects of one type ("K" for PK and UQ) with the columns of
// their own.
Relation ObjectsOfType(const Database& db, const std::string& q, const std::string& type,
                       const std::function<void(Builder&)>& columns,
                       const std::function<Row(const ObjectRow&)>& values) {
    // Builds a view of one object type: the twelve object columns, then the view's own columns
    // from `columns`, then one row per matching object with `values` appended.
    Builder b(q);
    ObjectColumns(b);
    columns(b);
    for (const auto& r : AllObjects(db)) {
        // Trailing spaces are removed before comparing, so "F " matches "F" and "D " matches "D",
        // while "K" selects both "PK" and "UQ".
        std::string own = r.type;
        while (!own.empty() && own.back() == ' ') own.pop_back();
        const bool wanted = type == "K" ? (own == "PK" || own == "UQ") : own == type;
        if (!wanted) continue;
        Row row = ObjectValues(r);
        // `values` may return an empty row when it cannot find the object. The resize below pads
        // such a row with NULLs and also cuts a longer one to the declared width.
        Row more = values(r);
        row.insert(row.end(), more.begin(), more.end());
        row.resize(b.Columns(), kNull);  // a row the view could not fill is NULL to the end
        b.Add(std::move(row));
    }
    return b.Take();
}

// ---------------------------------------------------------------- columns

struct ColumnOwner {
    int objectId;
    const std::vector<ColumnDef>* columns;
    bool identityAllowed;
};

// Tables, views, inline and multi-statement table functions own columns, as do table types; only
// tables and table types may have identity columns. Objects with negative ids are left out.
std::vector<ColumnOwner> ColumnOwners(const Database& db) {
    std::vector<ColumnOwner> owners;
    for (const auto& o : db.objects) {
        if (o.objectId < 0) continue;
        if (o.kind == ObjectKind::Table || o.kind == ObjectKind::View ||
            o.kind == ObjectKind::InlineFunction || o.kind == ObjectKind::TableFunction)
            owners.push_back({o.objectId, &o.columns, o.kind == ObjectKind::Table});
    }
    for (const auto& t : db.userTypes)
        if (t.isTable) owners.push_back({t.tableObjectId, &t.columns, true});
    return owners;
}

bool IsCharType(const std::string& base) {
    return base == "char" || base == "varchar" || base == "nchar" || base == "nvarchar" ||
           base == "text" || base == "ntext";
}

// Matches case-insensitively by name; an empty or unknown name gives 0.
int XmlCollectionId(const Database& db, const std::string& name) {
    if (name.empty()) return 0;
    for (const auto& x : db.xmlCollections)
        if (IEquals(x.name, name)) return x.id;
    return 0;
}

// sys.columns and the views that extend it with columns of their own (sys.computed_columns,
// sys.identity_columns, sys.masked_columns), for the columns `wanted` keeps.
Relation ColumnsView(int version, const Database& db, const std::string& q,
                     const std::function<bool(const ColumnDef&)>& wanted,
                     const std::function<void(Builder&)>& columns,
                     const std::function<Row(const ColumnDef&)>& values) {
    // The columns every column view shares come first, then the version-gated ones, then the
    // caller's. Each row below is built in that same order.
    Builder b(q);
    b.Column(IntCol("object_id"));
    b.Column(Sysname("name"));
    b.Column(IntCol("column_id"));
    b.Column(TinyCol("system_type_id"));
    b.Column(IntCol("user_type_id"));
    b.Column(SmallCol("max_length"));
    b.Column(TinyCol("precision"));
    b.Column(TinyCol("scale"));
    b.Column(Sysname("collation_name"));
    b.Column(BitCol("is_nullable"));
    b.Column(BitCol("is_ansi_padded"));
    b.Column(BitCol("is_rowguidcol"));
    b.Column(BitCol("is_identity"));
    b.Column(BitCol("is_computed"));
    b.Column(BitCol("is_filestream"));
    b.Column(BitCol("is_replicated"));
    b.Column(BitCol("is_non_sql_subscribed"));
    b.Column(BitCol("is_merge_published"));
    b.Column(BitCol("is_dts_replicated"));
    b.Column(BitCol("is_xml_document"));
    b.Column(IntCol("xml_collection_id"));
    b.Column(IntCol("default_object_id"));
    b.Column(IntCol("rule_object_id"));
    if (version >= 2008) {
        b.Column(BitCol("is_sparse"));
        b.Column(BitCol("is_column_set"));
    }
    if (version >= 2016) {
        b.Column(TinyCol("generated_always_type"));
        b.Column(NVar("generated_always_type_desc", 60));
        b.Column(BitCol("is_hidden"));
        b.Column(BitCol("is_masked"));
    }
    if (columns) columns(b);
    for (const ColumnOwner& owner : ColumnOwners(db)) {
        for (const auto& c : *owner.columns) {
            if (wanted && !wanted(c)) continue;
            TypeFacts f = FactsOf(c.type, db);
            // A column marked identity under an owner that does not allow one, such as a view,
            // lists is_identity as false.
            bool identity = c.identity && owner.identityAllowed;
            // Only character types list a collation: the column's own, else the database's; other
            // types list NULL.
            Row r = {I(owner.objectId),
                     S(c.name),
                     I(c.ordinal),
                     I(f.systemTypeId),
                     I(f.userTypeId),
                     I(f.maxLength),
                     I(f.precision),
                     I(f.scale),
                     IsCharType(c.type.base) ? S(c.collation.empty() ? db.collation : c.collation)
                                             : kNull,
                     B(c.nullable),
                     B(true),
                     B(c.rowGuid),
                     B(identity),
                     B(!c.computed.empty()),
                     B(c.fileStream),
                     B(false),
                     B(false),
                     B(false),
                     B(false),
                     B(false),
                     I(XmlCollectionId(db, c.xmlCollection)),
                     I(c.defaultObjectId),
                     I(0)};
            if (version >= 2008) {
                r.push_back(B(c.sparse));
                r.push_back(B(false));
            }
            if (version >= 2016) {
                // Indexed by c.generated, so the model's value must lie between 0 and 2.
                static const char* kGenerated[] = {"NOT_APPLICABLE", "AS_ROW_START", "AS_ROW_END"};
                r.push_back(I(c.generated));
                r.push_back(S(kGenerated[c.generated]));
                r.push_back(B(c.hidden));
                r.push_back(B(!c.masked.empty()));
            }
            if (values) {
                Row more = values(c);
                r.insert(r.end(), more.begin(), more.end());
            }
            b.Add(std::move(r));
        }
    }
    return b.Take();
}

// ---------------------------------------------------------------- indexes

int IndexType(const IndexDef& ix) {
    // Codes follow kDesc in IndexTypeDesc: xml 3, spatial 4, columnstore 5 or 6 by clustering,
    // hash 7, and otherwise 1 for clustered and 2 for nonclustered. 0 is kept for the heap.
    if (ix.type == "xml") return 3;
    if (ix.type == "spatial") return 4;
    if (ix.type == "columnstore") return ix.clustered ? 5 : 6;
    if (ix.type == "hash") return 7;
    return ix.clustered ? 1 : 2;
}

const char* IndexTypeDesc(int type) {
    static const char* kDesc[] = {"HEAP",
                                  "CLUSTERED",
                                  "NONCLUSTERED",
                                  "XML",
                                  "SPATIAL",
                                  "CLUSTERED COLUMNSTORE",
                                  "NONCLUSTERED COLUMNSTORE",
                                  "NONCLUSTERED HASH"};
    // `type` must lie between 0 and 7.
    return kDesc[type];
}

// A name that is not found falls back to data space 1.
int DataSpaceId(const Database& db, const std::string& name) {
    const DataSpaceDef* d = db.FindDataSpace(name);
    return d ? d->id : 1;
}

// An index as sys.indexes lists it; the heap of a table without a clustered index has no
// IndexDef (index 0, no name).
struct IndexRow {
    int objectId;
    const IndexDef* index;  // null: the heap
    const DbObject* table;  // null for a table type
};

// For each shape, a heap row (index 0) comes first when no index has id 1 and the table is not
// memory-optimized; a table type has no DbObject, so it gets a heap too. The indexes follow in
// indexId order, and stable_sort keeps equal ids in declared order.
std::vector<IndexRow> AllIndexes(const Database& db) {
    std::vector<IndexRow> rows;
    for (const TableShape& t : TableShapes(db)) {
        bool clustered = false;
        for (const auto& ix : *t.indexes)
            if (ix.indexId == 1) clustered = true;
        if (!clustered && !(t.table && t.table->memoryOptimized))
            rows.push_back({t.objectId, nullptr, t.table});
        std::vector<const IndexDef*> sorted;
        for (const auto& ix : *t.indexes) sorted.push_back(&ix);
        std::stable_sort(sorted.begin(), sorted.end(), [](const IndexDef* a, const IndexDef* b) {
            return a->indexId < b->indexId;
        });
        for (const IndexDef* ix : sorted) rows.push_back({t.objectId, ix, t.table});
    }
    return rows;
}

// An index names its own scheme; a heap takes its table's, and a table type's heap has none.
std::string TableScheme(const IndexRow& r) {
    if (r.index) return r.index->partitionScheme;
    return r.table ? r.table->partitionScheme : std::string();
}

Relation SysIndexes(int version, const Database& db, const std::string& q, bool hashOnly) {
    Builder b(q);
    b.Column(IntCol("object_id"));
    b.Column(Sysname("name"));
    b.Column(IntCol("index_id"));
    b.Column(TinyCol("type"));
    b.Column(NVar("type_desc", 60));
    b.Column(BitCol("is_unique"));
    b.Column(IntCol("data_space_id"));
    b.Column(BitCol("ignore_dup_key"));
    b.Column(BitCol("is_primary_key"));
    b.Column(BitCol("is_unique_constraint"));
    b.Column(TinyCol("fill_factor"));
    b.Column(BitCol("is_padded"));
    b.Column(BitCol("is_disabled"));
    b.Column(BitCol("is_hypothetical"));
    b.Column(BitCol("allow_row_locks"));
    b.Column(BitCol("allow_page_locks"));
    if (version >= 2008) {
        b.Column(BitCol("has_filter"));
        b.Column(NVar("filter_definition", 4000));
    }
    if (hashOnly) b.Column(IntCol("bucket_count"));
    for (const IndexRow& r : AllIndexes(db)) {
        const IndexDef* ix = r.index;
        // sys.hash_indexes keeps only hash indexes, so `ix` is never null where bucket_count is
        // read below.
        if (hashOnly && (!ix || ix->type != "hash")) continue;
        int type = ix ? IndexType(*ix) : 0;
        std::string scheme = TableScheme(r);
        // A partition scheme takes precedence over the filegroup. Without one, the index's
        // filegroup is looked up, or PRIMARY for a heap, and an unknown name gives 1.
        int space = !scheme.empty() ? DataSpaceId(db, scheme)
                                    : DataSpaceId(db, ix ? ix->filegroup : "PRIMARY");
        Row row = {I(r.objectId),
                   ix ? S(ix->name) : kNull,
                   I(ix ? ix->indexId : 0),
                   I(type),
                   S(IndexTypeDesc(type)),
                   B(ix && ix->unique),
                   I(space),
                   B(ix && ix->ignoreDupKey),
                   B(ix && ix->primaryKey),
                   B(ix && ix->uniqueKey),
                   I(ix ? ix->fillFactor : 0),
                   B(false),
                   B(ix && ix->disabled),
                   B(ix && ix->hypothetical),
                   B(true),
                   B(true)};
        if (version >= 2008) {
            row.push_back(B(ix && !ix->filter.empty()));
            row.push_back(ix ? NullIfEmpty(ix->filter) : kNull);
        }
        if (hashOnly) row.push_back(I(ix->bucketCount));
        b.Add(std::move(row));
    }
    return b.Take();
}

const std::vector<ColumnDef>* ColumnsOfObject(const Database& db, int objectId) {
    for (const ColumnOwner& o : ColumnOwners(db))
        if (o.objectId == objectId) return o.columns;
    return nullptr;
}

int ColumnId(const std::vector<ColumnDef>& columns, const std::string& name) {
    for (const auto& c : columns)
        if (IEquals(c.name, name)) return c.ordinal;
    return 0;
}

// index_column_id numbers the listed columns from 1. key_ordinal counts key columns from 1 but is
// 0 for included columns. In a columnstore index every column gets key_ordinal 0 and is marked
// included.
Relation SysIndexColumns(int version, const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("object_id"));
    b.Column(IntCol("index_id"));
    b.Column(IntCol("index_column_id"));
    b.Column(IntCol("column_id"));
    b.Column(TinyCol("key_ordinal"));
    b.Column(TinyCol("partition_ordinal"));
    b.Column(BitCol("is_descending_key"));
    b.Column(BitCol("is_included_column"));
    (void)version;
    for (const IndexRow& r : AllIndexes(db)) {
        const std::vector<ColumnDef>* columns = ColumnsOfObject(db, r.objectId);
        if (!columns) continue;
        const IndexDef* ix = r.index;
        std::string partitionColumn =
            ix ? ix->partitionColumn : (r.table ? r.table->partitionColumn : std::string());
        int n = 0;
        bool partitionSeen = false;
        auto add = [&](const std::string& column, int keyOrdinal, bool descending, bool included) {
            // partition_ordinal is 1 only for the partitioning column, matched case-insensitively;
            // partitionSeen records that it was listed, so it is not added a second time below.
            bool partition = !partitionColumn.empty() && IEquals(column, partitionColumn);
            partitionSeen = partitionSeen || partition;
            // A name not found among the table's columns lists column_id 0.
            b.Add({I(r.objectId), I(ix ? ix->indexId : 0), I(++n), I(ColumnId(*columns, column)),
                   I(keyOrdinal), I(partition ? 1 : 0), B(descending), B(included)});
        };
        if (ix) {
            bool columnstore = ix->type == "columnstore";
            int k = 0;
            for (const auto& kc : ix->columns)
                add(kc.name, columnstore ? 0 : ++k, kc.descending, columnstore);
            for (const auto& c : ix->included) add(c, 0, false, true);
        }
        // The partitioning column of an aligned index is part of it even when not named.
        if (!partitionColumn.empty() && !partitionSeen) add(partitionColumn, 0, false, false);
    }
    return b.Take();
}

// One row per partition of each heap or index, in AllIndexes order. partition_id and hobt_id share
// one counter that starts at a fixed value and rises by 65536 per row, so ids are unique within
// one call. rows is always 0.
Relation SysPartitions(int version, const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(BigCol("partition_id"));
    b.Column(IntCol("object_id"));
    b.Column(IntCol("index_id"));
    b.Column(IntCol("partition_number"));
    b.Column(BigCol("hobt_id"));
    b.Column(BigCol("rows"));
    if (version >= 2008) {
        b.Column(TinyCol("data_compression"));
        b.Column(NVar("data_compression_desc", 60));
    }
    std::int64_t id = 72057594038321152LL;
    for (const IndexRow& r : AllIndexes(db)) {
        std::string scheme = TableScheme(r);
        int partitions = 1;
        // A scheme has one partition per listed filegroup; no scheme, or one that is not found,
        // gives a single partition.
        if (const DataSpaceDef* ps = scheme.empty() ? nullptr : db.FindDataSpace(scheme))
            partitions = static_cast<int>(ps->filegroups.size());
        // A heap lists NONE, and a columnstore index always lists COLUMNSTORE. The code is ROW 1,
        // PAGE 2, COLUMNSTORE 3, and 0 for anything else.
        std::string compression = r.index ? r.index->compression : "NONE";
        if (r.index && r.index->type == "columnstore") compression = "COLUMNSTORE";
        int code = compression == "ROW"           ? 1
                   : compression == "PAGE"        ? 2
                   : compression == "COLUMNSTORE" ? 3
                                                  : 0;
        for (int p = 1; p <= partitions; ++p) {
            Row row = {I(id), I(r.objectId), I(r.index ? r.index->indexId : 0), I(p), I(id), I(0)};
            id += 65536;
            if (version >= 2008) {
                row.push_back(I(code));
                row.push_back(S(compression));
            }
            b.Add(std::move(row));
        }
    }
    return b.Take();
}

// ---------------------------------------------------------------- tables and periods

Relation SysTables(int version, const Database& db, const std::string& q) {
    // One row per object of kind Table: the sys.objects columns, then the table columns, with each
    // version gate adding a column and its value together.
    Builder b(q);
    ObjectColumns(b);
    for (const char* c : {"lob_data_space_id", "filestream_data_space_id", "max_column_id_used"})
        b.Column(IntCol(c));
    for (const char* c :
         {"lock_on_bulk_load", "uses_ansi_nulls", "is_replicated", "has_replication_filter",
          "is_merge_published", "is_sync_tran_subscribed", "has_unchecked_assembly_data"})
        b.Column(BitCol(c));
    b.Column(IntCol("text_in_row_limit"));
    b.Column(BitCol("large_value_types_out_of_row"));
    if (version >= 2008) {
        b.Column(BitCol("is_tracked_by_cdc"));
        b.Column(TinyCol("lock_escalation"));
        b.Column(NVar("lock_escalation_desc", 60));
    }
    if (version >= 2012) b.Column(BitCol("is_filetable"));
    if (version >= 2014) {
        b.Column(BitCol("is_memory_optimized"));
        b.Column(TinyCol("durability"));
        b.Column(NVar("durability_desc", 60));
    }
    if (version >= 2016) {
        b.Column(TinyCol("temporal_type"));
        b.Column(NVar("temporal_type_desc", 60));
        b.Column(IntCol("history_table_id"));
        b.Column(BitCol("is_remote_data_archive_enabled"));
        b.Column(BitCol("is_external"));
    }
    for (const auto& o : db.objects) {
        if (o.kind != ObjectKind::Table) continue;
        ObjectRow r{o.name,       o.objectId,   SchemaId(db, o.schema), 0,    "U ",
                    "USER_TABLE", o.createDate, o.modifyDate,           false};
        Row row = ObjectValues(r);
        // These twelve values match the three int columns, the seven bit columns,
        // text_in_row_limit and large_value_types_out_of_row; max_column_id_used is the table's
        // column count.
        for (Value v : {I(0), I(0), I(static_cast<std::int64_t>(o.columns.size())), B(false),
                        B(true), B(false), B(false), B(false), B(false), B(false), I(0), B(false)})
            row.push_back(v);
        if (version >= 2008) {
            row.push_back(B(false));
            row.push_back(I(0));
            row.push_back(S("TABLE"));
        }
        if (version >= 2012) row.push_back(B(false));
        if (version >= 2014) {
            bool schemaOnly = o.durability == "SCHEMA_ONLY";
            row.push_back(B(o.memoryOptimized));
            row.push_back(I(schemaOnly ? 1 : 0));
            row.push_back(S(schemaOnly ? "SCHEMA_ONLY" : "SCHEMA_AND_DATA"));
        }
        if (version >= 2016) {
            // A table naming a history table is type 2, a table that is another table's history
            // (historyOf >= 0) is type 1, and any other is 0. history_table_id is set only for
            // type 2.
            int temporal = !o.historyTable.empty() ? 2 : (o.historyOf >= 0 ? 1 : 0);
            static const char* kTemporal[] = {"NON_TEMPORAL_TABLE", "HISTORY_TABLE",
                                              "SYSTEM_VERSIONED_TEMPORAL_TABLE"};
            row.push_back(I(temporal));
            row.push_back(S(kTemporal[temporal]));
            row.push_back(temporal == 2 ? I(o.historyObjectId) : kNull);
            row.push_back(B(false));
            row.push_back(B(false));
        }
        b.Add(std::move(row));
    }
    return b.Take();
}

// One SYSTEM_TIME period per table with a history table. The start and end column ids are looked
// up by name, and a name that is not found gives 0.
Relation SysPeriods(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(Sysname("name", false));
    b.Column(TinyCol("period_type"));
    b.Column(NVar("period_type_desc", 60));
    b.Column(IntCol("object_id"));
    b.Column(IntCol("start_column_id"));
    b.Column(IntCol("end_column_id"));
    for (const auto& o : db.objects) {
        if (o.historyTable.empty()) continue;
        b.Add({S("SYSTEM_TIME"), I(1), S("SYSTEM_TIME_PERIOD"), I(o.objectId),
               I(ColumnId(o.columns, o.periodStart)), I(ColumnId(o.columns, o.periodEnd))});
    }
    return b.Take();
}

// ---------------------------------------------------------------- data spaces

void DataSpaceColumns(Builder& b) {
    b.Column(Sysname("name", false));
    b.Column(IntCol("data_space_id"));
    b.Column(Char2("type"));
    b.Column(NVar("type_desc", 60));
    b.Column(BitCol("is_default"));
    b.Column(BitCol("is_system"));
}

// isScheme chooses between partition scheme and filegroup; is_system is always false.
Row DataSpaceValues(const DataSpaceDef& d) {
    return {S(d.name),
            I(d.id),
            S(d.isScheme ? "PS" : "FG"),
            S(d.isScheme ? "PARTITION_SCHEME" : "ROWS_FILEGROUP"),
            B(d.isDefault),
            B(false)};
}

const PartitionFunctionDef* FunctionOf(const Database& db, const DataSpaceDef& scheme) {
    for (const auto& f : db.partitionFunctions)
        if (IEquals(f.name, scheme.function)) return &f;
    return nullptr;
}

Relation SysDataSpaces(const Database& db, const std::string& q, int kind) {
    // kind: 0 every data space, 1 filegroups, 2 partition schemes
    Builder b(q);
    // Filegroups add a NULL guid, a NULL log filegroup and is_read_only false. Schemes add the id
    // of their partition function, found case-insensitively by name, or 0 when none matches.
    DataSpaceColumns(b);
    if (kind == 1) {
        b.Column(OutColumn{"filegroup_guid", WireType::UniqueIdentifier, 16});
        b.Column(IntCol("log_filegroup_id"));
        b.Column(BitCol("is_read_only"));
    }
    if (kind == 2) b.Column(IntCol("function_id"));
    for (const auto& d : db.dataSpaces) {
        if ((kind == 1 && d.isScheme) || (kind == 2 && !d.isScheme)) continue;
        Row row = DataSpaceValues(d);
        if (kind == 1) {
            row.push_back(kNull);
            row.push_back(kNull);
            row.push_back(B(false));
        }
        if (kind == 2) {
            const PartitionFunctionDef* f = FunctionOf(db, d);
            row.push_back(I(f ? f->functionId : 0));
        }
        b.Add(std::move(row));
    }
    return b.Take();
}

// One row per filegroup of each scheme, with destination_id counting from 1 in the scheme's listed
// order.
Relation SysDestinationDataSpaces(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("partition_scheme_id"));
    b.Column(IntCol("destination_id"));
    b.Column(IntCol("data_space_id"));
    for (const auto& d : db.dataSpaces) {
        if (!d.isScheme) continue;
        for (std::size_t i = 0; i < d.filegroups.size(); ++i)
            b.Add({I(d.id), I(static_cast<std::int64_t>(i) + 1),
                   I(DataSpaceId(db, d.filegroups[i]))});
    }
    return b.Take();
}

// fanout is the number of boundaries plus one, so three boundaries give four partitions.
Relation SysPartitionFunctions(int version, const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(Sysname("name", false));
    b.Column(IntCol("function_id"));
    b.Column(Char2("type"));
    b.Column(NVar("type_desc", 60));
    b.Column(IntCol("fanout"));
    b.Column(BitCol("boundary_value_on_right"));
    if (version >= 2012) b.Column(BitCol("is_system"));
    b.Column(DateCol("create_date"));
    b.Column(DateCol("modify_date"));
    for (const auto& f : db.partitionFunctions) {
        Row row = {S(f.name),
                   I(f.functionId),
                   S("R "),
                   S("RANGE"),
                   I(static_cast<std::int64_t>(f.boundaries.size()) + 1),
                   B(f.rangeRight)};
        if (version >= 2012) row.push_back(B(false));
        row.push_back(Date(""));
        row.push_back(Date(""));
        b.Add(std::move(row));
    }
    return b.Take();
}

Relation SysPartitionParameters(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("function_id"));
    b.Column(IntCol("parameter_id"));
    b.Column(TinyCol("system_type_id"));
    b.Column(SmallCol("max_length"));
    b.Column(TinyCol("precision"));
    b.Column(TinyCol("scale"));
    b.Column(Sysname("collation_name"));
    b.Column(IntCol("user_type_id"));
    for (const auto& f : db.partitionFunctions) {
        // The one parameter of each function gets its facts from the function's type. A character
        // type takes the database collation.
        TypeFacts t = FactsOf(f.type, db);
        b.Add({I(f.functionId), I(1), I(t.systemTypeId), I(t.maxLength), I(t.precision), I(t.scale),
               IsCharType(f.type.base) ? S(db.collation) : kNull, I(t.userTypeId)});
    }
    return b.Take();
}

Relation SysPartitionRangeValues(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("function_id"));
    b.Column(IntCol("boundary_id"));
    b.Column(IntCol("parameter_id"));
    b.Column(VariantCol("value"));
    for (const auto& f : db.partitionFunctions) {
        // Boundaries of int, smallint and tinyint functions are sent as integers when std::stoll
        // can read them, so "12x" becomes 12. A value it cannot read, and every boundary of other
        // types, is sent as text.
        bool integer =
            f.type.base == "int" || f.type.base == "smallint" || f.type.base == "tinyint";
        for (std::size_t i = 0; i < f.boundaries.size(); ++i) {
            Value v = S(f.boundaries[i]);
            if (integer) {
                try {
                    v = I(std::stoll(f.boundaries[i]));
                } catch (...) {
                }
            }
            b.Add({I(f.functionId), I(static_cast<std::int64_t>(i) + 1), I(1), v});
        }
    }
    return b.Take();
}

// ---------------------------------------------------------------- types

void TypeColumns(int version, Builder& b) {
    // Shared by sys.types and sys.table_types; from 2008 both also end with is_table_type.
    b.Column(Sysname("name", false));
    b.Column(TinyCol("system_type_id"));
    b.Column(IntCol("user_type_id"));
    b.Column(IntCol("schema_id"));
    b.Column(IntCol("principal_id"));
    b.Column(SmallCol("max_length"));
    b.Column(TinyCol("precision"));
    b.Column(TinyCol("scale"));
    b.Column(Sysname("collation_name"));
    b.Column(BitCol("is_nullable"));
    b.Column(BitCol("is_user_defined"));
    b.Column(BitCol("is_assembly_type"));
    b.Column(IntCol("default_object_id"));
    b.Column(IntCol("rule_object_id"));
    if (version >= 2008) b.Column(BitCol("is_table_type"));
}

Row UserTypeValues(int version, const Database& db, const UserType& t) {
    // A table type lists system type 243 and max length -1, in the field order of TypeFacts. An
    // alias takes its facts from its base. is_nullable is false for table types.
    TypeFacts f = t.isTable ? TypeFacts{243, 0, -1, 0, 0, false} : FactsOf(t.base, db);
    Row row = {S(t.name),
               I(f.systemTypeId),
               I(t.userTypeId),
               I(SchemaId(db, t.schema)),
               kNull,
               I(f.maxLength),
               I(f.precision),
               I(f.scale),
               f.collatable ? S(db.collation) : kNull,
               B(!t.isTable && t.nullable),
               B(true),
               B(false),
               I(0),
               I(0)};
    if (version >= 2008) row.push_back(B(t.isTable));
    return row;
}

Relation SysTypes(int version, const Database& db, const std::string& q) {
    Builder b(q);
    TypeColumns(version, b);
    for (const auto& t : SystemTypes()) {
        // Before 2008, the date and time types 40 to 43 and the types sharing system type 240 are
        // left out, as are table types below.
        if (version < 2008 && t.systemTypeId >= 40 && t.systemTypeId <= 43) continue;
        if (version < 2008 && t.systemTypeId == 240) continue;
        // System types list schema 4 and is_nullable true; is_assembly_type is set for the types
        // with system type 240.
        Row row = {S(t.name),
                   I(t.systemTypeId),
                   I(t.userTypeId),
                   I(4),
                   kNull,
                   I(t.maxLength),
                   I(t.precision),
                   I(t.scale),
                   t.collatable ? S(db.collation) : kNull,
                   B(true),
                   B(false),
                   B(t.systemTypeId == 240),
                   I(0),
                   I(0)};
        if (version >= 2008) row.push_back(B(false));
        b.Add(std::move(row));
    }
    for (const auto& t : db.userTypes)
        if (!t.isTable || version >= 2008) b.Add(UserTypeValues(version, db, t));
    return b.Take();
}

Relation SysTableTypes(int version, const Database& db, const std::string& q) {
    Builder b(q);
    TypeColumns(version, b);
    b.Column(IntCol("type_table_object_id"));
    if (version >= 2014) b.Column(BitCol("is_memory_optimized"));
    for (const auto& t : db.userTypes) {
        if (!t.isTable) continue;
        Row row = UserTypeValues(version, db, t);
        row.push_back(I(t.tableObjectId));
        if (version >= 2014) row.push_back(B(t.memoryOptimized));
        b.Add(std::move(row));
    }
    return b.Take();
}

Relation SysXmlSchemaCollections(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("xml_collection_id"));
    b.Column(IntCol("schema_id"));
    b.Column(IntCol("principal_id"));
    b.Column(Sysname("name", false));
    b.Column(DateCol("create_date"));
    b.Column(DateCol("modify_date"));
    // The first row is a collection named "sys" with id 1 in schema 4, listed before the
    // database's own collections.
    b.Add({I(1), I(4), kNull, S("sys"), Date(""), Date("")});
    for (const auto& x : db.xmlCollections)
        b.Add({I(x.id), I(SchemaId(db, x.schema)), kNull, S(x.name), Date(""), Date("")});
    return b.Take();
}

// ---------------------------------------------------------------- modules and triggers

Relation SysTriggers(const Database& db, const std::string& q) {
    // Table triggers list parent class 1 with their table's id. Database DDL triggers list class
    // 0, parent 0 and their disabled flag.
    Builder b(q);
    b.Column(Sysname("name", false));
    b.Column(IntCol("object_id"));
    b.Column(TinyCol("parent_class"));
    b.Column(NVar("parent_class_desc", 60));
    b.Column(IntCol("parent_id"));
    b.Column(Char2("type"));
    b.Column(NVar("type_desc", 60));
    b.Column(DateCol("create_date"));
    b.Column(DateCol("modify_date"));
    b.Column(BitCol("is_ms_shipped"));
    b.Column(BitCol("is_disabled"));
    b.Column(BitCol("is_not_for_replication"));
    b.Column(BitCol("is_instead_of_trigger"));
    for (const auto& o : db.objects) {
        if (o.kind != ObjectKind::Trigger) continue;
        int parent = o.parent >= 0 ? db.objects[static_cast<std::size_t>(o.parent)].objectId : 0;
        b.Add({S(o.name), I(o.objectId), I(1), S("OBJECT_OR_COLUMN"), I(parent), S("TR"),
               S("SQL_TRIGGER"), Date(o.createDate), Date(o.modifyDate), B(false), B(false),
               B(false), B(o.insteadOf)});
    }
    for (const auto& t : db.ddlTriggers)
        b.Add({S(t.name), I(t.objectId), I(0), S("DATABASE"), I(0), S("TR"), S("SQL_TRIGGER"),
               Date(""), Date(""), B(false), B(t.disabled), B(false), B(false)});
    return b.Take();
}

// An event name missing from the map gives type 0.
int DdlEventType(const std::string& e) {
    static const std::map<std::string, int> codes = {
        {"CREATE_TABLE", 21},     {"ALTER_TABLE", 22},     {"DROP_TABLE", 23},
        {"CREATE_INDEX", 24},     {"ALTER_INDEX", 25},     {"DROP_INDEX", 26},
        {"CREATE_VIEW", 41},      {"ALTER_VIEW", 42},      {"DROP_VIEW", 43},
        {"CREATE_PROCEDURE", 51}, {"ALTER_PROCEDURE", 52}, {"DROP_PROCEDURE", 53},
        {"CREATE_FUNCTION", 61},  {"ALTER_FUNCTION", 62},  {"DROP_FUNCTION", 63},
        {"CREATE_TRIGGER", 71},   {"ALTER_TRIGGER", 72},   {"DROP_TRIGGER", 73}};
    auto it = codes.find(e);
    return it == codes.end() ? 0 : it->second;
}

Relation SysTriggerEvents(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("object_id"));
    b.Column(IntCol("type"));
    b.Column(NVar("type_desc", 60));
    b.Column(BitCol("is_first"));
    b.Column(BitCol("is_last"));
    b.Column(IntCol("event_group_type"));
    b.Column(NVar("event_group_type_desc", 60));
    b.Column(BitCol("is_trigger_event"));
    for (const auto& o : db.objects) {
        if (o.kind != ObjectKind::Trigger) continue;
        // One row for each action the trigger fires on: INSERT 1, UPDATE 2, DELETE 3. The event
        // group columns are NULL.
        auto add = [&](bool on, int type, const char* desc) {
            if (on)
                b.Add({I(o.objectId), I(type), S(desc), B(false), B(false), kNull, kNull, B(true)});
        };
        add(o.onInsert, 1, "INSERT");
        add(o.onUpdate, 2, "UPDATE");
        add(o.onDelete, 3, "DELETE");
    }
    for (const auto& t : db.ddlTriggers)
        for (const auto& e : t.events)
            b.Add({I(t.objectId), I(DdlEventType(e)), S(e), B(false), B(false), kNull, kNull,
                   B(true)});
    return b.Take();
}

Relation SysSqlModules(int version, const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("object_id"));
    b.Column(OutColumn{"definition", WireType::NVarCharMax, 0});
    for (const char* c : {"uses_ansi_nulls", "uses_quoted_identifier", "is_schema_bound",
                          "uses_database_collation", "is_recompiled", "null_on_null_input"})
        b.Column(BitCol(c));
    b.Column(IntCol("execute_as_principal_id"));
    if (version >= 2014) b.Column(BitCol("uses_native_compilation"));
    // An encrypted module lists a NULL definition. A schema-bound one sets both is_schema_bound
    // and uses_database_collation. execute_as_principal_id is NULL.
    auto add = [&](int id, const std::string& source, bool encrypted, bool schemaBound) {
        Row row = {I(id),          encrypted ? kNull : S(source),
                   B(true),        B(true),
                   B(schemaBound), B(schemaBound),
                   B(false),       B(false),
                   kNull};
        if (version >= 2014) row.push_back(B(false));
        b.Add(std::move(row));
    };
    // Only views, routines and triggers with a positive id have modules, followed by the database
    // DDL triggers.
    for (const auto& o : db.objects)
        if (o.objectId > 0 &&
            (o.kind == ObjectKind::View || o.IsRoutine() || o.kind == ObjectKind::Trigger))
            add(o.objectId, o.source, o.encrypted, o.schemaBound);
    for (const auto& t : db.ddlTriggers) add(t.objectId, t.source, false, false);
    return b.Take();
}

Relation SysParameters(int version, const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("object_id"));
    b.Column(Sysname("name"));
    b.Column(IntCol("parameter_id"));
    b.Column(TinyCol("system_type_id"));
    b.Column(IntCol("user_type_id"));
    b.Column(SmallCol("max_length"));
    b.Column(TinyCol("precision"));
    b.Column(TinyCol("scale"));
    b.Column(BitCol("is_output"));
    b.Column(BitCol("is_cursor_ref"));
    b.Column(BitCol("has_default_value"));
    b.Column(BitCol("is_xml_document"));
    b.Column(VariantCol("default_value"));
    b.Column(IntCol("xml_collection_id"));
    if (version >= 2008) b.Column(BitCol("is_readonly"));
    for (const auto& o : db.objects) {
        if (o.objectId < 0 || !o.IsRoutine()) continue;
        auto add = [&](const std::string& name, int id, const TypeSpec& type, bool output,
                       bool readOnly) {
            TypeFacts f = FactsOf(type, db);
            Row row = {I(o.objectId),   S(name),
                       I(id),           I(f.systemTypeId),
                       I(f.userTypeId), I(f.maxLength),
                       I(f.precision),  I(f.scale),
                       B(output),       B(false),
                       B(false),        B(false),
                       kNull,           I(0)};
            if (version >= 2008) row.push_back(B(readOnly));
            b.Add(std::move(row));
        };
        // A routine's return value is listed as parameter 0 with an empty name and is_output set.
        // The declared parameters follow, numbered from 1 in order.
        if (o.returns) add("", 0, *o.returns, true, false);
        for (std::size_t i = 0; i < o.params.size(); ++i)
            add(o.params[i].name, static_cast<int>(i) + 1, o.params[i].type, o.params[i].output,
                o.params[i].readOnly);
    }
    return b.Take();
}

// ---------------------------------------------------------------- constraints

const TableShape* ShapeOf(const std::vector<TableShape>& shapes, int objectId) {
    for (const auto& s : shapes)
        if (s.objectId == objectId) return &s;
    return nullptr;
}

// A name of at least twelve characters passes when its last ten are "__" followed by eight hex
// digits, as in "DF__Orders__1A2B3C4D"; case does not matter for the digits.
bool IsSystemNamed(const std::string& name) {
    // The names SQL Server gives end in "__" and eight hexadecimal digits.
    if (name.size() < 12 || name.compare(name.size() - 10, 2, "__") != 0) return false;
    for (std::size_t i = name.size() - 8; i < name.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

const char* ActionDesc(int odbcRule) {
    // The catalogue keeps ODBC's codes: 0 cascade, 1 no action, 2 set null, 3 set default.
    switch (odbcRule) {
        case 0:
            return "CASCADE";
        case 2:
            return "SET_NULL";
        case 3:
            return "SET_DEFAULT";
    }
    return "NO_ACTION";
}

// Swaps ODBC's 0 and 1 and keeps 2 and 3: cascade (0) lists 1, and no action (1) lists 0.
int ActionCode(int odbcRule) {
    return odbcRule == 0 ? 1 : odbcRule == 1 ? 0 : odbcRule;
}

// ---------------------------------------------------------------- SQL Server 2000's tables

// The owner's uid: the schema's id (dbo 1).
int Uid(const Database& db, const std::string& owner) {
    return SchemaId(db, owner);
}

// One row per schema, with uid equal to the schema's id.
Relation SysUsers(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(SmallCol("uid"));
    b.Column(Sysname("name", false));
    for (const auto& s : db.schemas) b.Add({I(s.id), S(s.name)});
    return b.Take();
}

// sysobjects: the objects of sys.objects as SQL Server 2000 keeps them; what SQL Server ships
// has the high bit of status set.
Relation SysObjects2000(const Database& db, const std::string& q) {
    // xtype keeps PK and UQ apart, while the type column folds both into "K ". The shipped status
    // is the code's fixed constant, and others list 0.
    Builder b(q);
    b.Column(Sysname("name", false));
    b.Column(IntCol("id"));
    b.Column(Char2("xtype"));
    b.Column(SmallCol("uid"));
    b.Column(IntCol("parent_obj"));
    b.Column(DateCol("crdate"));
    b.Column(IntCol("status"));
    b.Column(Char2("type"));
    for (const ObjectRow& r : AllObjects(db)) {
        if (r.type == "SO" || r.type == "SN" || r.type == "TT") continue;  // not in 2000
        std::string type = r.type == "PK" || r.type == "UQ" ? "K " : r.type;
        b.Add({S(r.name), I(r.objectId), S(r.type), I(r.schemaId), I(r.parent), Date(r.created),
               I(r.shipped ? -1073741824LL : 0), S(type)});
    }
    return b.Take();
}

// One row per column across all column owners, with identity, computed and nullable given as 0 or
// 1.
Relation SysColumns2000(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(Sysname("name"));
    b.Column(IntCol("id"));
    b.Column(TinyCol("xtype"));
    b.Column(SmallCol("xusertype"));
    b.Column(SmallCol("length"));
    b.Column(TinyCol("xprec"));
    b.Column(TinyCol("xscale"));
    b.Column(SmallCol("colid"));
    b.Column(IntCol("cdefault"));
    b.Column(IntCol("colstat"));
    b.Column(IntCol("iscomputed"));
    b.Column(IntCol("isnullable"));
    b.Column(Sysname("collation"));
    for (const ColumnOwner& owner : ColumnOwners(db)) {
        for (const auto& c : *owner.columns) {
            TypeFacts f = FactsOf(c.type, db);
            b.Add({S(c.name), I(owner.objectId), I(f.systemTypeId), I(f.userTypeId), I(f.maxLength),
                   I(f.precision), I(f.scale), I(c.ordinal), I(c.defaultObjectId),
                   I(c.identity && owner.identityAllowed ? 1 : 0), I(c.computed.empty() ? 0 : 1),
                   I(c.nullable ? 1 : 0),
                   IsCharType(c.type.base) ? S(c.collation.empty() ? db.collation : c.collation)
                                           : kNull});
        }
    }
    return b.Take();
}

Relation SysTypes2000(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(Sysname("name", false));
    b.Column(TinyCol("xtype"));
    b.Column(SmallCol("xusertype"));
    b.Column(SmallCol("length"));
    b.Column(TinyCol("xprec"));
    b.Column(TinyCol("xscale"));
    b.Column(SmallCol("uid"));
    b.Column(BitCol("allownulls"));
    b.Column(Sysname("collation"));
    for (const auto& t : SystemTypes()) {
        // Leaves out the date and time types 40 to 43 and every system type id from 240 up.
        if ((t.systemTypeId >= 40 && t.systemTypeId <= 43) || t.systemTypeId >= 240) continue;
        b.Add({S(t.name), I(t.systemTypeId), I(t.userTypeId), I(t.maxLength), I(t.precision),
               I(t.scale), I(4), B(true), t.collatable ? S(db.collation) : kNull});
    }
    // Alias types take their facts from their base and list their schema's id as uid; table types
    // are left out.
    for (const auto& t : db.userTypes) {
        if (t.isTable) continue;
        TypeFacts f = FactsOf(t.base, db);
        b.Add({S(t.name), I(f.systemTypeId), I(t.userTypeId), I(f.maxLength), I(f.precision),
               I(f.scale), I(Uid(db, t.schema)), B(t.nullable),
               f.collatable ? S(db.collation) : kNull});
    }
    return b.Take();
}

// syscomments: the text of constraints, defaults, computed columns (under their table, number
// = the column) and modules, in pieces of at most 4000 characters.
Relation SysComments2000(const Database& db, const std::string& q) {
    // colid numbers the pieces from 1. The loop runs at least once, so empty text still gives one
    // row with colid 1. A 9000-character ASCII text gives pieces at 0, 4000 and 8000, colids 1 to
    // 3.
    Builder b(q);
    b.Column(IntCol("id"));
    b.Column(SmallCol("number"));
    b.Column(SmallCol("colid"));
    b.Column(NVar("text", 4000));
    auto add = [&](int id, int number, const std::string& text) {
        int colid = 0;
        for (std::size_t at = 0; at < text.size() || colid == 0; at += 4000)
            b.Add({I(id), I(number), I(++colid), S(Utf16Prefix(text.substr(at), 4000))});
    };
    // Only tables are walked, not table types. A default's text goes under the default's id with
    // number 0, a computed column under its table with number equal to the column's ordinal, and a
    // check under its own id.
    for (const TableShape& t : TableShapes(db)) {
        if (!t.table) continue;
        for (const auto& c : *t.columns) {
            if (c.defaultObjectId) add(c.defaultObjectId, 0, *c.defaultText);
            if (!c.computed.empty()) add(t.objectId, c.ordinal, c.computed);
        }
        for (const auto& ck : *t.checks) add(ck.objectId, 0, ck.definition);
    }
    // Encrypted modules are left out. Routines list their group number, and views and triggers
    // list 0.
    for (const auto& o : db.objects)
        if (o.objectId > 0 && !o.encrypted &&
            (o.kind == ObjectKind::View || o.IsRoutine() || o.kind == ObjectKind::Trigger))
            add(o.objectId, o.IsRoutine() ? o.groupNumber : 0, o.source);
    return b.Take();
}

// status codes: primary key 1, unique 2, foreign key 3, check 4, default 5. colid is the column
// for defaults and for checks on one column, and 0 otherwise.
Relation SysConstraints2000(const Database& db, const std::string& q) {
    Builder b(q);
    b.Column(IntCol("constid"));
    b.Column(IntCol("id"));
    b.Column(SmallCol("colid"));
    b.Column(IntCol("status"));
    for (const TableShape& t : TableShapes(db)) {
        if (!t.table) continue;
        for (const auto& c : *t.columns)
            if (c.defaultObjectId) b.Add({I(c.defaultObjectId), I(t.objectId), I(c.ordinal), I(5)});
        for (const auto& ck : *t.checks)
            b.Add({I(ck.objectId), I(t.objectId),
                   I(ck.column.empty() ? 0 : ColumnId(*t.columns, ck.column)), I(4)});
        for (const auto& ix : *t.indexes)
            if (ix.primaryKey || ix.uniqueKey)
                b.Add({I(ix.constraintObjectId), I(t.objectId), I(0), I(ix.primaryKey ? 1 : 2)});
        for (const auto& fk : t.table->foreignKeys)
            b.Add({I(fk.objectId), I(t.objectId), I(0), I(3)});
    }
    return b.Take();
}

}  // namespace

// Names match exactly and case-sensitively; any other name gives nullopt.
std::optional<Relation> SystemTable(const Database& db, const std::string& name,
                                    const std::string& q) {
    if (name == "sysobjects") return SysObjects2000(db, q);
    if (name == "syscolumns") return SysColumns2000(db, q);
    if (name == "systypes") return SysTypes2000(db, q);
    if (name == "syscomments") return SysComments2000(db, q);
    if (name == "sysconstraints") return SysConstraints2000(db, q);
    if (name == "sysusers") return SysUsers(db, q);
    return std::nullopt;
}

// Names arrive without the "sys." prefix. A view newer than `version` gives nullopt, and names not
// matched here go to SecurityView.
std::optional<Relation> CatalogView(int version, const Database& db, const std::string& name,
                                    const std::string& q) {
    if (name == "objects") return SysObjects(db, q);
    if (name == "tables") return SysTables(version, db, q);
    if (name == "columns") return ColumnsView(version, db, q, nullptr, nullptr, nullptr);
    if (name == "computed_columns")
        return ColumnsView(
            version, db, q, [](const ColumnDef& c) { return !c.computed.empty(); },
            [](Builder& b) {
                b.Column(OutColumn{"definition", WireType::NVarCharMax, 0});
                b.Column(BitCol("uses_database_collation"));
                b.Column(BitCol("is_persisted"));
            },
            [](const ColumnDef& c) -> Row {
                return {S(c.computed), B(true), B(c.persisted)};
            });
    if (name == "identity_columns") {
        // Only the columns of tables are identity columns (a view's come from one).
        std::vector<ColumnOwner> owners = ColumnOwners(db);
        // `wanted` keeps every column flagged identity, including view columns; the filter below
        // then drops rows whose is_identity, at index 12 of the shared columns, is 0, which
        // removes the columns of owners that do not allow identity.
        Relation rel = ColumnsView(
            version, db, q, [](const ColumnDef& c) { return c.identity; },
            [](Builder& b) {
                b.Column(VariantCol("seed_value"));
                b.Column(VariantCol("increment_value"));
                b.Column(VariantCol("last_value"));
                b.Column(BitCol("is_not_for_replication"));
            },
            [](const ColumnDef& c) -> Row {
                return {S(c.identitySeed), S(c.identityIncrement), kNull, B(false)};
            });
        std::vector<std::vector<Value>> kept;
        for (auto& row : rel.rows)
            if (std::get<std::int64_t>(row[12]) != 0) kept.push_back(std::move(row));
        rel.rows = std::move(kept);
        return rel;
    }
    if (name == "masked_columns") {
        if (version < 2016) return std::nullopt;
        return ColumnsView(
            version, db, q, [](const ColumnDef& c) { return !c.masked.empty(); },
            [](Builder& b) { b.Column(NVar("masking_function", 4000)); },
            [](const ColumnDef& c) -> Row { return {S(c.masked)}; });
    }
    if (name == "default_constraints") {
        // The lambda captures `shapes` by reference; it lives until ObjectsOfType has returned.
        std::vector<TableShape> shapes = TableShapes(db);
        return ObjectsOfType(
            db, q, "D",
            [](Builder& b) {
                b.Column(IntCol("parent_column_id"));
                b.Column(OutColumn{"definition", WireType::NVarCharMax, 0});
                b.Column(BitCol("is_system_named"));
            },
            [&](const ObjectRow& r) -> Row {
                // Finds the table column whose default has this object id. When none is found, the
                // row lists 0, NULL and false.
                const TableShape* t = ShapeOf(shapes, r.parent);
                if (t)
                    for (const auto& c : *t->columns)
                        if (c.defaultObjectId == r.objectId)
                            return {I(c.ordinal), S(*c.defaultText), B(IsSystemNamed(r.name))};
                return {I(0), kNull, B(false)};
            });
    }
    if (name == "check_constraints") {
        std::vector<TableShape> shapes = TableShapes(db);
        return ObjectsOfType(
            db, q, "C",
            [](Builder& b) {
                b.Column(BitCol("is_disabled"));
                b.Column(BitCol("is_not_for_replication"));
                b.Column(BitCol("is_not_trusted"));
                b.Column(IntCol("parent_column_id"));
                b.Column(OutColumn{"definition", WireType::NVarCharMax, 0});
                b.Column(BitCol("uses_database_collation"));
                b.Column(BitCol("is_system_named"));
            },
            [&](const ObjectRow& r) -> Row {
                const TableShape* t = ShapeOf(shapes, r.parent);
                if (t)
                    for (const auto& c : *t->checks)
                        if (c.objectId == r.objectId)
                            return {B(c.disabled),
                                    B(c.notForReplication),
                                    B(c.notTrusted),
                                    I(c.column.empty() ? 0 : ColumnId(*t->columns, c.column)),
                                    S(c.definition),
                                    B(true),
                                    B(IsSystemNamed(c.name))};
                return {B(false), B(false), B(false), I(0), kNull, B(true), B(false)};
            });
    }
    if (name == "key_constraints") {
        std::vector<TableShape> shapes = TableShapes(db);
        return ObjectsOfType(
            db, q, "K",
            [](Builder& b) {
                b.Column(IntCol("unique_index_id"));
                b.Column(BitCol("is_system_named"));
            },
            [&](const ObjectRow& r) -> Row {
                // unique_index_id is the id of the index carrying this constraint; is_system_named
                // is always false here, and an unmatched key lists NULLs.
                const TableShape* t = ShapeOf(shapes, r.parent);
                if (t)
                    for (const auto& ix : *t->indexes)
                        if (ix.constraintObjectId == r.objectId && r.objectId)
                            return {I(ix.indexId), B(false)};
                return {kNull, kNull};
            });
    }
    if (name == "foreign_keys") {
        std::vector<TableShape> shapes = TableShapes(db);
        return ObjectsOfType(
            db, q, "F",
            [](Builder& b) {
                b.Column(IntCol("referenced_object_id"));
                b.Column(IntCol("key_index_id"));
                b.Column(BitCol("is_disabled"));
                b.Column(BitCol("is_not_for_replication"));
                b.Column(BitCol("is_not_trusted"));
                b.Column(TinyCol("delete_referential_action"));
                b.Column(NVar("delete_referential_action_desc", 60));
                b.Column(TinyCol("update_referential_action"));
                b.Column(NVar("update_referential_action_desc", 60));
                b.Column(BitCol("is_system_named"));
            },
            [&](const ObjectRow& r) -> Row {
                const TableShape* t = ShapeOf(shapes, r.parent);
                // A parent that is not found, or a table type, gives NULL for every column of the
                // view's own.
                if (!t || !t->table)
                    return {kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull};
                for (const auto& fk : t->table->foreignKeys) {
                    if (fk.objectId != r.objectId) continue;
                    // refObject is an index into db.objects. key_index_id is the last referenced
                    // index whose name matches refKeyName case-insensitively, or 0 when none does.
                    const DbObject& ref = db.objects[static_cast<std::size_t>(fk.refObject)];
                    int keyIndex = 0;
                    for (const auto& ix : ref.indexes)
                        if (IEquals(ix.name, fk.refKeyName)) keyIndex = ix.indexId;
                    return {I(ref.objectId),
                            I(keyIndex),
                            B(fk.disabled),
                            B(fk.notForReplication),
                            B(fk.notTrusted),
                            I(ActionCode(fk.deleteRule)),
                            S(ActionDesc(fk.deleteRule)),
                            I(ActionCode(fk.updateRule)),
                            S(ActionDesc(fk.updateRule)),
                            B(false)};
                }
                // An empty row is padded to NULLs by ObjectsOfType.
                return {};
            });
    }
    if (name == "foreign_key_columns") {
        // One row per column pair of each foreign key: fk.columns[i] with fk.refColumns[i],
        // constraint_column_id counting from 1 and ids looked up by name.
        Builder b(q);
        for (const char* c : {"constraint_object_id", "constraint_column_id", "parent_object_id",
                              "parent_column_id", "referenced_object_id", "referenced_column_id"})
            b.Column(IntCol(c));
        for (const auto& o : db.objects)
            for (const auto& fk : o.foreignKeys) {
                const DbObject& ref = db.objects[static_cast<std::size_t>(fk.refObject)];
                for (std::size_t i = 0; i < fk.columns.size(); ++i)
                    b.Add({I(fk.objectId), I(static_cast<std::int64_t>(i) + 1), I(o.objectId),
                           I(ColumnId(o.columns, fk.columns[i])), I(ref.objectId),
                           I(ColumnId(ref.columns, fk.refColumns[i]))});
            }
        return b.Take();
    }
    if (name == "indexes") return SysIndexes(version, db, q, false);
    if (name == "hash_indexes") {
        if (version < 2014) return std::nullopt;
        return SysIndexes(version, db, q, true);
    }
    if (name == "index_columns") return SysIndexColumns(version, db, q);
    if (name == "partitions") return SysPartitions(version, db, q);
    if (name == "periods") {
        if (version < 2016) return std::nullopt;
        return SysPeriods(db, q);
    }
    if (name == "data_spaces") return SysDataSpaces(db, q, 0);
    if (name == "filegroups") return SysDataSpaces(db, q, 1);
    if (name == "partition_schemes") return SysDataSpaces(db, q, 2);
    if (name == "destination_data_spaces") return SysDestinationDataSpaces(db, q);
    if (name == "partition_functions") return SysPartitionFunctions(version, db, q);
    if (name == "partition_parameters") return SysPartitionParameters(db, q);
    if (name == "partition_range_values") return SysPartitionRangeValues(db, q);
    if (name == "types") return SysTypes(version, db, q);
    if (name == "table_types") {
        if (version < 2008) return std::nullopt;
        return SysTableTypes(version, db, q);
    }
    if (name == "xml_schema_collections") return SysXmlSchemaCollections(db, q);
    if (name == "sequences") {
        if (version < 2012) return std::nullopt;
        return ObjectsOfType(
            db, q, "SO",
            [](Builder& b) {
                // Sequence values are kept as text and sent as sql_variant strings.
                for (const char* c : {"start_value", "increment", "minimum_value", "maximum_value"})
                    b.Column(VariantCol(c));
                b.Column(BitCol("is_cycling"));
                b.Column(BitCol("is_cached"));
                b.Column(IntCol("cache_size"));
                b.Column(TinyCol("system_type_id"));
                b.Column(IntCol("user_type_id"));
                b.Column(TinyCol("precision"));
                b.Column(TinyCol("scale"));
                b.Column(VariantCol("current_value"));
                b.Column(BitCol("is_exhausted"));
            },
            [&](const ObjectRow& r) -> Row {
                // cache_size is NULL unless the sequence is cached with a positive size; an
                // unmatched sequence gives an empty row, padded to NULLs.
                for (const auto& s : db.sequences) {
                    if (s.objectId != r.objectId) continue;
                    TypeFacts f = FactsOf(s.type, db);
                    return {S(s.start),
                            S(s.increment),
                            S(s.minimum),
                            S(s.maximum),
                            B(s.cycle),
                            B(s.cached),
                            s.cached && s.cacheSize > 0 ? I(s.cacheSize) : kNull,
                            I(f.systemTypeId),
                            I(f.userTypeId),
                            I(f.precision),
                            I(f.scale),
                            S(s.current),
                            B(false)};
                }
                return {};
            });
    }
    if (name == "synonyms")
        return ObjectsOfType(
            db, q, "SN", [](Builder& b) { b.Column(NVar("base_object_name", 1035)); },
            [&](const ObjectRow& r) -> Row {
                // base_object_name is the synonym's target text, or NULL when no synonym has this
                // id.
                for (const auto& s : db.synonyms)
                    if (s.objectId == r.objectId) return {S(s.target)};
                return {kNull};
            });
    if (name == "triggers") return SysTriggers(db, q);
    if (name == "trigger_events") return SysTriggerEvents(db, q);
    if (name == "sql_modules") return SysSqlModules(version, db, q);
    if (name == "parameters") return SysParameters(version, db, q);
    return SecurityView(version, db, name, q);
}

}  // namespace vellumark::standin
