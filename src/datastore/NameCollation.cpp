#include "datastore/NameCollation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

namespace vellumark {

namespace {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

// A new collator: the root locale (no language's tailoring), secondary strength (base letters
// and accents count, case and width do not).
UCollator* OpenCollator(std::string* error) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &status);
    if (U_FAILURE(status)) {
        if (error) *error = std::string("ICU collator: ") + u_errorName(status);
        ucol_close(c);
        return nullptr;
    }
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
}

// One collator per thread: a UCollator is not to be shared between threads.
UCollator* ThreadCollator() {
    thread_local Collator collator(OpenCollator(nullptr));
    return collator.get();
}

int Compare(UCollator* c, const char* a, int aSize, const char* b, int bSize) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(c, a, aSize, b, bSize, &status);
    if (U_FAILURE(status)) {
        // Never expected; keep an order all the same.
        const int n = std::string_view(a, aSize).compare(std::string_view(b, bSize));
        return n < 0 ? -1 : n > 0 ? 1 : 0;
    }
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int SqliteCompare(void* collator, int aSize, const void* a, int bSize, const void* b) {
    return Compare(static_cast<UCollator*>(collator), static_cast<const char*>(a), aSize,
                   static_cast<const char*>(b), bSize);
}

void SqliteDestroy(void* collator) {
    ucol_close(static_cast<UCollator*>(collator));
}

}  // namespace

bool RegisterNameCollation(sqlite3* db, std::string* error) {
    UCollator* c = OpenCollator(error);
    if (!c) return false;
    // SQLite calls SqliteDestroy for `c` also when registering fails.
    const int rc =
        sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, c, SqliteCompare, SqliteDestroy);
    if (rc != SQLITE_OK) {
        if (error)
            *error = std::string("Cannot register the name collation: ") + sqlite3_errstr(rc);
        return false;
    }
    return true;
}

int CompareNames(std::string_view a, std::string_view b) {
    UCollator* c = ThreadCollator();
    if (!c) return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    return Compare(c, a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}

std::string NameKey(std::string_view name) {
    UCollator* c = ThreadCollator();
    if (!c) return std::string(name);
    // UTF-16 first; bytes that are not UTF-8 stand for U+FFFD, as in the comparison.
    std::vector<UChar> text(name.size() + 1);
    int32_t length = 0;
    int32_t substitutions = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, name.data(),
                         static_cast<int32_t>(name.size()), 0xFFFD, &substitutions, &status);
    if (U_FAILURE(status)) return std::string(name);
    std::string key(static_cast<std::size_t>(length) * 4 + 16, '\0');
    int32_t needed = ucol_getSortKey(c, text.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                                     static_cast<int32_t>(key.size()));
    if (needed > static_cast<int32_t>(key.size())) {
        key.assign(static_cast<std::size_t>(needed), '\0');
        needed =
            ucol_getSortKey(c, text.data(), length, reinterpret_cast<uint8_t*>(key.data()), needed);
    }
    key.resize(needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0);  // without the closing 0
    return key;
}

}  // namespace vellumark
