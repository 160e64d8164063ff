#pragma once
// The key=value;key=value syntax of connection strings: splitting one into its attributes and
// writing a value so that it reads back unchanged.
//
// Reading is lenient, because the texts come from users as well as from the program:
//   - a value in braces runs to the "}" that ends it; "}}" inside stands for one "}", and a "}"
//     that is not followed by ";" (or the end) is taken as part of the value;
//   - a value in double or single quotes runs to the matching quote; a doubled quote stands for
//     one;
//   - any other value runs to the next ";" and loses its surrounding blanks;
//   - a piece without "=" after an unquoted value belongs to that value (a password with a ";"
//     typed without braces stays whole).

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

struct ConnectionStringAttribute {
    std::string key;    // as written, without surrounding blanks
    std::string value;  // braces and quotes removed, escapes resolved
    // Where the value stands in the text, braces or quotes included: [valueBegin, valueEnd).
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

std::vector<ConnectionStringAttribute> ParseConnectionString(std::string_view text);

// True for the keys that carry a password: Pwd and Password in any letter case, also as the last
// word of a longer key (a driver message quoting "... PWD=x").
bool IsPasswordKey(std::string_view key);

// The value of the first attribute whose key matches one of `keys` (letter case ignored);
// `found` says whether there was one.
std::string FindConnectionStringValue(const std::vector<ConnectionStringAttribute>& attributes,
                                      std::initializer_list<std::string_view> keys,
                                      bool* found = nullptr);

// The value as it is written after "key=": unchanged when it reads back as it is, otherwise in
// braces with every "}" doubled (a ";", a leading brace or quote, blanks at either end).
std::string QuoteConnectionValue(std::string_view value);

// The value in braces with every "}" doubled, whatever it holds.
std::string BraceConnectionValue(std::string_view value);

}  // namespace vellumark
