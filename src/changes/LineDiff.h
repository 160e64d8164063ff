#pragma once
// Line differences between two texts: the shortest edit script (Myers' algorithm, in linear
// space) and its unified-diff rendering.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::changes {

// A text cut into lines at CR LF, LF or CR; the line ends are not kept. A final line end does
// not start another line ("a\n" is one line, "" none).
std::vector<std::string_view> SplitLines(std::string_view text);

struct DiffOp {
    enum class Kind { Equal, Delete, Insert };
    Kind Op = Kind::Equal;
    std::size_t Before = 0;  // line index in the old text (Equal, Delete)
    std::size_t After = 0;   // line index in the new text (Equal, Insert)
};

// A shortest edit script turning `before` into `after`, in order; within a changed run the
// deletions come before the insertions.
std::vector<DiffOp> DiffLines(const std::vector<std::string_view>& before,
                              const std::vector<std::string_view>& after);

// The unified diff ("--- fromLabel", "+++ toLabel", "@@ -l,n +l,n @@" hunks with `context`
// lines around each change), lines ending in "\n"; "" when the texts have the same lines.
std::string UnifiedDiff(std::string_view before, std::string_view after,
                        const std::string& fromLabel, const std::string& toLabel,
                        std::size_t context = 3);

}  // namespace vellumark::changes
