#pragma once
// The stand-in server the server tests talk to: one per test program, serving a small catalogue
// written for these tests (odd passwords, non-ASCII text, a long job step, calls that are slow,
// fail or drop the connection).

#include <string>

namespace vellumark::testing {

inline constexpr const char* kReader = "reader";
inline constexpr const char* kReaderPassword = "Read3r!pass";
// A password with every character that splits or quotes a connection string.
inline constexpr const char* kOddLogin = "odd";
inline constexpr const char* kOddPassword = "p;w d'x}y{z=1";
inline constexpr const char* kUnicodeLogin = "grüße";
inline constexpr const char* kUnicodePassword = "pässwörd€ 日本";

// Texts the catalogue holds, to check they come back unchanged.
inline constexpr const char* kTableDescription = "Kunden – Ærø, Straße, 日本, 𝄞 ✓";
std::string LongJobCommand();  // about 40 000 characters, non-ASCII included
inline constexpr const char* kLongJobId = "7A1C2B3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// The catalogue file (written once into a temporary folder).
const std::string& TestCataloguePath();

// The running stand-in's port; fails the calling test when it cannot be started.
int StandinPort();

// "127.0.0.1," + port.
std::string StandinServer();

}  // namespace vellumark::testing
