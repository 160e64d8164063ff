/*
 * Reads a whole catalogue file into memory and returns the names Bench1, Bench2, … that appear in
 * it in double quotes, stopping at the first number that is absent.
 */
#pragma once
// The databases of a catalogue made by vellumark-catgen, which names them Bench1, Bench2, ...

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string> GeneratedDatabaseNames(const std::string& catalog) {
    std::vector<std::string> names;
    FILE* f = std::fopen(catalog.c_str(), "r");
    if (!f) return names;
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    for (int i = 1;; ++i) {
        const std::string name = "Bench" + std::to_string(i);
        // If Bench3 is absent, Bench4 and later are never looked for.
        if (text.find("\"" + name + "\"") == std::string::npos) break;
        names.push_back(name);
    }
    return names;
}
