// Reads the item stream of the suite's data files (the form definition and the language
// catalogue): comma-separated texts and numbers, several to a line.
//
//   - An item ends at a comma or at the end of its line; a comma right before a line end makes an
//     empty item, and an empty line is one empty item.
//   - Blanks before an item are skipped; after a number or a quoted text, everything up to the
//     closing comma or line end is skipped as well.
//   - A quoted text runs from one double quote to the next, commas and blanks included (a missing
//     closing quote ends it at the line end). A plain text runs to the next comma or line end,
//     keeping inner and trailing blanks; tab characters are dropped from it.
//   - A number is an optionally signed decimal integer; it also ends at a blank.
//   - Lines end in CR LF, LF or CR.
//
// The reader works on a text held in memory and never reads outside it, whatever the bytes.
#ifndef TEXLISTA_UTIL_ITEMS_H_
#define TEXLISTA_UTIL_ITEMS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/status.h"

namespace texlista::util {

class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  std::size_t Position() const { return pos_; }
  // Moves back (or on) to a position given by Position().
  void Seek(std::size_t position) { pos_ = position < text_.size() ? position : text_.size(); }
  // The number of the line the next item starts on, counted from 1 (for messages).
  int LineNumber() const;

  std::string ReadText();
  // Skips one item without building it.
  void SkipItem();
  // Reads a number item; fails when the item is not a whole number or does not fit in 16 bits.
  // The item is consumed either way, so a caller may go on with the next one.
  Result<int16_t> ReadNumber();

  // Reads the rest of the current line without its line end.
  std::string_view ReadLine();

 private:
  void SkipBlanks();
  // Consumes the comma or line end that closes an item, after skipping what stands before it.
  void SkipToItemEnd();
  void ConsumeLineEnd();

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_ITEMS_H_
