#pragma once
// Where an overlay (descriptions kept in Git) gave a description the server has not, or one
// that differs from the server's: the new outputs show and mark these.

#include <string>
#include <vector>

namespace vellumark::model {

struct DescriptionMark {
    enum class Kind { FromOverlay, Differs };
    Kind MarkKind = Kind::FromOverlay;
    std::string Database, Schema, Object;
    std::string PartKind;  // "", "column" or "parameter"
    std::string Part;
    std::string ServerText, OverlayText;
};

using DescriptionMarks = std::vector<DescriptionMark>;

}  // namespace vellumark::model
