/*
 * Converts a field value of any kind to text, a 64-bit integer or a truth value, each by switching
 * on the kind. Integer and Yes/No values share i_, Real uses d_, and Text uses s_.
 */
#include "core/Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/Text.h"

namespace vellumark {

std::string Value::AsText() const {
    switch (kind_) {
        case Kind::Null:
            return "";
        case Kind::Integer:
            return std::to_string(i_);
        case Kind::Real: {
            char buf[64];
            // %.15g keeps up to 15 significant digits and drops trailing zeros, so 2.5 reads "2.5"
            // and 1e20 reads "1e+20".
            std::snprintf(buf, sizeof buf, "%.15g", d_);
            return buf;
        }
        case Kind::Text:
            return s_;
        case Kind::YesNo:
            return i_ ? "True" : "False";
    }
    return "";
}

std::int64_t Value::AsInt() const {
    switch (kind_) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
            return i_;
        case Kind::Real:
            // Converting a double outside the range is undefined: saturate like strtoll does.
            if (std::isnan(d_)) return 0;
            // 9223372036854775808.0 is 2^63, one past the largest int64, so it saturates; -2^63
            // itself is exact and converts below.
            if (d_ >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
            if (d_ < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
            return static_cast<std::int64_t>(d_);
        case Kind::Text: {
            std::string t = Trim(s_);
            // "True" reads -1 to match a Yes/No value. Other text goes to strtoll, which stops at
            // the first non-digit, so "42abc" reads 42 and "abc" reads 0.
            if (EqualsIgnoreCase(t, "True")) return -1;
            if (EqualsIgnoreCase(t, "False")) return 0;
            return std::strtoll(t.c_str(), nullptr, 10);
        }
        case Kind::YesNo:
            return i_ ? -1 : 0;
    }
    return 0;
}

bool Value::AsBool() const {
    switch (kind_) {
        case Kind::Null:
            return false;
        case Kind::Integer:
            return i_ != 0;
        case Kind::Real:
            return d_ != 0;
        case Kind::Text: {
            std::string t = Trim(s_);
            if (EqualsIgnoreCase(t, "True") || EqualsIgnoreCase(t, "Yes") ||
                EqualsIgnoreCase(t, "On"))
                return true;
            // strtod reads only a leading number, so "0.0" and "No" are False and "2x" is True.
            return std::strtod(t.c_str(), nullptr) != 0;
        }
        case Kind::YesNo:
            return i_ != 0;
    }
    return false;
}

}  // namespace vellumark
