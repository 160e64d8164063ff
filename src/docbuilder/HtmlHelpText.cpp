/*
 * Converts project text into forms the HTML Help files can carry, using ICU. ToWindows1252
 * re-encodes UTF-8 into Windows-1252 bytes. HelpFileStem spells a project name in ASCII for file
 * names. Both return input that is already plain ASCII unchanged, without opening any ICU service.
 * IsAscii is the check they share.
 */
#include "docbuilder/HtmlHelpText.h"

#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>

namespace vellumark {

namespace {

// True for an empty string. Any byte of 0x80 or above, as found in every multibyte UTF-8 sequence,
// makes it false.
bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string ToWindows1252(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    // A converter is opened on each call, and unique_ptr closes it on every return path.
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("windows-1252", &status),
                                                                 ucnv_close);
    // If the converter cannot be opened, the UTF-8 bytes come back as they were.
    if (U_FAILURE(status)) return std::string(utf8);
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    // Windows-1252 writes at most one byte per UTF-16 unit, so the buffer is ample. For example,
    // 10 units get 24 bytes.
    std::string out(static_cast<std::size_t>(text.length()) * 2 + 4, '\0');
    status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                        text.getBuffer(), text.length(), &status);
    // On any conversion failure the original UTF-8 is returned rather than partial output.
    if (U_FAILURE(status)) return std::string(utf8);
    // Trims the buffer to the bytes actually written.
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string HelpFileStem(std::string_view projectName) {
    if (IsAscii(projectName)) return std::string(projectName);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(projectName.data(), static_cast<int32_t>(projectName.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> toAscii(
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    // If the transliterator cannot be created, the text stays as it was, and each non-ASCII
    // character becomes "_" below.
    if (U_SUCCESS(status) && toAscii) toAscii->transliterate(text);
    std::string spelt;
    text.toUTF8String(spelt);
    std::string out;
    out.reserve(spelt.size());
    std::size_t i = 0;
    while (i < spelt.size()) {
        const unsigned char c = static_cast<unsigned char>(spelt[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Only the lead byte of a leftover sequence adds "_". Continuation bytes (10xxxxxx) are
        // skipped, so "é" (C3 A9) yields one "_".
        out += '_';  // one "_" for one character
        ++i;
        while (i < spelt.size() && (static_cast<unsigned char>(spelt[i]) & 0xC0) == 0x80) ++i;
    }
    return out;
}

}  // namespace vellumark
