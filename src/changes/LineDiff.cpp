/*
 * Splits texts into lines, finds a shortest line-by-line edit script with Myers' algorithm, and
 * renders it as a unified diff. DiffLines maps each distinct line to a number so that Myers
 * compares integers only. The recursive Diff strips shared prefixes and suffixes, splits the rest
 * at a middle snake and appends ops to one shared vector in sequence order. DiffLines then moves
 * deletions ahead of insertions inside each run of edits, and UnifiedDiff groups the ops into
 * hunks with context lines.
 */
#include "changes/LineDiff.h"

#include <algorithm>
#include <unordered_map>

namespace vellumark::changes {

// A lone "\n", a lone "\r" and "\r\n" each end one line, and a final terminator adds no empty
// line: "a\r\nb\n" gives {"a","b"}, while "a\n\nb" gives {"a","","b"}. The views point into
// `text`, so `text` must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

namespace {

// Myers' O(ND) difference of two sequences of line numbers, dividing at the middle snake so
// that the memory stays linear in the input.
class Myers {
  public:
    Myers(const std::vector<int>& a, const std::vector<int>& b, std::vector<DiffOp>& out)
        : a_(a), b_(b), out_(out) {}

    // Emits ops for a_[a0,a1) against b_[b0,b1) in order, with indexes into the whole vectors.
    // Callers rely on that order, which is why the shared suffix is only counted here and emitted
    // last.
    void Diff(int a0, int a1, int b0, int b1) {
        while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) Equal(a0++, b0++);
        int suffix = 0;
        while (a1 - suffix > a0 && b1 - suffix > b0 && a_[a1 - 1 - suffix] == b_[b1 - 1 - suffix])
            ++suffix;
        const int ea = a1 - suffix, eb = b1 - suffix;
        if (a0 == ea) {
            for (int y = b0; y < eb; ++y) out_.push_back({DiffOp::Kind::Insert, 0, Index(y)});
        } else if (b0 == eb) {
            for (int x = a0; x < ea; ++x) out_.push_back({DiffOp::Kind::Delete, Index(x), 0});
        } else {
            // Both ends differ, so at least two edits remain and each half has fewer.
            const Snake s = MiddleSnake(a0, ea, b0, eb);
            Diff(a0, s.x0, b0, s.y0);
            for (int x = s.x0, y = s.y0; x < s.x1; ++x, ++y) Equal(x, y);
            Diff(s.x1, ea, s.y1, eb);
        }
        for (int i = 0; i < suffix; ++i) Equal(ea + i, eb + i);
    }

  private:
    struct Snake {
        int x0, y0, x1, y1;
    };

    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
    void Equal(int x, int y) { out_.push_back({DiffOp::Kind::Equal, Index(x), Index(y)}); }

    // Runs a forward search from (a0,b0) and a reverse search from (a1,b1) along diagonals k = x -
    // y. vf_ holds the furthest forward x on each diagonal, and vb_ holds how far the reverse path
    // has come in from the ends. Offset o makes indexes -max-1..max+1 valid. The result is the
    // last snake found, in absolute coordinates, and it may be empty.
    Snake MiddleSnake(int a0, int a1, int b0, int b1) {
        const int n = a1 - a0, m = b1 - b0, delta = n - m;
        const bool odd = (delta & 1) != 0;
        // max is the ceiling of (n+m)/2. For example, n=3 and m=2 give max=3, o=4 and arrays of 9
        // entries.
        const int max = (n + m + 1) / 2, o = max + 1;
        vf_.assign(static_cast<std::size_t>(2 * max + 3), 0);
        vb_.assign(static_cast<std::size_t>(2 * max + 3), 0);
        auto f = [&](int k) -> int& { return vf_[static_cast<std::size_t>(o + k)]; };
        auto r = [&](int k) -> int& { return vb_[static_cast<std::size_t>(o + k)]; };
        for (int d = 0; d <= max; ++d) {
            for (int k = -d; k <= d; k += 2) {
                // Takes the neighbour that reached further: from k+1 the step moves down (an
                // insertion), and from k-1 it moves right (a deletion).
                int x = (k == -d || (k != d && f(k - 1) < f(k + 1))) ? f(k + 1) : f(k - 1) + 1;
                int y = x - k;
                const int sx = x, sy = y;
                while (x < n && y < m && a_[a0 + x] == b_[b0 + y]) ++x, ++y;
                f(k) = x;
                // Reverse coordinates count back from the ends, so forward x equals n minus
                // reverse x, and reverse diagonal kb lines up with forward diagonal delta - k.
                // With an odd delta, the paths can only meet during a forward step; with an even
                // delta, only during a reverse step.
                const int kb = delta - k;
                if (odd && kb >= -(d - 1) && kb <= d - 1 && x + r(kb) >= n)
                    return {a0 + sx, b0 + sy, a0 + x, b0 + y};
            }
            for (int k = -d; k <= d; k += 2) {
                int x = (k == -d || (k != d && r(k - 1) < r(k + 1))) ? r(k + 1) : r(k - 1) + 1;
                int y = x - k;
                const int sx = x, sy = y;
                while (x < n && y < m && a_[a1 - 1 - x] == b_[b1 - 1 - y]) ++x, ++y;
                r(k) = x;
                const int kf = delta - k;
                if (!odd && kf >= -d && kf <= d && x + f(kf) >= n)
                    return {a1 - x, b1 - y, a1 - sx, b1 - sy};
            }
        }
        return {a0, b0, a0, b0};  // not reached: the paths always meet by d = max
    }

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    std::vector<DiffOp>& out_;
    std::vector<int> vf_, vb_;
};

}  // namespace

// One number table serves both sides, so a line in `after` that equals one in `before` gets the
// same number. emplace leaves an existing line's number unchanged.
std::vector<DiffOp> DiffLines(const std::vector<std::string_view>& before,
                              const std::vector<std::string_view>& after) {
    // Lines become numbers: equal lines, equal numbers.
    std::unordered_map<std::string_view, int> numbers;
    auto number = [&](const std::vector<std::string_view>& lines) {
        std::vector<int> out;
        out.reserve(lines.size());
        for (std::string_view line : lines)
            out.push_back(numbers.emplace(line, static_cast<int>(numbers.size())).first->second);
        return out;
    };
    const std::vector<int> a = number(before), b = number(after);
    std::vector<DiffOp> ops;
    ops.reserve(a.size() + b.size());
    Myers(a, b, ops).Diff(0, static_cast<int>(a.size()), 0, static_cast<int>(b.size()));
    // Within each run of edits, deletions first.
    for (auto it = ops.begin(); it != ops.end();) {
        if (it->Op == DiffOp::Kind::Equal) {
            ++it;
            continue;
        }
        auto end = std::find_if(it, ops.end(),
                                [](const DiffOp& op) { return op.Op == DiffOp::Kind::Equal; });
        std::stable_partition(it, end,
                              [](const DiffOp& op) { return op.Op == DiffOp::Kind::Delete; });
        it = end;
    }
    return ops;
}

// Returns "" when both texts split into the same lines, including texts that differ only in their
// line endings.
std::string UnifiedDiff(std::string_view before, std::string_view after,
                        const std::string& fromLabel, const std::string& toLabel,
                        std::size_t context) {
    const std::vector<std::string_view> a = SplitLines(before), b = SplitLines(after);
    const std::vector<DiffOp> ops = DiffLines(a, b);
    std::vector<std::size_t> changes;
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (ops[i].Op != DiffOp::Kind::Equal) changes.push_back(i);
    if (changes.empty()) return "";

    // Lines of each side before each op.
    std::vector<std::size_t> aBefore(ops.size() + 1, 0), bBefore(ops.size() + 1, 0);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        aBefore[i + 1] = aBefore[i] + (ops[i].Op != DiffOp::Kind::Insert ? 1 : 0);
        bBefore[i + 1] = bBefore[i] + (ops[i].Op != DiffOp::Kind::Delete ? 1 : 0);
    }
    // For example, a hunk side after 4 lines holding 0 lines gives "4,0", holding 1 line gives
    // "5", and holding 3 lines gives "5,3".
    auto range = [](std::size_t before, std::size_t count) {
        // A side with no lines in the hunk names the line before it.
        std::string text = std::to_string(count == 0 ? before : before + 1);
        if (count != 1) text += "," + std::to_string(count);
        return text;
    };

    std::string out = "--- " + fromLabel + "\n+++ " + toLabel + "\n";
    for (std::size_t c = 0; c < changes.size();) {
        const std::size_t start = changes[c] > context ? changes[c] - context : 0;
        std::size_t last = changes[c];
        // Change ops are merged when their shared context would touch. With context 3, changes at
        // op 10 and op 17 leave a gap of 6 and share one hunk, but op 18 leaves a gap of 7 and
        // starts a new hunk.
        while (c + 1 < changes.size() && changes[c + 1] - last - 1 <= 2 * context)
            last = changes[++c];
        ++c;
        const std::size_t end = std::min(ops.size(), last + 1 + context);
        out += "@@ -" + range(aBefore[start], aBefore[end] - aBefore[start]) + " +" +
               range(bBefore[start], bBefore[end] - bBefore[start]) + " @@\n";
        for (std::size_t i = start; i < end; ++i) {
            const DiffOp& op = ops[i];
            if (op.Op == DiffOp::Kind::Equal)
                out.append(" ").append(a[op.Before]).append("\n");
            else if (op.Op == DiffOp::Kind::Delete)
                out.append("-").append(a[op.Before]).append("\n");
            else
                out.append("+").append(b[op.After]).append("\n");
        }
    }
    return out;
}

}  // namespace vellumark::changes
