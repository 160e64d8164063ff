/*
 * Appends pieces into a string buffer that keeps spare room beyond the used length, and can
 * replace the whole content. Both keep length_ within 32-bit range and report overflow as
 * CConCatError 6 and allocation failure as number 7.
 */
#include "core/CConCat.h"

#include <cstring>
#include <limits>
#include <new>

namespace vellumark {

void CConCat::Cat(std::string_view sNewPart) {
    try {
        const std::size_t n = sNewPart.size();
        if (static_cast<std::size_t>(length_) + n >
            static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw CConCatError(6, "Overflow", "CConCat.Cat");
        // Grows only when the piece would reach the end of the buffer. For example, length 10,
        // size 10, a 3-byte piece and step 50000 give size 50010.
        if (length_ + n >= buffer_.size()) {
            // Grow by one fixed step, or by the piece when it is larger than the step.
            std::size_t grow =
                static_cast<std::size_t>(increment_) < n ? n : static_cast<std::size_t>(increment_);
            buffer_.append(grow, ' ');
        }
        if (n > 0) std::memcpy(buffer_.data() + length_, sNewPart.data(), n);
        length_ += static_cast<std::int32_t>(n);
    } catch (const std::bad_alloc&) {
        throw CConCatError(7, "Out of memory", "CConCat.Cat");
    }
}

void CConCat::SetText(std::string_view new_sText) {
    try {
        if (new_sText.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw CConCatError(6, "Overflow", "CConCat.Text");
        // The buffer then has no spare room, so the next Cat grows it.
        buffer_.assign(new_sText);
        length_ = static_cast<std::int32_t>(new_sText.size());
    } catch (const std::bad_alloc&) {
        throw CConCatError(7, "Out of memory", "CConCat.Text");
    }
}

}  // namespace vellumark
