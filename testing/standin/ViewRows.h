#pragma once
// What the catalog views are built from: values of each kind, the column shapes they share and a
// builder that makes a relation column by column, then row by row.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CatalogViews.h"
#include "Catalogue.h"

namespace vellumark::standin::viewrows {

using Row = std::vector<Value>;
inline const Value kNull = Value{Null{}};

inline Value S(const std::string& s) {
    return Value{s};
}
inline Value I(std::int64_t v) {
    return Value{v};
}
inline Value B(bool b) {
    return Value{std::int64_t{b ? 1 : 0}};
}
inline Value NullIfEmpty(const std::string& s) {
    return s.empty() ? kNull : Value{s};
}
// A date as the catalogue writes it; a fixed date in 2006 when it names none.
inline Value Date(const std::string& text) {
    SqlDateTime d;
    if (text.empty() || !ParseDateTime(text, d)) ParseDateTime("2006-01-01 00:00:00", d);
    return Value{d};
}
inline OutColumn DateCol(std::string name) {
    return OutColumn{std::move(name), WireType::DateTime, 8};
}
inline OutColumn BigCol(std::string name) {
    return OutColumn{std::move(name), WireType::BigInt, 8};
}

// Builds a relation column by column: each column with the value it takes in the row at hand.
class Builder {
  public:
    explicit Builder(std::string qualifier) : q_(std::move(qualifier)) {}
    void Column(OutColumn c) { rel_.columns.push_back({q_, std::move(c)}); }
    std::size_t Columns() const { return rel_.columns.size(); }
    void Add(Row r) { rel_.rows.push_back(std::move(r)); }
    Relation Take() { return std::move(rel_); }

  private:
    std::string q_;
    Relation rel_;
};

}  // namespace vellumark::standin::viewrows
