/*
 * Applies a given number of random edits to the first server of a JSON catalogue, for tests that
 * need a slightly different catalogue. Picker is a deterministic generator, so the same seed and
 * input always produce the same edits. Edit tries one randomly chosen kind of change and returns
 * false when the chosen table, database or server has nothing it can apply to. MutateCatalogue
 * keeps drawing until `count` edits succeed or its attempt limit runs out.
 */
#include "Mutate.h"

#include <string>

namespace {

using json = nlohmann::json;

class Picker {
  public:
    // The seed is XORed with a fixed constant before use. Each Next advances the state by a
    // constant and mixes it into the output.
    explicit Picker(std::uint64_t seed) : s_(seed ^ 0x5DEECE66DULL) {}
    std::uint64_t Next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns 0 for n == 0, so In on an empty array asks for element 0.
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
    json& In(json& array) { return array[Below(array.size())]; }

  private:
    std::uint64_t s_;
};

// A plain column (not the key, not a foreign key), or null.
json* PlainColumn(json& table, Picker& pick) {
    // Tables with fewer than three columns are skipped. Index 0 is never picked.
    json& columns = table["columns"];
    if (columns.size() < 3) return nullptr;
    std::string foreign;
    // Only the first column of the first foreign key is excluded.
    if (table.contains("foreign_keys")) foreign = table["foreign_keys"][0]["columns"][0];
    json& column = columns[1 + pick.Below(columns.size() - 1)];
    // Columns written as plain strings, like those added by case 8, are not objects, so a pick
    // that lands on one fails the edit.
    if (!column.is_object() || column["name"] == foreign) return nullptr;
    return &column;
}

// `n` is the number of the edit being attempted. It tags added names, and since it only advances
// on success, each tag, such as "Added3", is used by one edit only.
bool Edit(json& server, long n, Picker& pick) {
    json& db = pick.In(server["databases"]);
    json& tables = db["tables"];
    json& table = pick.In(tables);
    const std::string tag = std::to_string(n);
    switch (pick.Below(11)) {
        case 0:
            table["description"] = "Edited description " + tag + ".";
            return true;
        case 1:
            table["columns"].push_back(
                {{"name", "Added" + tag}, {"type", "nvarchar(40)"}, {"nullable", true}});
            return true;
        case 2:
            if (json* column = PlainColumn(table, pick)) {
                (*column)["type"] =
                    (*column)["type"] == "nvarchar(77)" ? "nvarchar(78)" : "nvarchar(77)";
                return true;
            }
            return false;
        case 3:
            if (json* column = PlainColumn(table, pick)) {
                (*column)["nullable"] = !column->value("nullable", false);
                return true;
            }
            return false;
        case 4:
            if (db["procedures"].empty()) return false;
            pick.In(db["procedures"])["source"].push_back("-- edit " + tag);
            return true;
        case 5:
            if (db["views"].empty()) return false;
            pick.In(db["views"])["source"].push_back("-- edit " + tag);
            return true;
        case 6:
            if (!table.contains("indexes")) return false;
            {
                json& index = pick.In(table["indexes"]);
                index["unique"] = !index.value("unique", false);
            }
            return true;
        case 7:
            if (!table.contains("triggers")) return false;
            table["triggers"][0]["on"] = json::array({"insert", "update", "delete"});
            return true;
        case 8:
            tables.push_back(
                {{"name", "AddedTable" + tag},
                 {"description", "Added by edit " + tag + "."},
                 {"columns",
                  json::array({"AddedTableID int not null identity", "Label nvarchar(40)"})},
                 {"primary_key", {{"name", "PKAddedTable" + tag}, {"columns", {"AddedTableID"}}}}});
            return true;
        case 9:
            if (server["jobs"].empty()) return false;
            {
                json& job = pick.In(server["jobs"]);
                json& step = pick.In(job["steps"]);
                step["command"] = step["command"].get<std::string>() + " -- edit " + tag;
            }
            return true;
        default:
            if (!table.contains("indexes") || table["indexes"].empty()) return false;
            table["indexes"].erase(pick.Below(table["indexes"].size()));
            // The key is dropped once empty, so case 6, which checks only that "indexes" exists,
            // never picks from an empty array.
            if (table["indexes"].empty()) table.erase("indexes");
            return true;
    }
}

}  // namespace

void MutateCatalogue(json& root, long count, std::uint64_t seed) {
    Picker pick(seed);
    json& server = root["servers"][0];
    // Attempts are capped at 100 per requested edit. With count 5, at most 500 tries are made, so
    // the loop ends even when few edits apply. A count of zero or less makes no edits.
    for (long n = 1, tries = 0; n <= count && tries < count * 100; ++tries)
        if (Edit(server, n, pick)) ++n;
}
