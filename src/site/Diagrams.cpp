#include "site/Diagrams.h"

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
           "node [shape=plaintext fontname=\"Helvetica\" fontsize=10];\n"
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
        dot += "t" + std::to_string(e.From);
        if (!e.FromPort.empty()) dot += ":" + e.FromPort;
        dot += " -> t" + std::to_string(e.To);
        if (!e.ToPort.empty()) dot += ":" + e.ToPort;
        dot += ";\n";
    }
    return dot + "}\n";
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
