#pragma once
// One field value read from a record set, as the database layer hands it back.

#include <cstdint>
#include <string>

namespace vellumark {

class Value {
  public:
    enum class Kind { Null, Integer, Real, Text, YesNo };

    Value() = default;
    static Value Null() { return Value(); }
    static Value Integer(std::int64_t v) {
        Value x;
        x.kind_ = Kind::Integer;
        x.i_ = v;
        return x;
    }
    static Value Real(double v) {
        Value x;
        x.kind_ = Kind::Real;
        x.d_ = v;
        return x;
    }
    static Value Text(std::string v) {
        Value x;
        x.kind_ = Kind::Text;
        x.s_ = std::move(v);
        return x;
    }
    static Value YesNo(bool v) {
        Value x;
        x.kind_ = Kind::YesNo;
        x.i_ = v ? 1 : 0;
        return x;
    }

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }

    // Null reads "", a Yes/No value "True" or "False", numbers in decimal.
    std::string AsText() const;
    // Text is read like a number where it starts with one; Yes/No True reads -1; Null reads 0.
    std::int64_t AsInt() const;
    // Non-zero numbers, "True", "Yes", "On" and non-zero numeric texts read True.
    bool AsBool() const;

  private:
    Kind kind_ = Kind::Null;
    std::int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
};

}  // namespace vellumark
