#include "input/field_editor.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "input/option_list.h"
#include "util/text.h"

namespace texlista::input {
namespace {

constexpr std::string_view kWordSeparators = " ,.;:";
constexpr int kInsertCursorSize = 50;
constexpr int kOverwriteCursorSize = 99;

bool IsSeparator(char c) { return kWordSeparators.find(c) != std::string_view::npos; }

bool IsTypedCharacter(KeyCode key) {
  return (key >= 32 && key <= 126) || (key >= 128 && key <= 254);
}


int16_t ToInt16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// A mouse release becomes -(column * 100 + row); positions beyond what 16 bits hold are held at
// the limit rather than wrapping round into a positive key.
KeyCode ClickCode(int row, int column) {
  const int code = std::clamp(column, 0, 327) * 100 + std::clamp(row, 0, 99);
  return static_cast<KeyCode>(-std::min(code, 32767));
}


// A key from the operator, or a mouse button released at a screen position.
struct Input {
  KeyCode key = 0;
  bool release = false;
  int row = 0;
  int column = 0;
};

enum class Outcome { kGoOn, kEnds };

// One call of EditField. Positions are kept as int so that no sum of a field position and a
// width can overflow the 16-bit arguments.
class FieldEdit {
 public:
  FieldEdit(const FieldEditorContext& context, int row, int column, int line_width,
            std::string& value, int cursor)
      : context_(context),
        console_(context.screen.console),
        value_(value),
        options_(ParseOptionList(context.keys.OptionList())),
        n_(static_cast<int>(value.size())),
        end_(n_ + 1),
        line_width_(std::max(line_width, 1)),
        p_(std::clamp(cursor, 1, end_)),
        top_(context.screen.windows.WindowOriginRow() + row - 1),
        left_(context.screen.windows.WindowOriginColumn() + column - 1) {
    // A value of no option shows the first one, and leaving stores the first one's value.
    bool matched = false;
    for (std::size_t i = 0; i < options_.size(); ++i) {
      label_width_ = std::max(label_width_, static_cast<int>(options_[i].Label.size()));
      if (!matched && options_[i].Value == value_) {
        current_ = i;
        matched = true;
      }
    }
  }

  KeyCode Run();
  int Cursor() const { return p_; }

 private:
  bool HasOptions() const { return !options_.empty(); }
  bool Hidden() const;
  void LocateOnScreen(int row, int column);
  void PrintAt(int line, int offset, std::string_view text);
  void Draw();
  void ShowCursor();
  KeyCode EditLoop();
  Input WaitForKey();
  std::optional<KeyCode> Handle(const Input& input);
  std::optional<KeyCode> TextClick(const Input& input);
  std::optional<KeyCode> OptionClick(const Input& input);
  std::optional<KeyCode> Returned(KeyCode key) const;

  // Free-text keys.
  Outcome Type(char c);
  Outcome Left();
  Outcome Right();
  Outcome Backspace();
  Outcome Delete();
  Outcome Home();
  Outcome End();
  Outcome Clear();
  Outcome LineUp();
  Outcome LineDown();
  Outcome WordLeft();
  Outcome WordRight();
  Outcome CopyValue();
  Outcome Paste();
  void RemoveAt(int p);

  // Option keys.
  Outcome JumpToLetter(char c);
  Outcome PreviousOption();
  Outcome NextOption();
  Outcome CopyLabel();
  Outcome Ignore() { return Outcome::kGoOn; }

  const FieldEditorContext& context_;
  console::Console& console_;
  std::string& value_;
  std::vector<Option> options_;
  const int n_;
  const int end_;
  const int line_width_;
  int p_;
  const int top_;   // screen row of the field's first cell
  const int left_;  // screen column of the field's first cell
  std::size_t current_ = 0;
  int label_width_ = 0;
  bool insert_ = false;
};

using Action = Outcome (FieldEdit::*)();
struct KeyAction {
  KeyCode key;
  Action action;
};

// A console keeps the coordinate of an off-screen position, which would put the cursor in a
// place unrelated to the field; such a position leaves the cursor where it is.
void FieldEdit::LocateOnScreen(int row, int column) {
  if (row >= 1 && row <= console_.ScreenRows() && column >= 1 &&
      column <= console_.ScreenColumns()) {
    console_.Locate(row, column);
  }
}

// Writes `text` at a field-relative place, leaving out what falls off the console: a console
// moves nothing for an off-screen position, so printing there would land on some other row.
void FieldEdit::PrintAt(int line, int offset, std::string_view text) {
  const int row = top_ + line;
  int column = left_ + offset;
  if (row < 1 || row > console_.ScreenRows()) return;
  if (column < 1) {
    const std::size_t hidden = static_cast<std::size_t>(1 - column);
    if (hidden >= text.size()) return;
    text.remove_prefix(hidden);
    column = 1;
  }
  if (column > console_.ScreenColumns()) return;
  console_.Locate(row, column);
  console_.Print(text);
}

void FieldEdit::Draw() {
  if (HasOptions()) {
    value_ = options_[current_].Value;
    value_.resize(static_cast<std::size_t>(n_), ' ');
  }
  if (const uint8_t mask = context_.active_keys.InputMask(); mask != 0) {
    const int count = std::min(line_width_ - 1, console_.ScreenColumns());
    const std::string masked(static_cast<std::size_t>(std::max(count, 0)), static_cast<char>(mask));
    for (int k = 0; k * line_width_ < n_; ++k) PrintAt(k, 0, masked);
  } else if (HasOptions()) {
    std::string label = options_[current_].Label;
    label.resize(static_cast<std::size_t>(label_width_), ' ');
    PrintAt(0, 0, label);
  } else {
    const std::string_view value = value_;
    for (int k = 0; k * line_width_ < n_; ++k) {
      PrintAt(k, 0,
              value.substr(static_cast<std::size_t>(k * line_width_),
                           static_cast<std::size_t>(line_width_)));
    }
  }
}

// An option field keeps the cursor hidden: there is nothing to type at a place.
void FieldEdit::ShowCursor() {
  const int shape = insert_ ? kInsertCursorSize : kOverwriteCursorSize;
  console_.SetCursorShape(HasOptions() ? 0 : shape);
}

Input FieldEdit::WaitForKey() {
  for (;;) {
    KeyRead read;
    context_.keys.ReadKey(read);
    if (read.Key == kIns) {
      insert_ = !insert_;
      console_.SetInsertLock(insert_);
      ShowCursor();
    } else if (read.Key != 0) {
      return {read.Key, false, 0, 0};
    } else if (read.Button > 0) {
      return {ClickCode(read.Row, read.Column), true, read.Row, read.Column};
    } else {
      console_.WaitForInput(-1);
    }
  }
}

KeyCode FieldEdit::Run() {
  // The marks take the colour in force before editing starts.
  if (HasOptions()) {
    PrintAt(0, -1, std::string_view(&kOptionLeftMark, 1));
    PrintAt(0, label_width_, std::string_view(&kOptionRightMark, 1));
  }
  context_.screen.colours.SelectColour("u");
  const KeyCode key = EditLoop();
  context_.screen.colours.SelectColour("h");
  if (HasOptions()) {
    PrintAt(0, -1, " ");
    PrintAt(0, label_width_, " ");
  }
  LocateOnScreen(top_, left_);
  return key;
}

KeyCode FieldEdit::EditLoop() {
  for (;;) {
    Draw();
    int line = (p_ - 1) / line_width_;
    int offset = (p_ - 1) % line_width_;
    if (p_ == end_ && end_ > 1 && offset == 0) {  // end opens a line: stay right of the last one
      --line;
      offset = line_width_;
    }
    LocateOnScreen(top_ + line, left_ + offset);
    insert_ = console_.InsertLock();
    ShowCursor();

    const Input input = WaitForKey();
    console_.SetCursorShape(0);
    const std::optional<KeyCode> ending = Handle(input);
    if (!ending) continue;
    if (const std::optional<KeyCode> returned = Returned(*ending)) return *returned;
  }
}

std::optional<KeyCode> FieldEdit::Handle(const Input& input) {
  if (input.release) return HasOptions() ? OptionClick(input) : TextClick(input);

  static constexpr KeyAction kTextKeys[] = {
      {kLeft, &FieldEdit::Left},           {kRight, &FieldEdit::Right},
      {kBackspace, &FieldEdit::Backspace}, {kDel, &FieldEdit::Delete},
      {kHome, &FieldEdit::Home},           {kEnd, &FieldEdit::End},
      {kCtrlHome, &FieldEdit::Clear},      {kCtrlY, &FieldEdit::Clear},
      {kUp, &FieldEdit::LineUp},           {kShiftTab, &FieldEdit::LineUp},
      {kDown, &FieldEdit::LineDown},       {kCtrlLeft, &FieldEdit::WordLeft},
      {kCtrlRight, &FieldEdit::WordRight}, {kCtrlC, &FieldEdit::CopyValue},
      {kCtrlV, &FieldEdit::Paste},
  };
  // Space steps like Right here, so only the other characters choose by letter.
  static constexpr KeyAction kOptionKeys[] = {
      {kLeft, &FieldEdit::PreviousOption}, {kRight, &FieldEdit::NextOption},
      {kSpace, &FieldEdit::NextOption},    {kCtrlC, &FieldEdit::CopyLabel},
      {kHome, &FieldEdit::Home},           {kEnd, &FieldEdit::End},
      {kBackspace, &FieldEdit::Ignore},    {kDel, &FieldEdit::Ignore},
      {kCtrlHome, &FieldEdit::Ignore},     {kCtrlY, &FieldEdit::Ignore},
      {kCtrlV, &FieldEdit::Ignore},
  };

  const KeyCode key = input.key;
  Outcome outcome = Outcome::kEnds;
  const auto matches = [key](const KeyAction& entry) { return entry.key == key; };
  if (HasOptions()) {
    if (const auto* entry = std::find_if(std::begin(kOptionKeys), std::end(kOptionKeys), matches);
        entry != std::end(kOptionKeys)) {
      outcome = (this->*entry->action)();
    } else if (IsTypedCharacter(key)) {
      outcome = JumpToLetter(static_cast<char>(key));
    }
  } else if (IsTypedCharacter(key)) {
    outcome = Type(static_cast<char>(key));
  } else if (const auto* entry = std::find_if(std::begin(kTextKeys), std::end(kTextKeys), matches);
             entry != std::end(kTextKeys)) {
    outcome = (this->*entry->action)();
  }
  if (outcome == Outcome::kGoOn) return std::nullopt;
  return key;
}

std::optional<KeyCode> FieldEdit::TextClick(const Input& input) {
  // The area is every line drawn, so a click on the last, partly filled line still counts.
  const int lines = std::max(1, (n_ + line_width_ - 1) / line_width_);
  const int line = input.row - top_;
  const int offset = input.column - left_;
  if (line < 0 || line >= lines || offset < 0 || offset >= line_width_) return input.key;
  p_ = std::min(line * line_width_ + offset + 1, end_);
  return std::nullopt;
}

std::optional<KeyCode> FieldEdit::OptionClick(const Input& input) {
  if (input.row == top_) {
    if (input.column == left_ - 1) {
      PreviousOption();
      return std::nullopt;
    }
    if (input.column == left_ + label_width_) {
      NextOption();
      return std::nullopt;
    }
    if (input.column >= left_ && input.column < left_ + label_width_) return KeyCode{0};
  }
  return input.key;
}

// The KeyCode the caller gets for an ending key, or nothing when the key is not active and
// editing goes on.
std::optional<KeyCode> FieldEdit::Returned(KeyCode key) const {
  static constexpr struct {
    KeyCode from;
    KeyCode to;
  } kTranslations[] = {{kShiftTab, kUp}, {kTab, kEnter}, {kCtrlF4, kEsc}, {kAltF4, kEsc}};
  const ActiveKeys& active = context_.active_keys;
  if (key == kEnter && active.IsListed(kEnd)) {
    key = kEnd;
  } else {
    for (const auto& t : kTranslations) {
      if (t.from == key) {
        key = t.to;
        break;
      }
    }
  }
  if (active.Empty()) return key;
  if (const std::optional<KeyCode> translated = active.Lookup(key)) return translated;
  if (key < 0) return key;
  return std::nullopt;
}

Outcome FieldEdit::Type(char c) {
  if (p_ == end_) return Outcome::kGoOn;
  if (insert_) {
    if (value_.back() != ' ') return Outcome::kGoOn;
    value_.insert(static_cast<std::size_t>(p_ - 1), 1, c);
    value_.pop_back();
  } else {
    value_[static_cast<std::size_t>(p_ - 1)] = c;
  }
  ++p_;
  return Outcome::kGoOn;
}

Outcome FieldEdit::Left() {
  p_ = std::max(p_ - 1, 1);
  return Outcome::kGoOn;
}

Outcome FieldEdit::Right() {
  p_ = std::min(p_ + 1, end_);
  return Outcome::kGoOn;
}

void FieldEdit::RemoveAt(int p) {
  value_.erase(static_cast<std::size_t>(p - 1), 1);
  value_.push_back(' ');
}

Outcome FieldEdit::Backspace() {
  if (p_ > 1) RemoveAt(--p_);
  return Outcome::kGoOn;
}

Outcome FieldEdit::Delete() {
  if (p_ < end_) RemoveAt(p_);
  return Outcome::kGoOn;
}

Outcome FieldEdit::Home() {
  p_ = 1;
  return Outcome::kGoOn;
}

Outcome FieldEdit::End() {
  p_ = static_cast<int>(value_.find_last_not_of(' ') + 1) + 1;  // npos + 1 is 0: an all-blank value
  return Outcome::kGoOn;
}

Outcome FieldEdit::Clear() {
  value_.assign(static_cast<std::size_t>(n_), ' ');
  p_ = 1;
  return Outcome::kGoOn;
}

Outcome FieldEdit::LineUp() {
  if (p_ <= line_width_) return Outcome::kEnds;
  p_ -= line_width_;
  return Outcome::kGoOn;
}

Outcome FieldEdit::LineDown() {
  if (p_ > end_ - line_width_) return Outcome::kEnds;
  p_ += line_width_;
  return Outcome::kGoOn;
}

// Separators just before the cursor are passed over first, so that from the start of a word the
// cursor goes to the start of the word before it.
Outcome FieldEdit::WordLeft() {
  if (p_ <= 1) return Outcome::kEnds;
  int i = p_ - 1;  // the character before the cursor
  while (i >= 1 && IsSeparator(value_[static_cast<std::size_t>(i - 1)])) --i;
  while (i >= 1 && !IsSeparator(value_[static_cast<std::size_t>(i - 1)])) --i;
  p_ = i + 1;
  return Outcome::kGoOn;
}

Outcome FieldEdit::WordRight() {
  if (p_ >= end_) return Outcome::kEnds;
  int i = p_;
  while (i <= n_ && !IsSeparator(value_[static_cast<std::size_t>(i - 1)])) ++i;
  while (i <= n_ && IsSeparator(value_[static_cast<std::size_t>(i - 1)])) ++i;
  p_ = i;
  return Outcome::kGoOn;
}

// A hidden value must not leave the program: the clipboard reaches the desktop (and, through
// the terminal, possibly another machine).
bool FieldEdit::Hidden() const { return context_.active_keys.InputMask() != 0; }

Outcome FieldEdit::CopyValue() {
  if (Hidden()) return Outcome::kGoOn;
  console_.SetClipboardText(util::TrimBlanks(value_));
  return Outcome::kGoOn;
}

// Control characters (tabs, line breaks) are dropped rather than let into a one-line value.
Outcome FieldEdit::Paste() {
  std::string text = console_.ClipboardText();
  std::erase_if(text, [](char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte <= 31 || byte == 127 || byte == 255;
  });
  text = std::string(util::TrimBlanks(text));
  const std::size_t start = static_cast<std::size_t>(p_ - 1);
  const std::size_t room = value_.size() - std::min(start, value_.size());
  value_.replace(start, std::min(room, text.size()), text, 0, std::min(room, text.size()));
  return Outcome::kGoOn;
}

Outcome FieldEdit::JumpToLetter(char c) {
  using util::FoldMode;
  const uint8_t letter = util::FoldByte(static_cast<uint8_t>(c), FoldMode::kStripAccents);
  for (std::size_t step = 1; step <= options_.size(); ++step) {
    const std::size_t i = (current_ + step) % options_.size();
    const std::string& label = options_[i].Label;
    if (!label.empty() &&
        util::FoldByte(static_cast<uint8_t>(label[0]), FoldMode::kStripAccents) == letter) {
      current_ = i;
      break;
    }
  }
  return Outcome::kGoOn;
}

Outcome FieldEdit::PreviousOption() {
  current_ = (current_ == 0 ? options_.size() : current_) - 1;
  return Outcome::kGoOn;
}

Outcome FieldEdit::NextOption() {
  current_ = (current_ + 1) % options_.size();
  return Outcome::kGoOn;
}

Outcome FieldEdit::CopyLabel() {
  if (Hidden()) return Outcome::kGoOn;
  console_.SetClipboardText(options_[current_].Label);
  return Outcome::kGoOn;
}

}  // namespace

void EditField(const FieldEditorContext& context, int16_t& row, int16_t& column,
               int16_t& line_width, std::string& value, int16_t& cursor, KeyCode& key) {
  console::Screen& screen = context.screen;
  console::Console& console = screen.console;
  // The present cursor position is a screen position; the arguments count from the window.
  if (row == 0) row = ToInt16(console.CursorRow() - screen.windows.WindowOriginRow() + 1);
  if (column == 0)
    column = ToInt16(console.CursorColumn() - screen.windows.WindowOriginColumn() + 1);
  const int end = static_cast<int>(value.size()) + 1;
  if (line_width <= 0) line_width = ToInt16(end);

  FieldEdit edit(context, row, column, line_width, value, cursor);
  key = edit.Run();
  cursor = ToInt16(edit.Cursor());
}

}  // namespace texlista::input
