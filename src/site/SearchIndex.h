#pragma once
// The modern site's search index, shipped as script files (a browser refuses fetch() on pages
// opened from disk, but runs a script file beside them): search-index.js holds the pages and the
// names, columns and descriptions found on them; search-source.js, loaded only when a search
// asks for it, holds the source text of views, procedures, functions and triggers.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark::site {

// What a search result is, in the order results are grouped.
enum class SearchKind {
    Table,
    View,
    Procedure,
    Function,
    Trigger,
    Column,
    Parameter,
    Index,
    FullTextCatalog,
    Job,
    Package,
    Schema,
    Database,
};

class SearchIndex {
  public:
    // A page of the site (address relative to the root), its title and where it sits.
    int AddPage(std::string_view url, std::string_view title, std::string_view context);
    // An entry found on a page; `anchor` is "" for the page's own object.
    void Add(SearchKind kind, std::string_view name, int page, std::string_view anchor,
             std::string_view description);
    void AddSource(int page, std::string_view source);

    std::string IndexScript() const;
    std::string SourceScript() const;

    // A JavaScript string literal of `text` that is safe anywhere inside a script.
    static std::string JsString(std::string_view text);

  private:
    std::string pages_, items_, sources_;
    int pageCount_ = 0;
    std::size_t itemCount_ = 0, sourceCount_ = 0;
};

}  // namespace vellumark::site
