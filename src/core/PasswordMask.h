#pragma once
// Keeping passwords out of everything the program shows or logs: connection strings and the
// texts of errors show "******" where a password stood.

#include <string>
#include <string_view>

namespace vellumark {

inline constexpr const char* kPasswordMask = "******";

// The connection string with the value of every Pwd or Password key (any letter case, in braces,
// in quotes or plain) replaced by "******": the value as this program reads it, and as a driver
// given the string as typed reads it (FreeTDS, the ODBC rules), where the two differ. Everything
// else stays as it was written.
std::string MaskPasswords(std::string_view connectionString);

// `text` with every occurrence of `secret` replaced by "******", then MaskPasswords applied.
// Secrets shorter than four characters are only masked where they follow a password key, since
// hunting for them would blot out ordinary words.
std::string MaskSecret(std::string_view text, std::string_view secret);

}  // namespace vellumark
