#pragma once
// SQL Server's default collation, Latin1_General_CI_AS, for names: letter case (and width)
// ignored in every script, accents kept. Matching folds case; ordering uses ICU's root collation
// at secondary strength, which sorts accented letters among their base letters as Windows does
// (apple, Ärzte, banana, Émile, Zebra).

#include <string>
#include <string_view>

namespace vellumark::standin {

// The text with every letter case-folded (one character for one), for matching and look-ups.
std::string FoldCase(std::string_view utf8);

// A key whose byte order is the collation's order, and that is equal for names the collation
// finds equal.
std::string SortKey(std::string_view utf8);

}  // namespace vellumark::standin
