#include "site/Diagrams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "core/Text.h"

#ifdef VELLUMARK_HAVE_GRAPHVIZ
#include <graphviz/gvc.h>

#include <mutex>
#endif

namespace vellumark::site {

namespace {

// Text inside a Graphviz HTML-like label: the five XML escapes; other characters as they are,
// control characters (which the label parser refuses) as blanks.
std::string LabelText(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (unsigned char c : text) clean += c < 0x20 ? ' ' : static_cast<char>(c);
    return HtmlEscape(clean);
}

// A quoted Graphviz string: '"' and '\' escaped, so no "\N"-style escape is ever formed.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c < 0x20 ? ' ' : static_cast<char>(c);
    }
    return out + "\"";
}

}  // namespace

std::string DiagramRenderer::DotText(const std::vector<DiagramBox>& boxes,
                                     const std::vector<DiagramEdge>& edges, bool leftToRight) {
    std::string dot = "digraph relationships {\n";
    dot += std::string("graph [rankdir=") + (leftToRight ? "LR" : "TB") +
           " nodesep=0.3 ranksep=0.6 bgcolor=\"#ffffff\" pad=0.1];\n"
           // "plain": no margin round the table, so edges end at its border; 11.5 pt is the
           // body text's size when the diagram is shown at 100 %.
           "node [shape=plain fontname=\"Helvetica\" fontsize=11.5];\n"
           "edge [color=\"#5b6475\" arrowsize=0.7];\n";
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const DiagramBox& b = boxes[i];
        dot += "t" + std::to_string(i) + " [";
        if (!b.Href.empty()) dot += "URL=" + Quoted(b.Href) + " target=\"_top\" ";
        dot += "tooltip=" + Quoted(b.Title) + " label=<";
        dot += "<TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"3\" COLOR=\"";
        dot += b.Focus ? "#3451a3\">" : "#8a93a5\">";
        dot += std::string("<TR><TD BGCOLOR=\"") + (b.Focus ? "#c9d6f5" : "#e6e9ef") + "\"><B>" +
               LabelText(b.Title) + "</B></TD></TR>";
        for (const DiagramBox::Row& r : b.Rows)
            dot += "<TR><TD ALIGN=\"LEFT\" PORT=\"" + r.Port + "\">" + LabelText(r.Text) +
                   "</TD></TR>";
        dot += "</TABLE>>];\n";
    }
    for (const DiagramEdge& e : edges) {
        // A self-reference is a loop on the box's right side, from row to row, never routed
        // through another box.
        const char* side = e.From == e.To ? ":e" : "";
        dot += "t" + std::to_string(e.From);
        if (!e.FromPort.empty()) dot += ":" + e.FromPort + side;
        dot += " -> t" + std::to_string(e.To);
        if (!e.ToPort.empty()) dot += ":" + e.ToPort + side;
        dot += ";\n";
    }
    return dot + "}\n";
}

namespace {

// The size of a rendered <svg> in points, from its viewBox.
bool SvgSize(const std::string& svg, double& width, double& height) {
    const std::size_t box = svg.find("viewBox=\"");
    if (box == std::string::npos) return false;
    double x = 0, y = 0;
    return std::sscanf(svg.c_str() + box + 9, "%lf %lf %lf %lf", &x, &y, &width, &height) == 4;
}

}  // namespace

std::string DiagramRenderer::RenderPacked(const std::vector<DiagramBox>& boxes,
                                          const std::vector<DiagramEdge>& edges, bool leftToRight) {
    // Connected groups (union-find over the lines).
    std::vector<std::size_t> parent(boxes.size());
    for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
    std::function<std::size_t(std::size_t)> top = [&](std::size_t i) {
        return parent[i] == i ? i : parent[i] = top(parent[i]);
    };
    for (const DiagramEdge& e : edges) parent[top(e.From)] = top(e.To);
    std::map<std::size_t, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < boxes.size(); ++i) groups[top(i)].push_back(i);
    if (groups.size() <= 1) return Render(boxes, edges, leftToRight);

    struct Part {
        std::string Svg;
        double Width = 0, Height = 0;
        bool Alone = false;
    };
    std::vector<Part> parts;
    double area = 0, widest = 0;
    for (const auto& [root, members] : groups) {
        std::map<std::size_t, std::size_t> local;
        std::vector<DiagramBox> b;
        for (std::size_t m : members) {
            local[m] = b.size();
            b.push_back(boxes[m]);
        }
        std::vector<DiagramEdge> e;
        for (const DiagramEdge& edge : edges)
            if (local.count(edge.From))
                e.push_back({local[edge.From], local[edge.To], edge.FromPort, edge.ToPort});
        Part part;
        part.Svg = Render(b, e, leftToRight);
        if (part.Svg.empty() || !SvgSize(part.Svg, part.Width, part.Height)) return "";
        part.Alone = members.size() == 1;
        area += part.Width * part.Height;
        widest = std::max(widest, part.Width);
        parts.push_back(std::move(part));
    }
    // Groups first, the largest first; the lone boxes after them, in name order.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        if (a.Alone != b.Alone) return !a.Alone;
        return !a.Alone && a.Width * a.Height > b.Width * b.Height;
    });
    // Shelves: left to right, a new row when the next part would pass the row width; the
    // lone boxes start a row of their own.
    const double gap = 18;
    const double rowWidth = std::max(widest, std::sqrt(area * 1.6) * 1.1);
    double x = 0, y = 0, rowHeight = 0, width = 0;
    bool aloneStarted = false;
    std::string body;
    for (const Part& part : parts) {
        if (x > 0 && (x + part.Width > rowWidth || (part.Alone && !aloneStarted))) {
            x = 0;
            y += rowHeight + gap * (part.Alone && !aloneStarted ? 2 : 1);
            rowHeight = 0;
        }
        if (part.Alone) aloneStarted = true;
        char place[96];
        std::snprintf(place, sizeof place,
                      "<svg x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" ", x, y,
                      part.Width, part.Height);
        // The part's own outer size attributes give way to the placed ones.
        std::string inner = part.Svg.substr(4);
        for (const char* attribute : {"width=\"", "height=\""}) {
            const std::size_t at = inner.find(attribute);
            const std::size_t end =
                at == std::string::npos ? at : inner.find('"', at + std::strlen(attribute));
            if (end != std::string::npos) inner.erase(at, end + 1 - at);
        }
        body += place + inner + "\n";
        x += part.Width + gap;
        width = std::max(width, x - gap);
        rowHeight = std::max(rowHeight, part.Height);
    }
    const double height = y + rowHeight;
    char head[256];
    std::snprintf(head, sizeof head,
                  "<svg width=\"%.0fpt\" height=\"%.0fpt\" viewBox=\"0 0 %.2f %.2f\" "
                  "xmlns=\"http://www.w3.org/2000/svg\" "
                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n",
                  width, height, width, height);
    return head + body + "</svg>\n";
}

#ifdef VELLUMARK_HAVE_GRAPHVIZ

namespace {

// One Graphviz context for the whole process, never freed. Graphviz's text-layout plug-in keeps
// a pointer to the last font name it measured, which lives in the context's font table: freeing
// a context and making another leaves that pointer dangling, and the next label reads freed
// memory. A context also loads its plug-ins once, so keeping it is cheaper too.
GVC_t* SharedContext() {
    static GVC_t* const gvc = [] {
        agseterr(AGMAX);  // warnings and errors are seen in the result, not on the terminal
        return gvContext();
    }();
    return gvc;
}

// Graphviz keeps global state; one diagram is laid out at a time.
std::mutex& LayoutMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

struct DiagramRenderer::Impl {
    GVC_t* gvc = nullptr;
};

DiagramRenderer::DiagramRenderer() : impl_(std::make_unique<Impl>()) {
    impl_->gvc = SharedContext();
    if (!impl_->gvc) {
        problem_ = "the Graphviz library could not be started";
        return;
    }
    // A one-box graph tells whether the layout and SVG plug-ins are there.
    if (Render({DiagramBox{"probe", "", false, {}}}, {}, true).empty())
        problem_ = "Graphviz's dot layout or SVG output is not installed";
}

DiagramRenderer::~DiagramRenderer() = default;

bool DiagramRenderer::Available() const {
    return impl_->gvc && problem_.empty();
}

std::string DiagramRenderer::Render(const std::vector<DiagramBox>& boxes,
                                    const std::vector<DiagramEdge>& edges, bool leftToRight) {
    if (!impl_->gvc) return "";
    const std::string dot = DotText(boxes, edges, leftToRight);
    std::lock_guard<std::mutex> lock(LayoutMutex());
    Agraph_t* graph = agmemread(dot.c_str());
    if (!graph) return "";
    std::string svg;
    if (gvLayout(impl_->gvc, graph, "dot") == 0) {
        char* data = nullptr;
        unsigned int length = 0;
        if (gvRenderData(impl_->gvc, graph, "svg", &data, &length) == 0 && data)
            svg.assign(data, length);
        if (data) gvFreeRenderData(data);
        gvFreeLayout(impl_->gvc, graph);
    }
    agclose(graph);
    const std::size_t start = svg.find("<svg");
    if (start == std::string::npos) return "";
    // Graphviz's comments (node ids, its version) are of no use on a page.
    std::string out;
    out.reserve(svg.size() - start);
    for (std::size_t at = start; at < svg.size();) {
        const std::size_t comment = svg.find("<!--", at);
        const std::size_t end =
            comment == std::string::npos ? std::string::npos : svg.find("-->", comment);
        if (end == std::string::npos) {
            out.append(svg, at, std::string::npos);
            break;
        }
        out.append(svg, at, comment - at);
        at = end + 3;
        if (at < svg.size() && svg[at] == '\n') ++at;
    }
    return out;
}

#else

struct DiagramRenderer::Impl {};

DiagramRenderer::DiagramRenderer()
    : impl_(std::make_unique<Impl>()),
      problem_("this build of Vellumark has no Graphviz library (libgraphviz-dev)") {}
DiagramRenderer::~DiagramRenderer() = default;
bool DiagramRenderer::Available() const {
    return false;
}
std::string DiagramRenderer::Render(const std::vector<DiagramBox>&, const std::vector<DiagramEdge>&,
                                    bool) {
    return "";
}

#endif

}  // namespace vellumark::site
