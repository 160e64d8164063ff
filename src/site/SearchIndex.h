#pragma once
// The modern site's search index, shipped as script files (a browser refuses fetch() on pages
// opened from disk, but runs a script file beside them). The names, columns and descriptions
// are split into shards by the first letters of each word of a name or description, so a query
// loads only the shards of its first word: search-index.js says which shard file holds which
// word start, search/<n>.js are the shards (each with the pages its entries are on). A word
// start whose entries pass the shard size is split by its next letter. search-source.js, loaded
// only when a search asks for it, holds the source text of views, procedures, functions and
// triggers.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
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

    // The files of the index: search-index.js, then search/0.js, search/1.js ...; `shardBytes`
    // is the size a shard file is filled to (a single word start may pass it).
    std::vector<std::pair<std::string, std::string>> IndexFiles(
        std::size_t shardBytes = 256 * 1024) const;
    std::string SourceScript() const;

    // The word starts an entry is filed under: each word of its name (split at anything but a
    // letter or digit and where a lower-case letter meets an upper-case one) and of its
    // description (words of three letters or more), folded to lower case.
    static std::vector<std::string> WordsOf(std::string_view name, std::string_view description);

    // A JavaScript string literal of `text` that is safe anywhere inside a script.
    static std::string JsString(std::string_view text);

  private:
    struct Page {
        std::string Url, Title, Context;
    };
    struct Item {
        SearchKind Kind;
        std::string Name, Anchor, Description;
        int Page;
    };
    std::vector<Page> pages_;
    std::vector<Item> items_;
    std::string sources_;
    std::size_t sourceCount_ = 0;
};

}  // namespace vellumark::site
