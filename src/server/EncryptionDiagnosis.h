#pragma once
// Why an encrypted (or unencrypted) connection could not be opened, in one line that says what
// to change. The driver's own messages for these cases ("Unable to connect", "Adaptive Server
// connection failed") do not say, so after a failed open the server's PRELOGIN answer is asked
// for once more and compared with what the connection wanted.

#include <string>

#include "core/ConnectionEncryption.h"

namespace vellumark {

// What a server answers to a client that can encrypt but does not insist (ENCRYPT_OFF).
enum class ServerEncryptionOffer {
    Unknown,       // no answer (not reachable, not TDS)
    NotSupported,  // ENCRYPT_NOT_SUP: the server has no certificate
    Offered,       // ENCRYPT_OFF: at least the login is encrypted, more when the client asks
    Forced,        // ENCRYPT_ON or ENCRYPT_REQ: every session is encrypted
};

// Sends one PRELOGIN to host:port (1433 when `port` is empty) and reads the answer's
// ENCRYPTION option; Unknown when that does not work within `timeoutSeconds`.
ServerEncryptionOffer ProbeServerEncryption(const std::string& host, const std::string& port,
                                            int timeoutSeconds);

// The line for a failed open, or "" when the encryption setting does not explain it.
// `certificateChecked`: the driver was to check the server's certificate.
std::string ExplainEncryptionFailure(const ConnectionEncryption& wanted,
                                     ServerEncryptionOffer offer, bool certificateChecked);

// Refusal made before connecting: strict asked of a driver that cannot do it.
extern const char* const kStrictNeedsDriver;

}  // namespace vellumark
