/*
 * Converts encryption settings between the enum and text: parsing accepts several spellings of
 * each setting, and naming gives back the first spelling listed in the header.
 */
#include "EncryptionSetting.h"

#include <string>

#include "Bytes.h"

namespace vellumark::standin {

std::optional<EncryptionSetting> ParseEncryptionSetting(std::string_view text) {
    std::string t = Lower(text);
    if (t == "not-supported" || t == "not_sup" || t == "none")
        return EncryptionSetting::NotSupported;
    if (t == "off" || t == "offered") return EncryptionSetting::Off;
    if (t == "on" || t == "required" || t == "force") return EncryptionSetting::On;
    return std::nullopt;
}

const char* EncryptionSettingName(EncryptionSetting setting) {
    switch (setting) {
        case EncryptionSetting::NotSupported:
            return "not-supported";
        case EncryptionSetting::Off:
            return "off";
        case EncryptionSetting::On:
            return "on";
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return "?";
}

}  // namespace vellumark::standin
