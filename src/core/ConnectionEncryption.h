#pragma once
// How a saved connection asks for encryption. Kept beside the described connection tables
// (x_ConnectionSettings) and mapped onto the ODBC driver's own keys when a connection opens.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

enum class EncryptionMode {
    Off,      // never encrypt (a server that forces encryption refuses the connection)
    Request,  // encrypt whenever the server offers it (the default)
    Require,  // encrypt the whole session, or do not connect
    Strict,   // TLS before any TDS packet (TDS 8.0), for drivers that speak it
};

struct ConnectionEncryption {
    EncryptionMode mode = EncryptionMode::Request;
    // Accept the server's certificate without checking who signed it or whom it names.
    bool trustServerCertificate = false;

    bool operator==(const ConnectionEncryption&) const = default;
};

// "off", "request", "require", "strict", in any letter case; nothing for any other text.
std::optional<EncryptionMode> ParseEncryptionMode(std::string_view text);
const char* EncryptionModeName(EncryptionMode mode);
// "encrypt request" or "encrypt require, trust server certificate": the connection list's words.
std::string DescribeEncryption(const ConnectionEncryption& encryption);

}  // namespace vellumark
