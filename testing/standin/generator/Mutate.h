#pragma once
// Edits of a generated catalogue, for comparing two parses of "the same server a week later":
// the catalogue of a seed, then N objects changed in ways a DBA makes (columns added, retyped or
// made nullable, descriptions and source edited, indexes made unique or dropped, trigger events,
// tables added, job step commands).

#include <cstdint>
#include <nlohmann/json.hpp>

// Makes `count` edits, chosen by `seed`; the same seed and count give the same edits.
void MutateCatalogue(nlohmann::json& root, long count, std::uint64_t seed);
