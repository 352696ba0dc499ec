// The free-text part of the field editor: typing, moving, deleting, the clipboard, and clicks
// inside the field's lines.
#include <algorithm>
#include <string_view>

#include "input/field_edit_session.h"
#include "util/text.h"

namespace texlista::input::field_edit {
namespace {

constexpr std::string_view kWordSeparators = " ,.;:";

bool IsSeparator(char c) { return kWordSeparators.find(c) != std::string_view::npos; }

}  // namespace

Outcome FieldEditSession::TextKey(KeyCode key) {
  static constexpr KeyAction kTextKeys[] = {
      {kLeft, &FieldEditSession::Left},           {kRight, &FieldEditSession::Right},
      {kBackspace, &FieldEditSession::Backspace}, {kDel, &FieldEditSession::Delete},
      {kHome, &FieldEditSession::Home},           {kEnd, &FieldEditSession::End},
      {kCtrlHome, &FieldEditSession::Clear},      {kCtrlY, &FieldEditSession::Clear},
      {kUp, &FieldEditSession::LineUp},           {kShiftTab, &FieldEditSession::LineUp},
      {kDown, &FieldEditSession::LineDown},       {kCtrlLeft, &FieldEditSession::WordLeft},
      {kCtrlRight, &FieldEditSession::WordRight}, {kCtrlC, &FieldEditSession::CopyValue},
      {kCtrlV, &FieldEditSession::Paste},
  };
  if (IsTypedCharacter(key)) return Type(static_cast<char>(key));
  const auto* entry = std::ranges::find(kTextKeys, key, &KeyAction::Key);
  if (entry == std::end(kTextKeys)) return Outcome::kEnds;
  return (this->*entry->Act)();
}

std::optional<KeyCode> FieldEditSession::TextClick(const Input& input) {
  // The area is every line drawn, so a click on the last, partly filled line still counts.
  const int lines = std::max(1, (length_ + line_width_ - 1) / line_width_);
  const int line = input.Row - top_;
  const int offset = input.Column - left_;
  if (line < 0 || line >= lines || offset < 0 || offset >= line_width_) return input.Key;
  cursor_ = std::min(line * line_width_ + offset + 1, end_);
  return std::nullopt;
}

Outcome FieldEditSession::Type(char c) {
  if (cursor_ == end_) return Outcome::kGoOn;
  if (insert_) {
    if (value_.back() != ' ') return Outcome::kGoOn;
    value_.insert(static_cast<std::size_t>(cursor_ - 1), 1, c);
    value_.pop_back();
  } else {
    value_[static_cast<std::size_t>(cursor_ - 1)] = c;
  }
  ++cursor_;
  return Outcome::kGoOn;
}

Outcome FieldEditSession::Left() {
  cursor_ = std::max(cursor_ - 1, 1);
  return Outcome::kGoOn;
}

Outcome FieldEditSession::Right() {
  cursor_ = std::min(cursor_ + 1, end_);
  return Outcome::kGoOn;
}

void FieldEditSession::RemoveAt(int position) {
  value_.erase(static_cast<std::size_t>(position - 1), 1);
  value_.push_back(' ');
}

Outcome FieldEditSession::Backspace() {
  if (cursor_ > 1) RemoveAt(--cursor_);
  return Outcome::kGoOn;
}

Outcome FieldEditSession::Delete() {
  if (cursor_ < end_) RemoveAt(cursor_);
  return Outcome::kGoOn;
}

Outcome FieldEditSession::Home() {
  cursor_ = 1;
  return Outcome::kGoOn;
}

Outcome FieldEditSession::End() {
  // npos + 1 is 0: an all-blank value puts the cursor at 1.
  cursor_ = static_cast<int>(value_.find_last_not_of(' ') + 1) + 1;
  return Outcome::kGoOn;
}

Outcome FieldEditSession::Clear() {
  value_.assign(static_cast<std::size_t>(length_), ' ');
  cursor_ = 1;
  return Outcome::kGoOn;
}

Outcome FieldEditSession::LineUp() {
  if (cursor_ <= line_width_) return Outcome::kEnds;
  cursor_ -= line_width_;
  return Outcome::kGoOn;
}

Outcome FieldEditSession::LineDown() {
  if (cursor_ > end_ - line_width_) return Outcome::kEnds;
  cursor_ += line_width_;
  return Outcome::kGoOn;
}

// Separators just before the cursor are passed over first, so that from the start of a word the
// cursor goes to the start of the word before it.
Outcome FieldEditSession::WordLeft() {
  if (cursor_ <= 1) return Outcome::kEnds;
  int i = cursor_ - 1;  // the character before the cursor
  while (i >= 1 && IsSeparator(value_[static_cast<std::size_t>(i - 1)])) --i;
  while (i >= 1 && !IsSeparator(value_[static_cast<std::size_t>(i - 1)])) --i;
  cursor_ = i + 1;
  return Outcome::kGoOn;
}

Outcome FieldEditSession::WordRight() {
  if (cursor_ >= end_) return Outcome::kEnds;
  int i = cursor_;
  while (i <= length_ && !IsSeparator(value_[static_cast<std::size_t>(i - 1)])) ++i;
  while (i <= length_ && IsSeparator(value_[static_cast<std::size_t>(i - 1)])) ++i;
  cursor_ = i;
  return Outcome::kGoOn;
}

Outcome FieldEditSession::CopyValue() {
  if (Hidden()) return Outcome::kGoOn;
  console_.SetClipboardText(util::TrimBlanks(value_));
  return Outcome::kGoOn;
}

// Control characters (tabs, line breaks) are dropped rather than let into a one-line value.
Outcome FieldEditSession::Paste() {
  std::string text = console_.ClipboardText();
  std::erase_if(text, [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte <= 31 || byte == 127 || byte == 255;
  });
  text = std::string(util::TrimBlanks(text));
  const std::size_t start = static_cast<std::size_t>(cursor_ - 1);
  const std::size_t room = value_.size() - std::min(start, value_.size());
  value_.replace(start, std::min(room, text.size()), text, 0, std::min(room, text.size()));
  return Outcome::kGoOn;
}

}  // namespace texlista::input::field_edit
