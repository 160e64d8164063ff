#pragma once
// The plain-text report of a database: a title line and one name list per documented kind of
// object ("TABLES", "VIEWS", "STORED PROCEDURES", ...), each built while its builder walks the
// database's objects and appended to the file in one piece.

#include <string>
#include <string_view>

namespace vellumark {

// The title of a database's report: "DATABASE " + the name in upper case, CR LF, an empty line.
std::string GetTextReportTitle(std::string_view DatabaseName);

// Upper case of a UTF-8 text: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters.
std::string ToUpperText(std::string_view text);

// One section of the report, for one database.
class TextReportSection {
  public:
    // Starts with the heading and two line ends.
    explicit TextReportSection(std::string_view heading);
    // One line per object, as the builder lists them.
    void AddObject(std::string_view name);
    // The none-found line ("No tables were found."), when the walk found nothing.
    void AddNoneFound(std::string_view line);
    // The collected text followed by one more CR LF: what AppendFile writes.
    std::string Text() const;
    int Count() const { return count_; }

  private:
    std::string text_;
    int count_ = 0;
};

}  // namespace vellumark
