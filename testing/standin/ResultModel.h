#pragma once
// What a call answers, independent of the wire: messages, result sets with SQL Server's column
// names and types, a return status. The token writer turns it into TDS.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vellumark::standin {

enum class WireType {
    NVarChar,     // nvarchar(size)
    VarChar,      // varchar(size), Windows-1252
    NVarCharMax,  // nvarchar(max): PLP from TDS 7.2, nvarchar(4000) before
    TinyInt,
    SmallInt,
    Int,
    BigInt,
    DateTime,
    UniqueIdentifier,
    Image,
    Variant,  // sql_variant holding nvarchar or int
    Bit,      // bit (BITN on the wire)
};

struct OutColumn {
    std::string name;
    WireType type = WireType::NVarChar;
    int size = 128;  // characters for (n)varchar
    bool nullable = true;
};

inline OutColumn Sysname(std::string name, bool nullable = true) {
    return OutColumn{std::move(name), WireType::NVarChar, 128, nullable};
}
inline OutColumn NVar(std::string name, int size) {
    return OutColumn{std::move(name), WireType::NVarChar, size, true};
}
inline OutColumn Var(std::string name, int size) {
    return OutColumn{std::move(name), WireType::VarChar, size, true};
}
inline OutColumn IntCol(std::string name) {
    return OutColumn{std::move(name), WireType::Int, 4};
}
inline OutColumn SmallCol(std::string name) {
    return OutColumn{std::move(name), WireType::SmallInt, 2};
}
inline OutColumn BitCol(std::string name) {
    return OutColumn{std::move(name), WireType::Bit, 1};
}
inline OutColumn TinyCol(std::string name) {
    return OutColumn{std::move(name), WireType::TinyInt, 1};
}

struct SqlDateTime {
    std::int32_t days = 0;    // since 1900-01-01
    std::uint32_t ticks = 0;  // 1/300 s since midnight
};

struct SqlGuid {
    std::array<std::uint8_t, 16> bytes{};  // SQL Server storage order
};

struct Null {};
using Value = std::variant<Null, std::int64_t, std::string, SqlDateTime, SqlGuid>;

inline bool IsNull(const Value& v) {
    return std::holds_alternative<Null>(v);
}

struct ResultSet {
    std::vector<OutColumn> columns;
    std::vector<std::vector<Value>> rows;
};

// An INFO (severity <= 10) or ERROR (severity > 10) message.
struct Message {
    int number = 0;
    int state = 1;
    int severity = 16;
    std::string text;
    std::string procName;  // empty for batch-level messages
    int line = 1;
};

using OutputItem = std::variant<Message, ResultSet>;

// The answer of one procedure call or statement.
struct CallOutput {
    std::vector<OutputItem> items;
    int returnStatus = 0;
    bool failed = false;  // the statement ended with an error (DONE error bit)

    void Add(Message m) {
        if (m.severity > 10) failed = true;
        items.emplace_back(std::move(m));
    }
    void Add(ResultSet rs) { items.emplace_back(std::move(rs)); }
};

}  // namespace vellumark::standin
