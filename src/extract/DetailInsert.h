/*
 * Builds one INSERT for a detail table column by column. Each setter appends a column name and its
 * bound value in step, and Statement joins the table, the column list and the value list. The
 * Optional setters bind NULL for an empty text or an absent number.
 */
#pragma once
// An INSERT into one of the x_ detail tables, built column by column with its values bound.

#include <optional>
#include <string>

#include "datastore/Sql.h"

namespace vellumark {

class Insert {
  public:
    explicit Insert(const char* table) : table_(table) {}
    Insert& Text(const char* column, const std::string& value) {
        Put(column, Sql(Str(value)));
        return *this;
    }
    Insert& OptionalText(const char* column, const std::string& value) {
        Put(column, value.empty() ? Sql(NullValue()) : Sql(Str(value)));
        return *this;
    }
    Insert& Number(const char* column, long long value) {
        Put(column, Sql(Num(value)));
        return *this;
    }
    Insert& OptionalNumber(const char* column, std::optional<long long> value) {
        Put(column, value ? Sql(Num(*value)) : Sql(NullValue()));
        return *this;
    }
    Sql Statement() const {
        return Sql::Raw("INSERT INTO " + table_ + " (" + columns_ + ") VALUES (") + values_ + ")";
    }

  private:
    // Keeps the two lists aligned: the separator goes onto both lists, decided by the column list
    // alone.
    void Put(const char* column, Sql value) {
        if (!columns_.empty()) {
            columns_ += ", ";
            values_ += ", ";
        }
        columns_ += column;
        values_ += value;
    }
    std::string table_, columns_;
    Sql values_;
};

}  // namespace vellumark
