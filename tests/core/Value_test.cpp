// Field values read as numbers: real numbers beyond the 64-bit range, infinities and NaN (a
// float column of a server or the DataStore can hold any of them) read as the nearest number
// instead of whatever the processor makes of an undefined conversion, as numeric texts do.

#include "core/Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using vellumark::Value;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct RealCase {
    double value;
    std::int64_t expected;
};

TEST(ValueAsInt, RealNumbersSaturateAtTheEndsOfTheRange) {
    const RealCase cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {9.2e18, 9200000000000000000},
        {-9223372036854775808.0, kMin},
        {9223372036854775808.0, kMax},
        {1e300, kMax},
        {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::numeric_limits<double>::max(), kMax},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const RealCase& c : cases) EXPECT_EQ(Value::Real(c.value).AsInt(), c.expected) << c.value;
}

TEST(ValueAsInt, RealAndTextAgreeBeyondTheRange) {
    EXPECT_EQ(Value::Real(1e20).AsInt(), Value::Text("100000000000000000000").AsInt());
    EXPECT_EQ(Value::Real(-1e20).AsInt(), Value::Text("-100000000000000000000").AsInt());
}

}  // namespace
