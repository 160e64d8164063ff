#pragma once
// Relationship diagrams of the modern site, laid out by Graphviz's library (libgvc) inside the
// process: one context for a whole site, one small graph per diagram, the SVG kept in memory.
// Built without Graphviz, or when its layout plug-in cannot be loaded, Available() is false and
// the site is written without diagrams.

#include <memory>
#include <string>
#include <vector>

namespace vellumark::site {

// A box of a diagram: a table, its title and the key columns shown in it.
struct DiagramBox {
    std::string Title;   // shown, plain text
    std::string Href;    // relative to the page the diagram goes on; "" for none
    bool Focus = false;  // the page's own table
    struct Row {
        std::string Port;  // a name made of letters and digits
        std::string Text;  // plain text
    };
    std::vector<Row> Rows;
};

// A foreign key line: from a box (and row) to the referenced box (and row).
struct DiagramEdge {
    std::size_t From = 0, To = 0;
    std::string FromPort, ToPort;  // "" for the box as a whole
};

class DiagramRenderer {
  public:
    DiagramRenderer();
    ~DiagramRenderer();
    DiagramRenderer(const DiagramRenderer&) = delete;
    DiagramRenderer& operator=(const DiagramRenderer&) = delete;

    bool Available() const;
    // Why there are no diagrams ("" while Available()).
    const std::string& Problem() const { return problem_; }

    // The diagram as an <svg> element for inline use (no XML prologue); "" when it cannot be
    // laid out.
    std::string Render(const std::vector<DiagramBox>& boxes, const std::vector<DiagramEdge>& edges,
                       bool leftToRight);

    // The boxes laid out one connected group at a time and the groups packed into rows of a
    // width that keeps the whole near a 16:10 page (groups of several boxes first, boxes with
    // no line to another after them), as one <svg>; "" when it cannot be laid out.
    std::string RenderPacked(const std::vector<DiagramBox>& boxes,
                             const std::vector<DiagramEdge>& edges, bool leftToRight);

    // The graph text given to Graphviz (exposed for tests of the quoting).
    static std::string DotText(const std::vector<DiagramBox>& boxes,
                               const std::vector<DiagramEdge>& edges, bool leftToRight);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string problem_;
};

}  // namespace vellumark::site
