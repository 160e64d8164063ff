#pragma once
// How a server of the catalogue is set for encryption, as SQL Server's "Force Encryption" and
// certificate settings give it. Kept apart from the TLS channel so that reading a catalogue
// needs no TLS library.

#include <optional>
#include <string_view>

namespace vellumark::standin {

enum class EncryptionSetting {
    NotSupported,  // no certificate: PRELOGIN answers NOT_SUP, a client that insists fails
    Off,           // encryption offered: the client chooses (at least the login is encrypted)
    On,            // encryption forced: every session is encrypted, a client without TLS is refused
};

// "not-supported" (or "none"), "off" (or "offered"), "on" (or "required", "force"); any case.
std::optional<EncryptionSetting> ParseEncryptionSetting(std::string_view text);
const char* EncryptionSettingName(EncryptionSetting setting);

}  // namespace vellumark::standin
