/*
 * Implements ItemReader as a cursor pos_ over a string_view of text it does not own, so the text
 * must outlive the reader. Each read checks pos_ against text_.size() before looking at a byte.
 * Readers of a single item skip leading blanks, take the content, then call SkipToItemEnd, so the
 * next call starts after the closing comma or line end. ReadLine works on whole lines instead of
 * items, and LineNumber counts from the start of the text on every call.
 */
#include "util/items.h"

#include <algorithm>

namespace texlista::util {
namespace {

constexpr bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

int ItemReader::LineNumber() const {
  const auto before = text_.substr(0, pos_);
  // Counts LF bytes before pos_, so the cost grows with the position; CR LF and LF endings count
  // alike.
  return 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
}

void ItemReader::SkipBlanks() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
}

void ItemReader::ConsumeLineEnd() {
  // CR then LF, each at most once, so CR LF ends a single line; an LF followed by a CR ends two.
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
}

void ItemReader::SkipToItemEnd() {
  while (pos_ < text_.size() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return;
  // A comma is consumed on its own, so in "a,\r\n" the line end that follows is read as an empty
  // item.
  if (text_[pos_] == ',') {
    ++pos_;
  } else {
    ConsumeLineEnd();
  }
}

std::string ItemReader::ReadText() {
  SkipBlanks();
  std::string item;
  if (pos_ < text_.size() && text_[pos_] == '"') {
    const std::size_t start = ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"' && !IsLineEnd(text_[pos_])) ++pos_;
    item.assign(text_.substr(start, pos_ - start));
    // The closing quote is consumed only when present; without one the text stops at the line end,
    // which SkipToItemEnd then consumes.
    if (pos_ < text_.size() && text_[pos_] == '"') ++pos_;
  } else {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
    std::string_view plain = text_.substr(start, pos_ - start);
    item.reserve(plain.size());
    for (char c : plain) {
      // Tabs are dropped only from plain text; a quoted text keeps them.
      if (c != '\t') item += c;
    }
  }
  SkipToItemEnd();
  return item;
}

void ItemReader::SkipItem() {
  SkipBlanks();
  if (pos_ < text_.size() && text_[pos_] == '"') {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"' && !IsLineEnd(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '"') ++pos_;
  }
  SkipToItemEnd();
}

Result<int16_t> ItemReader::ReadNumber() {
  SkipBlanks();
  bool negative = false;
  if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) {
    negative = text_[pos_] == '-';
    ++pos_;
  }
  int32_t value = 0;
  bool digits = false;
  bool fits = true;
  while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
    digits = true;
    value = value * 10 + (text_[pos_] - '0');
    // Capping at 32768 keeps value within int32 for any number of digits and still lets "-32768"
    // fit after negation.
    if (value > 32768) {
      value = 32768;
      fits = false;
    }
    ++pos_;
  }
  if (negative) value = -value;
  // Only a positive value can reach this check, since a negative one is never below -32768.
  if (value > 32767) {
    value = 32767;
    fits = false;
  }
  // What follows the digits up to the item's end must be blanks for the item to be a number.
  SkipBlanks();
  const bool clean = pos_ >= text_.size() || text_[pos_] == ',' || IsLineEnd(text_[pos_]);
  SkipToItemEnd();
  // A malformed item is reported as not a number before any width failure, so "12 34" gives "not a
  // number".
  if (!digits || !clean) return Status::Failure("not a number");
  if (!fits) return Status::Failure("not a 16-bit number");
  return static_cast<int16_t>(value);
}

std::string_view ItemReader::ReadLine() {
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !IsLineEnd(text_[pos_])) ++pos_;
  std::string_view line = text_.substr(start, pos_ - start);
  ConsumeLineEnd();
  return line;
}

}  // namespace texlista::util
