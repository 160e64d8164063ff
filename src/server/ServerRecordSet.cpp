/*
 * Reads a statement's buffered result sets through a shared ServerStatementImpl, moving through
 * its sets and rows by setIndex and rowIndex. Current() returns a set only while open is true and
 * setIndex is in range. So once the record set is closed or past its last set, every accessor
 * reports the end, an empty list or null. Copy builds a separate impl, so the copy and the
 * original move independently.
 */
#include "core/Text.h"
#include "server/ServerConnection.h"
#include "server/ServerStatementImpl.h"

namespace vellumark {

int ServerResultSet::ColumnIndex(std::string_view name) const {
    // lowerNames must hold the lowered columnNames in the same order. The first match wins, so a
    // duplicate name resolves to its earliest column.
    const std::string lower = ToLowerAscii(name);
    for (std::size_t i = 0; i < lowerNames.size(); ++i)
        if (lowerNames[i] == lower) return static_cast<int>(i);
    return -1;
}

ServerRecordSet::ServerRecordSet() = default;
ServerRecordSet::ServerRecordSet(std::shared_ptr<ServerStatementImpl> impl)
    : impl_(std::move(impl)) {}
ServerRecordSet::~ServerRecordSet() = default;
ServerRecordSet::ServerRecordSet(ServerRecordSet&&) noexcept = default;
ServerRecordSet& ServerRecordSet::operator=(ServerRecordSet&&) noexcept = default;

// The copy carries the rows and the current position too. An empty record set copies to an empty
// one.
ServerRecordSet ServerRecordSet::Copy() const {
    if (!impl_) return ServerRecordSet();
    return ServerRecordSet(std::make_shared<ServerStatementImpl>(*impl_));
}

bool ServerRecordSet::IsOpen() const {
    return impl_ && impl_->Current() != nullptr;
}

bool ServerRecordSet::AtEnd() const {
    const ServerResultSet* set = impl_ ? impl_->Current() : nullptr;
    // A missing set counts as the end, so this is true for closed, exhausted and default-built
    // record sets, and for a set with no rows.
    return !set || impl_->rowIndex >= set->rows.size();
}

void ServerRecordSet::MoveNext() {
    // Stops one past the last row, so extra calls do nothing.
    if (!AtEnd()) ++impl_->rowIndex;
}

bool ServerRecordSet::NextRecordSet() {
    if (!IsOpen()) return false;
    // The set is advanced and rowIndex rewound before the range check. With two sets at setIndex
    // 1, setIndex becomes 2, open is cleared and IsOpen is false from then on.
    ++impl_->setIndex;
    impl_->rowIndex = 0;
    if (impl_->setIndex >= impl_->sets.size()) {
        impl_->open = false;
        return false;
    }
    return true;
}

void ServerRecordSet::Close() {
    if (impl_) impl_->open = false;
}

bool ServerRecordSet::FieldExists(std::string_view name) const {
    const ServerResultSet* set = impl_ ? impl_->Current() : nullptr;
    return set && set->ColumnIndex(name) >= 0;
}

Value ServerRecordSet::Field(std::string_view name) const {
    // The AtEnd check also keeps rowIndex inside rows for the indexing below.
    if (AtEnd()) return Value::Null();
    const ServerResultSet& set = *impl_->Current();
    int index = set.ColumnIndex(name);
    if (index < 0) return Value::Null();
    return set.rows[impl_->rowIndex][static_cast<std::size_t>(index)];
}

std::vector<std::string> ServerRecordSet::ColumnNames() const {
    const ServerResultSet* set = impl_ ? impl_->Current() : nullptr;
    return set ? set->columnNames : std::vector<std::string>{};
}

const std::vector<std::string>& ServerRecordSet::Errors() const {
    // The static empty list lets a record set with no impl still return a reference that outlives
    // the call.
    static const std::vector<std::string> none;
    return impl_ ? impl_->errors : none;
}

}  // namespace vellumark
