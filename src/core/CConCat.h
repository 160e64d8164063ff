#pragma once
// A text accumulator: collects a long text from many small pieces, writing each piece into
// spare room and growing the buffer in fixed steps, so a piece costs in proportion to its length.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellumark {

class CConCat {
  public:
    CConCat() = default;

    // Appends a piece.
    void Cat(std::string_view sNewPart);
    CConCat& operator<<(std::string_view piece) {
        Cat(piece);
        return *this;
    }

    // The collected text.
    std::string Text() const { return buffer_.substr(0, static_cast<std::size_t>(length_)); }
    std::string_view View() const { return std::string_view(buffer_).substr(0, length_); }
    // Replaces the collected text; the buffer becomes exactly that text.
    void SetText(std::string_view new_sText);

    std::int32_t Length() const { return length_; }
    std::int32_t Increment() const { return increment_; }
    // A value not greater than 0 is ignored.
    void SetIncrement(std::int32_t new_nIncrement) {
        if (new_nIncrement > 0) increment_ = new_nIncrement;
    }

    // The size of the buffer, spare room included.
    std::size_t BufferSize() const { return buffer_.size(); }

  private:
    std::string buffer_;
    std::int32_t length_ = 0;
    std::int32_t increment_ = 50000;
};

// A failure inside CConCat, passed up to the caller with ", CConCat.<member>" in its source.
class CConCatError : public std::runtime_error {
  public:
    CConCatError(int number, const std::string& description, std::string source)
        : std::runtime_error(description), number_(number), source_(std::move(source)) {}
    int Number() const { return number_; }
    const std::string& Source() const { return source_; }

  private:
    int number_;
    std::string source_;
};

}  // namespace vellumark
