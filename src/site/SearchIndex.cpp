#include "site/SearchIndex.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "core/Text.h"

namespace vellumark::site {

namespace {
// Descriptions are searched by their start; the whole text is on the page.
constexpr std::size_t kDescriptionLimit = 240;

// Cuts UTF-8 text at a character boundary at most `limit` bytes in.
std::string_view Cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return text.substr(0, limit);
}
}  // namespace

std::string SearchIndex::JsString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '<':
                out += "\\u003c";
                break;  // never "</script" or "<!--"
            case '>':
                out += "\\u003e";
                break;
            default:
                if (c < 0x20) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04x", c);
                    out += hex;
                } else if (c == 0xE2 && i + 2 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 end a line in older script engines.
                    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    i += 2;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

int SearchIndex::AddPage(std::string_view url, std::string_view title, std::string_view context) {
    pages_.push_back({std::string(url), std::string(title), std::string(context)});
    return static_cast<int>(pages_.size()) - 1;
}

void SearchIndex::Add(SearchKind kind, std::string_view name, int page, std::string_view anchor,
                      std::string_view description) {
    items_.push_back({kind, std::string(name), std::string(anchor),
                      Trim(Cut(description, kDescriptionLimit)), page});
}

void SearchIndex::AddSource(int page, std::string_view source) {
    if (source.empty()) return;
    if (sourceCount_++ > 0) sources_ += ",\n";
    // The kind of the page's own object: its entry without an anchor, made before its source.
    int kind = static_cast<int>(SearchKind::View);
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (it->Page == page && it->Anchor.empty()) {
            kind = static_cast<int>(it->Kind);
            break;
        }
    const Page& p = pages_.at(static_cast<std::size_t>(page));
    sources_ += "[" + JsString(p.Url) + "," + JsString(p.Title) + "," + JsString(p.Context) + "," +
                std::to_string(kind) + "," + JsString(ToLowerAscii(source)) + "]";
}

std::vector<std::string> SearchIndex::WordsOf(std::string_view name, std::string_view description) {
    std::vector<std::string> words;
    auto split = [&words](std::string_view text, std::size_t shortest) {
        std::string word;
        auto done = [&] {
            if (word.size() >= shortest &&
                std::find(words.begin(), words.end(), word) == words.end())
                words.push_back(word);
            word.clear();
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const bool part = std::isalnum(c) || c >= 0x80;
            if (!part) {
                done();
                continue;
            }
            // "CustomerOrders" is two words; "HTMLPage" and "ID" stay whole.
            if (std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(text[i - 1])))
                done();
            word += static_cast<char>(std::tolower(c));
        }
        done();
    };
    split(name, 1);
    // The name as a whole too ("v_big" is found by "v_b").
    std::string whole;
    for (char c : name) whole += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!whole.empty() && std::find(words.begin(), words.end(), whole) == words.end())
        words.push_back(whole);
    split(description, 3);
    return words;
}

namespace {

// The first `n` characters of UTF-8 text (never part of one).
std::string Prefix(const std::string& word, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t chars = 0; at < word.size() && chars < n; ++chars) {
        ++at;
        while (at < word.size() && (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80) ++at;
    }
    return word.substr(0, at);
}

// A shard file's text: its pages and its entries (page numbers local to the shard).
class ShardText {
  public:
    void Add(std::size_t index, const std::string& item, int page, const std::string& pageText) {
        if (!itemsIn_.insert(index).second) return;  // filed under two of its words
        auto [at, added] = pageAt_.emplace(page, static_cast<int>(pageAt_.size()));
        if (added) {
            if (!pages_.empty()) pages_ += ",\n";
            pages_ += pageText;
        }
        if (!items_.empty()) items_ += ",\n";
        items_ += "[" + item + "," + std::to_string(at->second) + "]";
    }
    std::size_t Size() const { return pages_.size() + items_.size(); }
    std::string Script(std::size_t n) const {
        return "vmkShard(" + std::to_string(n) + ",{pages:[\n" + pages_ + "],\nitems:[\n" + items_ +
               "]});\n";
    }

  private:
    std::map<int, int> pageAt_;
    std::set<std::size_t> itemsIn_;
    std::string pages_, items_;
};

}  // namespace

std::vector<std::pair<std::string, std::string>> SearchIndex::IndexFiles(
    std::size_t shardBytes) const {
    // Every (word, entry) pair, and the text of each entry and page once.
    std::vector<std::string> itemText(items_.size()), pageText(pages_.size());
    std::vector<std::pair<std::string, std::size_t>> filed;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        itemText[i] = std::to_string(static_cast<int>(it.Kind)) + "," + JsString(it.Name) + "," +
                      (it.Anchor.empty() ? "0" : JsString(it.Anchor)) + "," +
                      (it.Description.empty() ? "0" : JsString(it.Description));
        for (std::string& w : WordsOf(it.Name, it.Description)) filed.emplace_back(std::move(w), i);
    }
    for (std::size_t p = 0; p < pages_.size(); ++p)
        pageText[p] = "[" + JsString(pages_[p].Url) + "," + JsString(pages_[p].Title) + "," +
                      JsString(pages_[p].Context) + "]";
    std::sort(filed.begin(), filed.end());
    filed.erase(std::unique(filed.begin(), filed.end()), filed.end());

    // Word starts of two letters; one that holds more than a shard is split by its next
    // letter, and so on (words as short as the start stay with it).
    struct Bucket {
        std::string Key;
        std::size_t From, To;  // a range of `filed`
    };
    auto bytesOf = [&](std::size_t from, std::size_t to) {
        std::size_t n = 0;
        for (std::size_t i = from; i < to; ++i) n += itemText[filed[i].second].size() + 24;
        return n;
    };
    std::vector<Bucket> buckets;
    std::function<void(std::size_t, std::size_t, std::size_t)> file =
        [&](std::size_t from, std::size_t to, std::size_t length) {
            // Sorted words sharing their first `length` characters stand together.
            for (std::size_t i = from; i < to;) {
                const std::string key = Prefix(filed[i].first, length);
                std::size_t j = i;
                while (j < to && Prefix(filed[j].first, length) == key) ++j;
                if (length < 8 && j - i > 1 && bytesOf(i, j) > shardBytes) {
                    // Words no longer than the start stay with it; the rest split further.
                    std::size_t k = i;
                    while (k < j && filed[k].first == key) ++k;
                    if (k > i) buckets.push_back({key, i, k});
                    file(k, j, length + 1);
                } else {
                    buckets.push_back({key, i, j});
                }
                i = j;
            }
        };
    file(0, filed.size(), 2);

    // Buckets in key order packed into shard files of about `shardBytes`.
    std::vector<ShardText> shards(1);
    std::string keys;
    for (const Bucket& b : buckets) {
        if (shards.back().Size() > 0 && shards.back().Size() + bytesOf(b.From, b.To) > shardBytes)
            shards.emplace_back();
        for (std::size_t i = b.From; i < b.To; ++i) {
            const std::size_t item = filed[i].second;
            shards.back().Add(item, itemText[item], items_[item].Page,
                              pageText[static_cast<std::size_t>(items_[item].Page)]);
        }
        if (!keys.empty()) keys += ",";
        keys += JsString(b.Key) + ":" + std::to_string(shards.size() - 1);
    }
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(
        "search-index.js",
        "window.vmkSearch={kinds:[\"Tables\",\"Views\",\"Stored procedures\",\"Functions\","
        "\"Triggers\",\"Columns\",\"Parameters\",\"Indexes\",\"Full-text catalogs\",\"Jobs\","
        "\"Packages\",\"Schemas\",\"Databases\"],\nentries:" +
            std::to_string(items_.size()) + ",\nshards:{" + keys + "}};\n");
    for (std::size_t n = 0; n < shards.size(); ++n)
        files.emplace_back("search/" + std::to_string(n) + ".js", shards[n].Script(n));
    return files;
}

std::string SearchIndex::SourceScript() const {
    return "window.vmkSource=[\n" + sources_ + "];\n";
}

}  // namespace vellumark::site
