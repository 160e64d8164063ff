/*
 * Copies text byte by byte, replacing C0 controls, DEL and UTF-8-encoded C1 controls with visible
 * escapes while leaving all other bytes unchanged.
 */
#include "cli/TerminalText.h"

#include <cstdio>

namespace vellumark {

std::string TerminalSafe(const std::string& text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if (c < 0x20 || c == 0x7f) {
            if (keepLineBreaks && (c == '\n' || c == '\t')) {
                out += static_cast<char>(c);
            } else if (!(keepLineBreaks && c == '\r')) {
                // E.g. ESC (0x1b) becomes the four characters "\x1b", which fit in the 8-byte
                // buffer.
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            }
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080 to U+009F in UTF-8: the C1 controls (CSI, OSC ...) some terminals obey.
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          static_cast<unsigned char>(text[i + 1]));
            out += escaped;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace vellumark
