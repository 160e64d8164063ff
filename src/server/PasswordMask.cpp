/*
 * Copies a connection string with each password attribute's value replaced by kPasswordMask. The
 * text between those values is kept as it was, using the offsets the parser reports.
 */
#include "server/PasswordMask.h"

#include "core/Text.h"
#include "server/ConnectionStringSyntax.h"

namespace vellumark {

std::string MaskPasswords(std::string_view connectionString) {
    std::string out;
    std::size_t copied = 0;
    for (const ConnectionStringAttribute& a : ParseConnectionString(connectionString)) {
        if (!IsPasswordKey(a.key)) continue;
        out.append(connectionString.substr(copied, a.valueBegin - copied));
        out += kPasswordMask;
        copied = a.valueEnd;
    }
    out.append(connectionString.substr(copied));
    return out;
}

std::string MaskSecret(std::string_view text, std::string_view secret) {
    // Secrets shorter than 4 characters are masked only where they appear as attribute values,
    // since replacing them everywhere would blank ordinary text.
    if (secret.size() >= 4) return MaskPasswords(ReplaceAll(text, secret, kPasswordMask));
    return MaskPasswords(text);
}

}  // namespace vellumark
