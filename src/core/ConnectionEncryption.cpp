/*
 * Converts encryption modes to and from their lowercase names, and builds the short description
 * shown for a saved connection.
 */
#include "core/ConnectionEncryption.h"

#include "core/Text.h"

namespace vellumark {

std::optional<EncryptionMode> ParseEncryptionMode(std::string_view text) {
    // Blanks around the text and letter case are ignored, so " Require " gives Require.
    const std::string t = ToLowerAscii(Trim(text));
    if (t == "off") return EncryptionMode::Off;
    if (t == "request") return EncryptionMode::Request;
    if (t == "require") return EncryptionMode::Require;
    if (t == "strict") return EncryptionMode::Strict;
    return std::nullopt;
}

const char* EncryptionModeName(EncryptionMode mode) {
    switch (mode) {
        case EncryptionMode::Off:
            return "off";
        case EncryptionMode::Request:
            return "request";
        case EncryptionMode::Require:
            return "require";
        case EncryptionMode::Strict:
            return "strict";
    }
    // Reached only for a value outside the four enumerators.
    return "request";
}

std::string DescribeEncryption(const ConnectionEncryption& encryption) {
    std::string text = std::string("encrypt ") + EncryptionModeName(encryption.mode);
    // With encryption off the trust flag has no effect, so it is left out of the words.
    if (encryption.trustServerCertificate && encryption.mode != EncryptionMode::Off)
        text += ", trust server certificate";
    return text;
}

}  // namespace vellumark
