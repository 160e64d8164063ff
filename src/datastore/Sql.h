#pragma once
// A DataStore statement built from fixed pieces and typed values. The same object renders the
// statement text (texts between apostrophes, apostrophes doubled) for log lines and error
// records, and binds the values when the statement runs, so no value is ever spliced into SQL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vellumark {

// How a Boolean is written in a statement's text. Whatever the form, the DataStore stores one
// value (1 for True, 0 for False), so readers may test "Column = True". A Boolean written as a
// literal inside a fixed piece must be True, False, 1 or 0.
enum class BoolForm { TrueFalse, OneZero, MinusOneZero, YesNo };

// Rendered '...' with ' doubled. When `shown` is set the rendering shows it in place of the value
// (secrets in log lines and error records); the bound value is still `value`.
struct SqlText {
    std::string value;
    std::optional<std::string> shown = std::nullopt;
};
struct SqlNumber {
    std::int64_t value = 0;
};  // rendered in decimal
struct SqlBool {
    bool value = false;
    BoolForm form = BoolForm::TrueFalse;
};
struct SqlNull {};  // rendered Null

inline SqlText Str(std::string_view v) {
    return SqlText{std::string(v), std::nullopt};
}
// A text that is stored as given but rendered as `shown` (a password: "******").
inline SqlText Secret(std::string_view v, std::string_view shown = "******") {
    return SqlText{std::string(v), std::string(shown)};
}
inline SqlNumber Num(std::int64_t v) {
    return SqlNumber{v};
}
inline SqlBool Bool(bool v, BoolForm form = BoolForm::TrueFalse) {
    return SqlBool{v, form};
}
inline SqlNull NullValue() {
    return SqlNull{};
}

class Sql {
  public:
    using Piece = std::variant<std::string, SqlText, SqlNumber, SqlBool, SqlNull>;

    Sql() = default;
    // A fixed piece of SQL written in the program.
    Sql(const char* fixed) { pieces_.emplace_back(std::string(fixed)); }  // NOLINT: implicit

    // A statement that is a single value (handy when pieces are collected in tables).
    Sql(SqlText v) { pieces_.emplace_back(std::move(v)); }  // NOLINT: implicit
    Sql(SqlNumber v) { pieces_.emplace_back(v); }           // NOLINT: implicit
    Sql(SqlBool v) { pieces_.emplace_back(v); }             // NOLINT: implicit
    Sql(SqlNull v) { pieces_.emplace_back(v); }             // NOLINT: implicit

    // A fixed piece built by the program itself (column lists, keywords). Never outside input.
    static Sql Raw(std::string fixed) {
        Sql s;
        s.pieces_.emplace_back(std::move(fixed));
        return s;
    }

    Sql& operator+=(const char* fixed) {
        pieces_.emplace_back(std::string(fixed));
        return *this;
    }
    Sql& operator+=(const Sql& other) {
        pieces_.insert(pieces_.end(), other.pieces_.begin(), other.pieces_.end());
        return *this;
    }
    Sql& operator+=(SqlText v) {
        pieces_.emplace_back(std::move(v));
        return *this;
    }
    Sql& operator+=(SqlNumber v) {
        pieces_.emplace_back(v);
        return *this;
    }
    Sql& operator+=(SqlBool v) {
        pieces_.emplace_back(v);
        return *this;
    }
    Sql& operator+=(SqlNull v) {
        pieces_.emplace_back(v);
        return *this;
    }

    template <typename T>
    friend Sql operator+(Sql lhs, T&& rhs) {
        lhs += std::forward<T>(rhs);
        return lhs;
    }

    // The statement as text: what the log lines and error records show.
    std::string Render() const;
    // The statement with a "?" for every value, and the values in order.
    std::string Template() const;
    const std::vector<Piece>& Pieces() const { return pieces_; }
    bool Empty() const { return pieces_.empty(); }

  private:
    std::vector<Piece> pieces_;
};

std::string RenderBool(bool value, BoolForm form);

}  // namespace vellumark
