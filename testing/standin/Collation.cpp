/*
 * Implements name matching and ordering: FoldCase lowers case code point by code point, with an
 * ASCII shortcut, and SortKey turns text into ICU collation-key bytes using a collator kept per
 * thread. When that collator cannot be opened or the text cannot be converted, SortKey returns the
 * folded text instead, so callers still get a comparable string.
 */
#include "Collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>
#include <vector>

namespace vellumark::standin {

namespace {

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// One collator per thread (the server answers each connection on its own thread).
UCollator* ThreadCollator() {
    // Opened on a thread's first call and closed by the deleter when the thread ends; a failed
    // open leaves it null, which SortKey treats as the signal to fall back.
    thread_local std::unique_ptr<UCollator, CollatorCloser> collator([] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open("", &status);
        if (U_FAILURE(status)) {
            ucol_close(c);
            return static_cast<UCollator*>(nullptr);
        }
        ucol_setStrength(c, UCOL_SECONDARY);
        return c;
    }());
    return collator.get();
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    if (IsAscii(utf8)) {
        // Only A-Z change, so "Name_1" becomes "name_1".
        for (char c : utf8) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return out;
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto n = static_cast<std::int32_t>(utf8.size());
    for (std::int32_t i = 0; i < n;) {
        const std::int32_t start = i;
        UChar32 cp = 0;
        U8_NEXT(s, i, n, cp);
        // U8_NEXT has already moved i past the bad sequence, so its original bytes are copied
        // unchanged and the loop goes on.
        if (cp < 0) {  // not UTF-8: the byte stays as it is
            out.append(
                utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        // Simple folding maps one code point to one, e.g. U+00C4 to U+00E4, and the four-byte
        // buffer holds any code point.
        const UChar32 folded = u_foldCase(cp, U_FOLD_CASE_DEFAULT);
        std::uint8_t buffer[4];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, folded);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return out;
}

std::string SortKey(std::string_view utf8) {
    UCollator* c = ThreadCollator();
    if (!c) return FoldCase(utf8);
    // UTF-16 never needs more units than the UTF-8 has bytes, so this size plus a terminator
    // always fits; invalid input becomes U+FFFD.
    std::vector<UChar> text(utf8.size() + 1);
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text.data(), static_cast<std::int32_t>(text.size()), &length, utf8.data(),
                         static_cast<std::int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return FoldCase(utf8);
    std::string key(static_cast<std::size_t>(length) * 4 + 16, '\0');
    std::int32_t needed =
        ucol_getSortKey(c, text.data(), length, reinterpret_cast<std::uint8_t*>(key.data()),
                        static_cast<std::int32_t>(key.size()));
    // ucol_getSortKey reports the full length needed even when the buffer was too short, so one
    // retry with that size completes the key.
    if (needed > static_cast<std::int32_t>(key.size())) {
        key.assign(static_cast<std::size_t>(needed), '\0');
        needed = ucol_getSortKey(c, text.data(), length,
                                 reinterpret_cast<std::uint8_t*>(key.data()), needed);
    }
    // The reported length counts a trailing zero byte, which is dropped here; a zero result gives
    // an empty key.
    key.resize(needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0);
    return key;
}

}  // namespace vellumark::standin
