// The catalog views are tables the query engine selects from: the statements a client sends
// (joins, filters, ordering) are answered from the catalogue, with the views and columns each
// version of SQL Server has, and 208 where a version has no such view.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "QueryEngine.h"
#include "Statement.h"

using namespace vellumark::standin;

namespace {

// One server with one database, Shop, exercising most catalogue features. %VERSION% is replaced in
// each test so the same objects can be viewed as each release sees them. The column order of
// Orders matters to later expectations: Price is column 2, Total 4, ValidFrom 7 and ValidTo 8.
const char* kCatalogue = R"js({"servers": [{
  "name": "S", "version": "%VERSION%", "logins": [{"name": "sa"}],
  "databases": [{
    "name": "Shop", "collation": "Latin1_General_CI_AS",
    "types": [{"name": "Phone", "base": "nvarchar(24)"},
              {"name": "LineList", "columns": ["ProductID int not null", "Qty smallint not null"],
               "primary_key": ["ProductID"]}],
    "filegroups": ["OLD"],
    "partition_functions": [{"name": "PF_Year", "type": "int", "range": "right", "boundaries": [2005, 2006]}],
    "partition_schemes": [{"name": "PS_Year", "function": "PF_Year", "filegroups": ["OLD", "PRIMARY"]}],
    "sequences": [{"name": "Numbers", "type": "int", "start": 10, "increment": 5, "cache": 20}],
    "synonyms": [{"name": "Stock", "target": "[Depot].[dbo].[Stock]"}],
    "tables": [
      {"name": "Orders", "properties": {"Description": "All orders"},
       "columns": [
         {"name": "OrderID", "type": "int", "identity": true, "identity_seed": "1000"},
         {"name": "Price", "type": "decimal(10,2)", "nullable": false, "default": "((0))"},
         {"name": "Code", "type": "varchar(8)", "collation": "Latin1_General_BIN", "default": "('X')", "default_name": "DF_Code"},
         {"name": "Total", "type": "decimal(21,2)", "computed": "([Price]*(2))", "persisted": true},
         {"name": "Year", "type": "int", "nullable": false},
         {"name": "Phone", "type": "Phone", "masked": "default()"},
         {"name": "ValidFrom", "type": "datetime2(3)", "generated": "row start", "hidden": true},
         {"name": "ValidTo", "type": "datetime2(3)", "generated": "row end", "hidden": true}],
       "primary_key": {"name": "PK_Orders", "columns": ["OrderID", "Year"]},
       "checks": [{"definition": "([Price]>=(0))", "column": "Price"},
                  {"name": "CK_Orders_Code", "definition": "([Code]<>'')", "disabled": true}],
       "indexes": [{"name": "IX_Orders_Code", "columns": ["Code DESC"], "include": ["Price"],
                    "filter": "([Code] IS NOT NULL)", "fill_factor": 80}],
       "temporal": {"history": "OrdersHistory", "period": ["ValidFrom", "ValidTo"]},
       "partition": {"scheme": "PS_Year", "column": "Year"}},
      {"name": "OrdersHistory", "columns": ["OrderID int not null", "Year int not null"]}
    ],
    "procedures": [{"name": "AddLines", "parameters": ["@Lines LineList readonly"]}]
  }]}]})js";

Catalogue Load(const std::string& version) {
    std::string text = kCatalogue;
    // The placeholder must appear once, and 9 is the length of %VERSION%. If find returned npos,
    // replace would throw std::out_of_range.
    text.replace(text.find("%VERSION%"), 9, version);
    return ParseCatalogueText(text);
}

// The answer of one SELECT on database Shop: its rows as texts ("" for NULL), or the error.
struct Answer {
    // Column names from every result set, appended in the order the sets arrive.
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // The number of the last message with severity above 10, or 0 when there was none.
    int error = 0;
};

// Strings pass through and integers print in decimal. Any other alternative becomes an empty text,
// so expectations cannot tell NULL from an empty string.
std::string Text(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return "";
}

// Runs only the first statement of the batch, against the first server and its Shop database, with
// a default Login. A parse error fails the test and returns an empty Answer with error 0.
Answer Select(const Catalogue& c, const std::string& sql) {
    const Server& server = c.servers.front();
    const Database& db = *server.FindDatabase("Shop");
    Login login;
    QueryContext ctx{server, db, login};
    ParsedBatch batch = ParseBatch(sql);
    EXPECT_FALSE(batch.error) << sql;
    if (batch.error) return {};
    // std::get throws unless the first statement is a SELECT, so every sql passed here must begin
    // with one.
    CallOutput out = RunSelect(ctx, std::get<SelectStatement>(batch.statements.at(0).statement));
    Answer a;
    for (const OutputItem& item : out.items) {
        if (auto m = std::get_if<Message>(&item)) {
            // Messages of severity 10 and below do not count as errors, and a later error
            // overwrites an earlier one.
            if (m->severity > 10) a.error = m->number;
            continue;
        }
        const ResultSet& rs = std::get<ResultSet>(item);
        // Several result sets would have their columns and rows concatenated into one Answer.
        for (const OutColumn& col : rs.columns) a.columns.push_back(col.name);
        for (const auto& row : rs.rows) {
            std::vector<std::string> texts;
            for (const Value& v : row) texts.push_back(Text(v));
            a.rows.push_back(texts);
        }
    }
    return a;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(StandinCatalogViews, EachVersionHasItsViewsAndColumns) {
    struct Case {
        const char* version;
        const char* sql;
        int error;  // 0: answered
    };
    // 208 means the view does not exist in that version, and 207 means the view exists but lacks
    // the column. For example, sys.columns is absent in 2000 and has no is_sparse in 2005 but has
    // it in 2008, and sys.sequences appears only from 2012.
    const Case cases[] = {
        {"2000", "SELECT name FROM sys.columns", 208},
        {"2000", "SELECT name FROM sys.default_constraints", 208},
        {"2005", "SELECT name FROM sys.check_constraints", 0},
        {"2005", "SELECT name FROM sys.table_types", 208},
        {"2005", "SELECT c.is_sparse FROM sys.columns AS c", 207},
        {"2008",
         "SELECT c.is_sparse, i.filter_definition FROM sys.columns AS c INNER JOIN "
         "sys.indexes AS i ON i.object_id = c.object_id",
         0},
        {"2008", "SELECT name FROM sys.sequences", 208},
        {"2012", "SELECT name FROM sys.sequences", 0},
        {"2012", "SELECT bucket_count FROM sys.hash_indexes", 208},
        {"2014", "SELECT is_memory_optimized, durability_desc FROM sys.tables", 0},
        {"2014", "SELECT temporal_type_desc FROM sys.tables", 207},
        {"2014", "SELECT name FROM sys.periods", 208},
        {"2016", "SELECT masking_function FROM sys.masked_columns", 0},
        {"2022", "SELECT generated_always_type, is_hidden, is_masked FROM sys.columns", 0},
    };
    for (const Case& c : cases) {
        // Each case parses a fresh catalogue carrying its own version string.
        Answer a = Select(Load(c.version), c.sql);
        EXPECT_EQ(a.error, c.error) << c.version << ": " << c.sql;
    }
}

// SQL Server 2000 keeps checks, defaults and formulas in sysobjects, sysconstraints and
// syscomments (a computed column's formula under its table, numbered by the column).
TEST(StandinCatalogViews, Sql2000SystemTablesHoldChecksDefaultsAndFormulas) {
    const Catalogue c = Load("2000");
    // The join yields one row per check or default with its text: two defaults plus two checks,
    // hence four rows. The test expects the quoted ('X') first, and with it the named default
    // DF_Code.
    Answer checks = Select(c,
                           "SELECT o.name, k.colid, t.text FROM sysobjects AS o INNER JOIN "
                           "sysconstraints AS k ON k.constid = o.id INNER JOIN syscomments AS t ON "
                           "t.id = o.id WHERE o.xtype IN ('C', 'D') ORDER BY t.text");
    ASSERT_EQ(checks.error, 0);
    ASSERT_EQ(checks.rows.size(), 4u);
    EXPECT_EQ(checks.rows[0][2], "('X')");
    EXPECT_EQ(checks.rows[0][0], "DF_Code");
    EXPECT_EQ(checks.rows[3][1], "2");  // the Price check is on column 2
    Answer formula = Select(c,
                            "SELECT c.number, c.text FROM syscomments AS c INNER JOIN sysobjects "
                            "AS o ON o.id = c.id WHERE o.xtype = 'U' AND o.name = 'Orders'");
    // In syscomments, number 4 is the column id of Total, the fourth column of Orders.
    EXPECT_EQ(formula.rows, (Rows{{"4", "([Price]*(2))"}}));
    // User types are numbered above 256, and the alias type Phone is 257. LineList is not expected
    // here, so one row is the whole answer.
    Answer types = Select(c, "SELECT name, xusertype FROM systypes WHERE xusertype > 256");
    EXPECT_EQ(types.rows, (Rows{{"Phone", "257"}}));
}

TEST(StandinCatalogViews, ColumnsShowTypesDefaultsFormulasAndSettings) {
    const Catalogue c = Load("2022");
    // Descending column_id with column_id <= 6 runs from Phone down to OrderID. The LEFT OUTER
    // JOIN leaves the default columns empty where a column has no default.
    Answer a = Select(c,
                      "SELECT c.name, t.name AS type_name, c.max_length, c.precision, c.scale, "
                      "c.collation_name, d.name AS default_name, d.definition, d.is_system_named "
                      "FROM sys.columns AS c INNER JOIN sys.objects AS o ON o.object_id = "
                      "c.object_id INNER JOIN sys.types AS t ON t.user_type_id = c.user_type_id "
                      "LEFT OUTER JOIN sys.default_constraints AS d ON d.object_id = "
                      "c.default_object_id WHERE o.name = 'Orders' AND c.column_id <= 6 "
                      "ORDER BY c.column_id DESC");
    ASSERT_EQ(a.error, 0);
    // max_length is in bytes: nvarchar(24) behind Phone gives 48, decimal(21,2) 13 and
    // decimal(10,2) 9. Precision and scale are 0 for character types. Only character columns carry
    // a collation, which is the database's unless the column names its own.
    const Rows expected = {
        {"Phone", "Phone", "48", "0", "0", "Latin1_General_CI_AS", "", "", ""},
        {"Year", "int", "4", "10", "0", "", "", "", ""},
        {"Total", "decimal", "13", "21", "2", "", "", "", ""},
        {"Code", "varchar", "8", "0", "0", "Latin1_General_BIN", "DF_Code", "('X')", "0"},
        {"Price", "decimal", "9", "10", "2", "", "", "((0))", "1"},
        {"OrderID", "int", "4", "10", "0", "", "", "", ""},
    };
    ASSERT_EQ(a.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i == 4) {  // a default SQL Server named: DF__Orders__Price__<object id in hex>
            EXPECT_EQ(a.rows[i][6].rfind("DF__Orders__Price__", 0), 0u) << a.rows[i][6];
            // The generated suffix is 8 characters long. The name is then blanked so the rest of
            // the row can be compared whole.
            EXPECT_EQ(a.rows[i][6].size(), std::string("DF__Orders__Price__").size() + 8);
            a.rows[i][6].clear();
        }
        EXPECT_EQ(a.rows[i], expected[i]) << i;
    }
    Answer computed = Select(c, "SELECT definition, is_persisted FROM sys.computed_columns");
    EXPECT_EQ(computed.rows, (Rows{{"([Price]*(2))", "1"}}));
    Answer identity =
        Select(c, "SELECT name, seed_value, increment_value FROM sys.identity_columns");
    // The seed is taken as given, and with no increment in the catalogue the increment is 1.
    EXPECT_EQ(identity.rows, (Rows{{"OrderID", "1000", "1"}}));
    Answer masked = Select(c, "SELECT name, masking_function FROM sys.masked_columns");
    EXPECT_EQ(masked.rows, (Rows{{"Phone", "default()"}}));
    // Only ValidFrom and ValidTo have a nonzero generated_always_type, and both are marked hidden.
    Answer generated = Select(c,
                              "SELECT name, generated_always_type_desc, is_hidden FROM sys.columns "
                              "WHERE generated_always_type <> 0 ORDER BY name");
    EXPECT_EQ(generated.rows,
              (Rows{{"ValidFrom", "AS_ROW_START", "1"}, {"ValidTo", "AS_ROW_END", "1"}}));
}

TEST(StandinCatalogViews, ConstraintsIndexesAndStorage) {
    const Catalogue c = Load("2022");
    // Ordered by definition, the named check comes first. It is disabled, so it is also not
    // trusted, and it names no column, so its parent_column_id is 0. The unnamed Price check gets
    // a generated CK__Orders__Price__ name and column 2.
    Answer checks = Select(c,
                           "SELECT name, parent_column_id, definition, is_disabled, is_not_trusted "
                           "FROM sys.check_constraints ORDER BY definition");
    ASSERT_EQ(checks.rows.size(), 2u);
    EXPECT_EQ(checks.rows[0],
              (std::vector<std::string>{"CK_Orders_Code", "0", "([Code]<>'')", "1", "1"}));
    EXPECT_EQ(checks.rows[1][0].rfind("CK__Orders__Price__", 0), 0u) << checks.rows[1][0];
    EXPECT_EQ(checks.rows[1][1], "2");

    Answer index = Select(c,
                          "SELECT i.name, i.type_desc, i.filter_definition, i.fill_factor, "
                          "ic.key_ordinal, ic.is_descending_key, ic.is_included_column, "
                          "ic.partition_ordinal, col.name AS column_name, ds.name AS space FROM "
                          "sys.indexes AS i INNER JOIN sys.index_columns AS ic ON ic.object_id = "
                          "i.object_id AND ic.index_id = i.index_id INNER JOIN sys.columns AS col "
                          "ON col.object_id = ic.object_id AND col.column_id = ic.column_id INNER "
                          "JOIN sys.data_spaces AS ds ON ds.data_space_id = i.data_space_id WHERE "
                          "i.name = 'IX_Orders_Code' ORDER BY ic.index_column_id");
    ASSERT_EQ(index.error, 0);
    // There is one row per index column in index_column_id order. Code is key ordinal 1 and
    // descending, and Price is included with key ordinal 0. Year appears as partition ordinal 1
    // although the index lists only Code and Price, because the index lies on PS_Year like its
    // table.
    EXPECT_EQ(index.rows, (Rows{{"IX_Orders_Code", "NONCLUSTERED", "([Code] IS NOT NULL)", "80",
                                 "1", "1", "0", "0", "Code", "PS_Year"},
                                {"IX_Orders_Code", "NONCLUSTERED", "([Code] IS NOT NULL)", "80",
                                 "0", "0", "1", "0", "Price", "PS_Year"},
                                {"IX_Orders_Code", "NONCLUSTERED", "([Code] IS NOT NULL)", "80",
                                 "0", "0", "0", "1", "Year", "PS_Year"}}));

    Answer temporal =
        Select(c,
               "SELECT t.name, t.temporal_type_desc, h.name AS history FROM sys.tables "
               "AS t LEFT OUTER JOIN sys.tables AS h ON h.object_id = "
               "t.history_table_id ORDER BY t.name");
    // Only Orders points to a history table. OrdersHistory's own history_table_id finds no row, so
    // the LEFT OUTER JOIN leaves its history empty.
    EXPECT_EQ(temporal.rows, (Rows{{"Orders", "SYSTEM_VERSIONED_TEMPORAL_TABLE", "OrdersHistory"},
                                   {"OrdersHistory", "HISTORY_TABLE", ""}}));
    Answer period = Select(c, "SELECT name, start_column_id, end_column_id FROM sys.periods");
    // The period is named SYSTEM_TIME and points at columns 7 and 8, ValidFrom and ValidTo.
    EXPECT_EQ(period.rows, (Rows{{"SYSTEM_TIME", "7", "8"}}));

    Answer ranges =
        Select(c,
               "SELECT f.name, f.boundary_value_on_right, v.boundary_id, v.value FROM "
               "sys.partition_functions AS f INNER JOIN sys.partition_range_values AS v "
               "ON v.function_id = f.function_id ORDER BY v.boundary_id DESC");
    // Boundaries are numbered from 1 in the order given, 2005 then 2006. RANGE RIGHT gives
    // boundary_value_on_right 1, and the DESC order lists 2006 first.
    EXPECT_EQ(ranges.rows, (Rows{{"PF_Year", "1", "2", "2006"}, {"PF_Year", "1", "1", "2005"}}));
    Answer destinations = Select(c,
                                 "SELECT d.destination_id, fg.name FROM "
                                 "sys.destination_data_spaces AS d INNER JOIN sys.filegroups AS fg "
                                 "ON fg.data_space_id = d.data_space_id ORDER BY d.destination_id");
    // Two boundaries make three partitions, but the scheme lists only two filegroups. The third
    // destination is expected to repeat PRIMARY, the last one listed.
    EXPECT_EQ(destinations.rows, (Rows{{"1", "OLD"}, {"2", "PRIMARY"}, {"3", "PRIMARY"}}));
}

TEST(StandinCatalogViews, OtherObjectsAndEveryProperty) {
    const Catalogue c = Load("2022");
    Answer seq = Select(c,
                        "SELECT s.name, t.name AS type_name, s.start_value, s.increment, "
                        "s.cache_size FROM sys.sequences AS s INNER JOIN sys.types AS t ON "
                        "t.user_type_id = s.user_type_id");
    EXPECT_EQ(seq.rows, (Rows{{"Numbers", "int", "10", "5", "20"}}));
    Answer syn = Select(c, "SELECT name, base_object_name FROM sys.synonyms");
    EXPECT_EQ(syn.rows, (Rows{{"Stock", "[Depot].[dbo].[Stock]"}}));
    // A table type: its row in sys.types and sys.table_types, its columns under its object,
    // and the READONLY parameter of that type.
    Answer tt = Select(c,
                       "SELECT tt.name, tt.is_table_type, col.name AS column_name FROM "
                       "sys.table_types AS tt INNER JOIN sys.columns AS col ON col.object_id = "
                       "tt.type_table_object_id ORDER BY col.column_id");
    // is_table_type is 1, and the columns come from the type's own object in declared order.
    EXPECT_EQ(tt.rows, (Rows{{"LineList", "1", "ProductID"}, {"LineList", "1", "Qty"}}));
    Answer param =
        Select(c,
               "SELECT p.name, t.name AS type_name, p.is_readonly FROM sys.parameters AS "
               "p INNER JOIN sys.types AS t ON t.user_type_id = p.user_type_id");
    // The readonly word in the parameter text becomes is_readonly 1. The type resolves by
    // user_type_id to the table type LineList.
    EXPECT_EQ(param.rows, (Rows{{"@Lines", "LineList", "1"}}));
    // Class 1 covers properties on objects and columns, so major_id joins to sys.objects.
    Answer props = Select(c,
                          "SELECT o.name, p.name AS property, p.value FROM sys.extended_properties "
                          "AS p INNER JOIN sys.objects AS o ON o.object_id = p.major_id WHERE "
                          "p.class = 1");
    EXPECT_EQ(props.rows, (Rows{{"Orders", "Description", "All orders"}}));
}

}  // namespace
