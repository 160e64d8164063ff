// Every system type of SQL Server 2005 to 2022 is accepted in a catalogue, and sp_columns
// describes each as SQL Server does (for the ODBC 2 clients that call it without @ODBCVer).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "CatalogueCalls.h"

using namespace vellumark::standin;

namespace {

struct Expected {
    std::string declared;
    int dataType;
    std::string typeName;
    long long precision, length;
    std::optional<int> scale;  // nullopt: NULL
};

const std::vector<Expected> kTypes = {
    {"bigint", -5, "bigint", 19, 8, 0},
    {"int", 4, "int", 10, 4, 0},
    {"smallint", 5, "smallint", 5, 2, 0},
    {"tinyint", -6, "tinyint", 3, 1, 0},
    {"bit", -7, "bit", 1, 1, std::nullopt},
    {"decimal(10,2)", 3, "decimal", 10, 12, 2},
    {"numeric(5,3)", 2, "numeric", 5, 7, 3},
    {"money", 3, "money", 19, 21, 4},
    {"smallmoney", 3, "smallmoney", 10, 12, 4},
    {"float", 6, "float", 15, 8, std::nullopt},
    {"real", 7, "real", 7, 4, std::nullopt},
    {"datetime", 11, "datetime", 23, 16, 3},
    {"smalldatetime", 11, "smalldatetime", 16, 16, 0},
    {"date", -9, "date", 10, 20, 0},
    {"time", -9, "time", 16, 32, 7},
    {"time(0)", -9, "time", 8, 16, 0},
    {"time(3)", -9, "time", 12, 24, 3},
    {"datetime2", -9, "datetime2", 27, 54, 7},
    {"datetime2(0)", -9, "datetime2", 19, 38, 0},
    {"datetimeoffset", -9, "datetimeoffset", 34, 68, 7},
    {"datetimeoffset(2)", -9, "datetimeoffset", 29, 58, 2},
    {"char(10)", 1, "char", 10, 10, std::nullopt},
    {"varchar(50)", 12, "varchar", 50, 50, std::nullopt},
    {"varchar(max)", -1, "text", 2147483647, 2147483647, std::nullopt},
    {"text", -1, "text", 2147483647, 2147483647, std::nullopt},
    {"nchar(9)", -8, "nchar", 9, 18, std::nullopt},
    {"nvarchar(40)", -9, "nvarchar", 40, 80, std::nullopt},
    {"nvarchar(max)", -10, "ntext", 1073741823, 2147483646, std::nullopt},
    {"ntext", -10, "ntext", 1073741823, 2147483646, std::nullopt},
    {"binary(8)", -2, "binary", 8, 8, std::nullopt},
    {"varbinary(100)", -3, "varbinary", 100, 100, std::nullopt},
    {"varbinary(max)", -4, "image", 2147483647, 2147483647, std::nullopt},
    {"image", -4, "image", 2147483647, 2147483647, std::nullopt},
    {"timestamp", -2, "timestamp", 8, 8, std::nullopt},
    {"rowversion", -2, "timestamp", 8, 8, std::nullopt},
    {"uniqueidentifier", -11, "uniqueidentifier", 36, 16, std::nullopt},
    {"sql_variant", -150, "sql_variant", 8000, 8016, std::nullopt},
    {"xml", -10, "xml", 1073741823, 2147483646, std::nullopt},
    {"hierarchyid", -3, "hierarchyid", 892, 892, std::nullopt},
    {"geometry", -4, "geometry", 2147483647, 2147483647, std::nullopt},
    {"geography", -4, "geography", 2147483647, 2147483647, std::nullopt},
    {"sysname", -9, "sysname", 128, 256, std::nullopt},
    {"LongNote", -10, "LongNote", 1073741823, 2147483646, std::nullopt},  // alias of nvarchar(max)
};

TEST(StandinSystemTypes, SpColumnsDescribesEveryTypeAsSqlServerDoes) {
    std::string columns;
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        columns +=
            std::string(i ? "," : "") + "\"C" + std::to_string(i) + " " + kTypes[i].declared + "\"";
    const Catalogue catalogue = ParseCatalogueText(
        R"j({"servers":[{"name":"S","version":"2022","system_objects":false,"databases":[{"name":"D",
            "types":[{"name":"LongNote","base":"nvarchar(max)"
}],
            "tables":[{"name":"AllTypes","columns":[)j" +
        columns + "]}]}]}]}");
    const Server& server = catalogue.servers.front();
    const Login login;
    CallContext ctx{server, *server.FindDatabase("D"), login};
    const CallOutput out = RunSystemProcedure(
        ctx, "sp_columns", {ExecArg{"@table_name", ExecArg::Kind::Text, "AllTypes", false}});
    ASSERT_EQ(out.items.size(), 1u);
    const auto& rows = std::get<ResultSet>(out.items.front()).rows;
    ASSERT_EQ(rows.size(), kTypes.size());
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
        const Expected& e = kTypes[i];
        SCOPED_TRACE(e.declared);
        const auto& row = rows[i];
        EXPECT_EQ(std::get<std::int64_t>(row[4]), e.dataType);
        EXPECT_EQ(std::get<std::string>(row[5]), e.typeName);
        EXPECT_EQ(std::get<std::int64_t>(row[6]), e.precision);
        EXPECT_EQ(std::get<std::int64_t>(row[7]), e.length);
        if (e.scale) {
            ASSERT_TRUE(std::holds_alternative<std::int64_t>(row[8]));
            EXPECT_EQ(std::get<std::int64_t>(row[8]), *e.scale);
        } else {
            EXPECT_TRUE(IsNull(row[8]));
        }
    }
}

TEST(StandinSystemTypes, TypesThatDoNotExistAreStillRefused) {
    for (const char* type : {"widget", "json", "time(8)", "datetime2(9)"}) {
        SCOPED_TRACE(type);
        EXPECT_THROW(ParseCatalogueText(std::string(R"j({"servers":[{"name":"S","databases":[
            {"name":"D","tables":[{"name":"T","columns":["A )j") +
                                        type + R"j("]}]}]}]})j"),
                     CatalogueError);
    }
}

}  // namespace
