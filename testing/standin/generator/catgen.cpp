// vellumark-catgen --tables N [--seed S] [--databases D] [--mutate N [--mutate-seed M]] --out FILE
// Writes a large synthetic stand-in catalogue for the benchmarks: about 8 columns per table,
// N/4 views, N/4 procedures, N/10 triggers, N/20 functions, indexes, foreign keys,
// dependencies, descriptions, a full-text catalog, and SQL Agent jobs. The same seed always
// gives the same file.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Mutate.h"

using nlohmann::json;

namespace {

// A small portable generator (splitmix64), so that a seed gives the same file everywhere.
class Rng {
  public:
    // The whole file draws from the one Rng made in main and passed by reference. Every draw, in
    // the order it is made, shapes all that follows, so adding, removing or reordering a single
    // draw anywhere changes every later table, view, procedure and job for the same seed.
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives a value in lo..hi inclusive by taking Next() modulo the width. For Int(5, 11) the
    // width is 7, so results run from 5 to 11. Needs hi >= lo.
    int Int(int lo, int hi) {
        return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    // Draws 1..100 and compares, so Chance(10) is true for 10 of the 100 outcomes, Chance(0) is
    // never true and Chance(100) is always true.
    bool Chance(int percent) { return Int(1, 100) <= percent; }
    // Picks by a single Int draw over the indexes, so the vector must be non-empty.
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(Int(0, static_cast<int>(v.size()) - 1))];
    }

  private:
    std::uint64_t s_;
};

const std::vector<std::string> kNouns = {
    "Customer", "Order",     "Invoice",  "Product", "Supplier", "Shipment", "Payment",   "Account",
    "Employee", "Region",    "Contract", "Vessel",  "Berth",    "Cargo",    "Container", "Voyage",
    "Tariff",   "Warehouse", "Ledger",   "Budget",  "Campaign", "Ticket",   "Asset",     "Lease"};
const std::vector<std::string> kSuffixes = {"",        "Line", "History", "Detail",
                                            "Archive", "Note", "Rate",    "Log"};
const std::vector<std::string> kColumnWords = {
    "Name",     "Code",    "Status",    "Amount", "Quantity", "Created",
    "Modified", "Comment", "Reference", "Price",  "Weight",   "Country",
    "City",     "Email",   "Phone",     "Due",    "Flag",     "Total"};
const std::vector<std::string> kTypes = {
    "int",          "smallint",         "bigint",      "bit",
    "money",        "decimal(12,2)",    "datetime",    "smalldatetime",
    "nvarchar(50)", "nvarchar(200)",    "varchar(20)", "char(10)",
    "nchar(8)",     "uniqueidentifier", "float",       "varbinary(64)",
    "ntext",        "nvarchar(max)"};

// Left-pads the decimal form of n with zeros up to width: Pad(42, 5) gives "00042". A number
// already as wide as width or wider comes back unchanged.
std::string Pad(int n, int width) {
    std::string s = std::to_string(n);
    while (static_cast<int>(s.size()) < width) s = "0" + s;
    return s;
}

// Holds what later foreign keys, views and procedures need from a generated table: its schema, its
// name, its key column and its column names in order, with the key at index 0.
struct TableInfo {
    std::string schema, name, key;
    std::vector<std::string> columns;
};

// Builds one database with `tables` tables, then tables/4 views, tables/4 procedures and tables/20
// functions, all from rng. tables must be at least 1, because views and procedures draw a base
// table from 0..tables-1.
json Database(const std::string& name, int tables, Rng& rng, int& jobCounter) {
    (void)jobCounter;
    json db;
    db["name"] = name;
    db["description"] = "Synthetic database " + name + " for the Vellumark benchmarks.";
    db["schemas"] =
        json::array({json{{"name", "Sales"}, {"principal_id", 5}, {"description", "Sales objects"}},
                     json{{"name", "Archive"}, {"principal_id", 1}}});
    // The catalog name made here, name plus "Text", is the one the first five tables name in their
    // full_text entries.
    db["fulltext_catalogs"] =
        json::array({json{{"name", name + "Text"}, {"path", "D:\\FT\\" + name}}});
    std::vector<TableInfo> info;
    json jt = json::array();
    // Names carry no "_" so that sp_columns takes SQL Server's fast path for them.
    for (int t = 0; t < tables; ++t) {
        TableInfo ti;
        ti.schema = rng.Chance(10) ? "Sales" : (rng.Chance(3) ? "Archive" : "dbo");
        // The padded ordinal t+1 keeps names unique within the database even when noun and suffix
        // repeat, e.g. "Order" + "Line" + "00042".
        ti.name = rng.Pick(kNouns) + rng.Pick(kSuffixes) + Pad(t + 1, 5);
        ti.key = ti.name + "ID";
        json table;
        table["name"] = ti.name;
        if (ti.schema != "dbo") table["schema"] = ti.schema;
        if (rng.Chance(60)) table["description"] = "Holds " + ti.name + " records.";
        json cols = json::array();
        json key = {{"name", ti.key}, {"type", "int"}, {"identity", true}};
        if (rng.Chance(40)) key["description"] = "Key of " + ti.name + ".";
        cols.push_back(key);
        ti.columns.push_back(ti.key);
        int ncols = rng.Int(5, 11);
        json fks = json::array();
        // A foreign key needs an earlier table, so the first table never gets one. Later tables
        // point to a table drawn from 0..t-1, never to themselves or to later tables.
        if (t > 0 && rng.Chance(50)) {
            const TableInfo& ref = info[static_cast<std::size_t>(rng.Int(0, t - 1))];
            std::string col = ref.key;
            if (col == ti.key) col = "Parent" + col;
            cols.push_back({{"name", col}, {"type", "int"}, {"nullable", rng.Chance(50)}});
            ti.columns.push_back(col);
            fks.push_back({{"name", "FK" + ti.name + ref.name},
                           {"columns", {col}},
                           {"references", ref.schema + "." + ref.name},
                           {"ref_columns", {ref.key}}});
        }
        // Starts at the number of columns already added (1, or 2 with a foreign key), so the table
        // ends with ncols columns in all. The counter suffix keeps the names unique, e.g. "Name3"
        // and "Name4".
        for (int c = static_cast<int>(ti.columns.size()); c < ncols; ++c) {
            std::string cname = rng.Pick(kColumnWords) + std::to_string(c);
            json col = {{"name", cname}, {"type", rng.Pick(kTypes)}, {"nullable", rng.Chance(60)}};
            if (rng.Chance(25)) col["description"] = "The " + cname + " of the " + ti.name + ".";
            if (rng.Chance(10)) col["default"] = "((0))";
            cols.push_back(col);
            ti.columns.push_back(cname);
        }
        table["columns"] = cols;
        table["primary_key"] = {{"name", "PK" + ti.name}, {"columns", {ti.key}}};
        if (!fks.empty()) table["foreign_keys"] = fks;
        json idx = json::array();
        int nidx = rng.Int(0, 2);
        for (int i = 0; i < nidx; ++i) {
            // Index columns are drawn from index 1 on, which skips the key. The range is always
            // valid because every table has at least 5 columns.
            std::string c1 = ti.columns[static_cast<std::size_t>(
                rng.Int(1, static_cast<int>(ti.columns.size()) - 1))];
            // The sort order goes into the column string itself, e.g. "Price4 DESC".
            json cl = json::array({c1 + (rng.Chance(20) ? " DESC" : "")});
            idx.push_back({{"name", "IX" + ti.name + std::to_string(i)},
                           {"columns", cl},
                           {"unique", rng.Chance(10)}});
        }
        if (!idx.empty()) table["indexes"] = idx;
        // Tables 5, 15, 25 and so on get an audit trigger, about one in ten. With fewer than 6
        // tables, none do.
        if (t % 10 == 5) {
            table["triggers"] = json::array({json{
                {"name", "trg" + ti.name + "Audit"},
                {"on", {"insert", "update"}},
                {"description", "Audits " + ti.name + "."},
                {"source",
                 {"CREATE TRIGGER " + ti.schema + ".trg" + ti.name + "Audit ON " + ti.schema + "." +
                      ti.name,
                  "AFTER INSERT, UPDATE", "AS", "    SET NOCOUNT ON;", "    -- audit " + ti.name}},
                {"depends_on", json::array({json{{"object", ti.schema + "." + ti.name},
                                                 {"columns", {ti.key}}}})}}});
        }
        // Only the first five tables get full-text indexing, each on its last column.
        if (t < 5) {
            table["full_text"] = {{"catalog", name + "Text"}, {"columns", {ti.columns.back()}}};
        }
        jt.push_back(table);
        info.push_back(ti);
    }
    db["tables"] = jt;

    json views = json::array();
    // With fewer than 4 tables no views are made. The same base table may be drawn twice, and
    // Pad(v, 4) keeps the view names apart.
    for (int v = 0; v < tables / 4; ++v) {
        const TableInfo& base = info[static_cast<std::size_t>(rng.Int(0, tables - 1))];
        std::string vname = "v" + base.name + Pad(v, 4);
        json cols = json::array({json{{"name", base.key}, {"type", "int"}, {"identity", true}}});
        std::string select = "SELECT " + base.key;
        std::vector<std::string> used = {base.key};
        // Copies at most columns 1 to 3 of the base table after its key, so a view has up to four
        // columns. The same columns go into depends_on.
        for (std::size_t c = 1; c < base.columns.size() && c < 4; ++c) {
            cols.push_back({{"name", base.columns[c]}, {"type", "nvarchar(50)"}});
            select += ", " + base.columns[c];
            used.push_back(base.columns[c]);
        }
        json view = {
            {"name", vname},
            {"source",
             {"CREATE VIEW " + base.schema + "." + vname, "AS", select,
              "FROM " + base.schema + "." + base.name}},
            {"columns", cols},
            {"depends_on",
             json::array({json{{"object", base.schema + "." + base.name}, {"columns", used}}})}};
        if (base.schema != "dbo") view["schema"] = base.schema;
        if (rng.Chance(50)) view["description"] = "View over " + base.name + ".";
        views.push_back(view);
    }
    db["views"] = views;

    json procs = json::array();
    for (int p = 0; p < tables / 4; ++p) {
        const TableInfo& base = info[static_cast<std::size_t>(rng.Int(0, tables - 1))];
        std::string pname = "usp" + base.name + "Get" + Pad(p, 4);
        json params = json::array();
        int np = rng.Int(0, 3);
        std::vector<std::string> lines = {"CREATE PROCEDURE " + base.schema + "." + pname};
        // Each parameter line ends in a comma except the last. With np = 3 the lines read "@Param0
        // T,", "@Param1 T," and "@Param2 T".
        for (int k = 0; k < np; ++k) {
            json prm = {{"name", "@Param" + std::to_string(k)},
                        {"type", rng.Pick(kTypes)},
                        {"output", rng.Chance(10)}};
            if (rng.Chance(30)) prm["description"] = "Parameter " + std::to_string(k) + ".";
            params.push_back(prm);
            lines.push_back("    @Param" + std::to_string(k) + " " +
                            prm["type"].get<std::string>() + (k + 1 < np ? "," : ""));
        }
        lines.push_back("AS");
        lines.push_back("SELECT " + base.key + " FROM " + base.schema + "." + base.name);
        json proc = {{"name", pname},
                     {"parameters", params},
                     {"source", lines},
                     {"depends_on", json::array({json{{"object", base.schema + "." + base.name},
                                                      {"columns", {base.key}}}})}};
        if (base.schema != "dbo") proc["schema"] = base.schema;
        if (rng.Chance(50)) proc["description"] = "Reads " + base.name + ".";
        procs.push_back(proc);
    }
    db["procedures"] = procs;

    json fns = json::array();
    // Functions make no draws, so their count never shifts the random sequence for later databases
    // or jobs.
    for (int f = 0; f < tables / 20; ++f) {
        std::string fname = "fnCompute" + Pad(f, 4);
        fns.push_back({{"name", fname},
                       {"returns", "money"},
                       {"parameters", {"@Value money"}},
                       {"source",
                        {"CREATE FUNCTION dbo." + fname + " (@Value money) RETURNS money", "AS",
                         "BEGIN", "    RETURN @Value * 1.2", "END"}}});
    }
    db["functions"] = fns;
    return db;
}

constexpr const char* kUsage =
    "usage: vellumark-catgen --tables N [--seed S] [--databases D] [--mutate E [--mutate-seed M]]\n"
    "                        --out FILE\n";

int Usage(const char* msg) {
    if (msg) std::cerr << "vellumark-catgen: " << msg << "\n";
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long tables = -1, databases = 1;
    std::uint64_t seed = 1;
    long mutate = 0;  // objects to edit after generating
    std::uint64_t mutateSeed = 1;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << "Writes a catalogue file for the stand-in with N generated tables.\n"
                      << kUsage;
            return 0;
        }
        // Every option except help takes a value. Any flag that comes last on the line, even an
        // unknown one, is therefore reported as missing its value.
        if (i + 1 >= argc) return Usage(("missing value after " + a).c_str());
        try {
            if (a == "--tables")
                tables = std::stol(argv[++i]);
            else if (a == "--seed")
                seed = std::stoull(argv[++i]);
            else if (a == "--databases")
                databases = std::stol(argv[++i]);
            else if (a == "--out")
                out = argv[++i];
            else if (a == "--mutate")
                mutate = std::stol(argv[++i]);
            else if (a == "--mutate-seed")
                mutateSeed = std::stoull(argv[++i]);
            else
                return Usage(("unknown argument " + a).c_str());
        } catch (const std::exception&) {
            // stol and stoull throw on text that is not a number or is out of range. That becomes
            // a usage error with exit status 2.
            return Usage(("bad value for " + a).c_str());
        }
    }
    // --seed, --mutate and --mutate-seed keep their defaults when absent, and a --mutate of 0 or
    // less makes no edits.
    if (tables < 1 || out.empty() || databases < 1)
        return Usage("--tables N (N >= 1) and --out FILE are required");
    Rng rng(seed);
    json server;
    server["name"] = "BENCH";
    server["aliases"] = {"127.0.0.1", "localhost"};
    server["version"] = "2005";
    server["logins"] = json::array({json{{"name", "vellumark"}, {"password", "bench"}}});
    json dbs = json::array();
    int jobCounter = 0;
    for (long d = 0; d < databases; ++d) {
        // Spreads the tables as evenly as possible, with the first tables % databases databases
        // getting one extra: 10 tables over 3 databases give 4, 3 and 3. With more databases than
        // tables the empty ones are skipped, so only Bench1..BenchN exist.
        long n = tables / databases + (d < tables % databases ? 1 : 0);
        if (n > 0)
            dbs.push_back(
                Database("Bench" + std::to_string(d + 1), static_cast<int>(n), rng, jobCounter));
    }
    server["databases"] = dbs;
    json jobs = json::array();
    // At least three jobs, more only from 800 tables on: 1000 tables give 5 jobs, 700 give 3.
    long njobs = std::max<long>(3, tables / 200);
    for (long j = 0; j < njobs; ++j) {
        json steps = json::array();
        // Every step except the last gets on_success_action 3, and the last gets 1. All steps name
        // Bench1, which always exists, since the first database gets at least one table.
        int ns = rng.Int(1, 4);
        for (int s = 0; s < ns; ++s)
            steps.push_back({{"step_name", "Step " + std::to_string(s + 1)},
                             {"command", "EXEC dbo.uspMaintenance" + std::to_string(s) +
                                             " @Job = " + std::to_string(j)},
                             {"database_name", "Bench1"},
                             {"on_success_action", s + 1 < ns ? 3 : 1},
                             {"on_fail_action", 2}});
        static const int freq[] = {1, 4, 8, 16, 32, 64, 128};
        json schedules = json::array();
        int nsched = rng.Int(1, 3);
        for (int s = 0; s < nsched; ++s) {
            // Draws one of the seven entries of freq by index 0..6.
            int ft = freq[rng.Int(0, 6)];
            json sc = {{"name", "Schedule " + std::to_string(s + 1)},
                       {"freq_type", ft},
                       {"active_start_time", rng.Int(0, 23) * 10000}};
            // Extra fields are drawn only for the freq_type that uses them, so the number of draws
            // per schedule varies with ft. In the 32 case, 1 << Int(0, 4) gives 1, 2, 4, 8 or 16.
            if (ft == 4) sc["freq_interval"] = rng.Int(1, 3);
            if (ft == 8) sc["freq_interval"] = rng.Int(1, 127), sc["freq_recurrence_factor"] = 1;
            if (ft == 16) sc["freq_interval"] = rng.Int(1, 28), sc["freq_recurrence_factor"] = 1;
            if (ft == 32)
                sc["freq_interval"] = rng.Int(1, 10),
                sc["freq_relative_interval"] = 1 << rng.Int(0, 4), sc["freq_recurrence_factor"] = 1;
            schedules.push_back(sc);
        }
        jobs.push_back({{"name", "Maintenance job " + Pad(static_cast<int>(j + 1), 4)},
                        {"description", "Synthetic job."},
                        {"steps", steps},
                        {"schedules", schedules}});
    }
    server["jobs"] = jobs;
    server["dts_packages"] = json::array(
        {json{{"name", "Bench import"}, {"description", "Synthetic package"}, {"size", 1234}}});
    json root = {{"servers", json::array({server})}};
    // Edits use their own seed and run on the finished tree. The same --seed with different
    // --mutate-seed values therefore gives the same base catalogue, edited differently.
    if (mutate > 0) MutateCatalogue(root, mutate, mutateSeed);
    // Binary mode stops "\n" from being translated, so a seed yields the same bytes on every
    // platform.
    std::ofstream f(out, std::ios::binary);
    if (!f) {
        std::cerr << "vellumark-catgen: cannot write " << out << "\n";
        return 1;
    }
    f << root.dump(1) << "\n";
    // The stream is checked after writing, so a failed write still exits with 1 even though the
    // file opened.
    return f ? 0 : 1;
}
