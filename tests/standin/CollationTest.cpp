// The stand-in sorts and matches names as SQL Server's default collation (Latin1_General_CI_AS)
// does: case ignored in every script, accents kept, accented letters among their base letters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "CatalogueCalls.h"
#include "Collation.h"
#include "SqlLexer.h"

using namespace vellumark::standin;

namespace {

const std::string kArzte = "\xC3\x84rzte";                                       // Ärzte
const std::string kEmile = "\xC3\x89mile";                                       // Émile
const std::string kAthina = "\xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1";          // αθήνα
const std::string kMoskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // Москва

// One database, D, holds seven tables whose names mix ASCII case, Latin accents, Greek and
// Cyrillic, so sorting and lookup can be checked across scripts.
struct NamesServer : ::testing::Test {
    void SetUp() override {
        std::string tables;
        // Every table gets the same two columns, ID and Name. That is why a matching lookup in
        // sp_columns returns its table name twice.
        for (const char* name : {"Zebra", "banana", kMoskva.c_str(), kEmile.c_str(), "apple",
                                 kAthina.c_str(), kArzte.c_str()})
            tables += std::string(tables.empty() ? "" : ",") + R"({"name":")" + name +
                      R"j(","columns":["ID int not null","Name nvarchar(20)"]})j";
        catalogue = ParseCatalogueText(R"({"servers":[{"name":"S","version":"2008",
            "system_objects":false,"databases":[{"name":"D","tables":[)" +
                                       tables + "]}]}]}");
    }
    // The result sets of a system procedure run in database D.
    std::vector<ResultSet> Call(const std::string& procedure, std::vector<ExecArg> args) {
        const Server& server = catalogue.servers.front();
        // Messages from the procedure are dropped, and the result sets are kept in the order they
        // come.
        CallContext ctx{server, *server.FindDatabase("D"), login};
        std::vector<ResultSet> sets;
        for (auto& item : RunSystemProcedure(ctx, procedure, args).items)
            if (auto* rs = std::get_if<ResultSet>(&item)) sets.push_back(*rs);
        return sets;
    }
    // The values of one column of a procedure's first result set.
    std::vector<std::string> Column(const std::string& procedure, std::vector<ExecArg> args,
                                    std::size_t column) {
        std::vector<std::string> out;
        auto sets = Call(procedure, std::move(args));
        if (sets.empty()) return out;
        // Each value in the column must hold a string, since std::get throws otherwise.
        for (const auto& row : sets.front().rows) out.push_back(std::get<std::string>(row[column]));
        return out;
    }
    static ExecArg Text(const std::string& name, const std::string& value) {
        return ExecArg{name, ExecArg::Kind::Text, value, false};
    }

    Catalogue catalogue;
    Login login;
};

TEST_F(NamesServer, SpTablesSortsInTheCollationsOrder) {
    // Column 2 of sp_tables is the table name. Case is ignored, so Zebra sorts after banana. Ärzte
    // falls between apple and banana beside its base letter, and Émile falls among the e names.
    // The Greek and Cyrillic names follow all the Latin ones.
    EXPECT_EQ(
        Column("sp_tables", {}, 2),
        (std::vector<std::string>{"apple", kArzte, "banana", kEmile, "Zebra", kAthina, kMoskva}));
}

// A name that matches is returned twice, once for each of its table's two columns. An accent
// difference gives no rows. A percent or underscore sends the name through pattern matching, where
// _ matches a whole two-byte letter.
TEST_F(NamesServer, SpColumnsFindsNamesIgnoringCaseButNotAccents) {
    const struct {
        std::string asked;
        std::string found;  // empty: no rows
    } cases[] = {
        {"\xC3\xA4rzte", kArzte},                                       // ärzte
        {"\xC3\x84RZTE", kArzte},                                       // ÄRZTE
        {"\xC3\xA9MILE", kEmile},                                       // éMILE
        {"\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", kMoskva},  // москва
        {"\xCE\x91\xCE\x98\xCE\x89\xCE\x9D\xCE\x91", kAthina},          // ΑΘΉΝΑ
        {"arzte", ""},                                                  // accents count
        {"Emile", ""},
        {"\xC3\xA4%", kArzte},       // ä%: pattern path
        {"_rzte", kArzte},           // '_' takes Ä whole
        {"\xD0\xBC_____", kMoskva},  // м_____
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const auto names = Column("sp_columns", {Text("@table_name", c.asked)}, 2);
        if (c.found.empty()) {
            EXPECT_TRUE(names.empty());
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{c.found, c.found}));
        }
    }
}

// FoldCase lowers letters beyond ASCII. Sort keys of case variants are equal, while a name and its
// unaccented form differ. SqlLike ignores case in the literal part and the bracket range but still
// requires the accent.
TEST(StandinCollation, FoldingAndKeys) {
    EXPECT_EQ(FoldCase("\xC3\x84rzte ABC"), "\xC3\xA4rzte abc");
    EXPECT_EQ(SortKey("\xC3\x84RZTE"), SortKey("\xC3\xA4rzte"));
    EXPECT_LT(SortKey("apple"), SortKey(kArzte));
    EXPECT_LT(SortKey(kArzte), SortKey("banana"));
    EXPECT_NE(SortKey(kArzte), SortKey("Arzte"));
    EXPECT_TRUE(SqlLike(kArzte, "\xC3\xA4RZ[a-z]e"));
    EXPECT_FALSE(SqlLike(kArzte, "arzte"));
}

}  // namespace
