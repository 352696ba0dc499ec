#include "input/field_editor.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "input/field_edit_session.h"

namespace texlista::input {
namespace field_edit {
namespace {

constexpr int kInsertCursorSize = 50;
constexpr int kOverwriteCursorSize = 99;

// A mouse release becomes -(column * 100 + row); positions beyond what 16 bits hold are held at
// the limit rather than wrapping round into a positive key.
KeyCode ClickCode(int row, int column) {
  const int code = std::clamp(column, 0, 327) * 100 + std::clamp(row, 0, 99);
  return static_cast<KeyCode>(-std::min(code, 32767));
}

}  // namespace

FieldEditSession::FieldEditSession(const FieldEditorContext& context, int row, int column,
                                   int line_width, std::string& value, int cursor)
    : context_(context),
      console_(context.Screen.Console),
      value_(value),
      options_(ParseOptionList(context.Keys.OptionList())),
      length_(static_cast<int>(value.size())),
      end_(length_ + 1),
      line_width_(std::max(line_width, 1)),
      cursor_(std::clamp(cursor, 1, end_)),
      top_(context.Screen.Windows.WindowOriginRow() + row - 1),
      left_(context.Screen.Windows.WindowOriginColumn() + column - 1) {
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

// A console keeps the coordinate of an off-screen position, which would put the cursor in a
// place unrelated to the field; such a position leaves the cursor where it is.
void FieldEditSession::LocateOnScreen(int row, int column) {
  if (row >= 1 && row <= console_.ScreenRows() && column >= 1 &&
      column <= console_.ScreenColumns()) {
    console_.Locate(row, column);
  }
}

// Writes `text` at a field-relative place, leaving out what falls off the console: a console
// moves nothing for an off-screen position, so printing there would land on some other row.
void FieldEditSession::PrintAt(int line, int offset, std::string_view text) {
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

void FieldEditSession::Draw() {
  if (HasOptions()) {
    value_ = options_[current_].Value;
    value_.resize(static_cast<std::size_t>(length_), ' ');
  }
  if (const uint8_t mask = context_.ActiveKeys.InputMask(); mask != 0) {
    const int count = std::min(line_width_ - 1, console_.ScreenColumns());
    const std::string masked(static_cast<std::size_t>(std::max(count, 0)), static_cast<char>(mask));
    for (int k = 0; k * line_width_ < length_; ++k) PrintAt(k, 0, masked);
  } else if (HasOptions()) {
    std::string label = options_[current_].Label;
    label.resize(static_cast<std::size_t>(label_width_), ' ');
    PrintAt(0, 0, label);
  } else {
    const std::string_view value = value_;
    for (int k = 0; k * line_width_ < length_; ++k) {
      PrintAt(k, 0,
              value.substr(static_cast<std::size_t>(k * line_width_),
                           static_cast<std::size_t>(line_width_)));
    }
  }
}

// An option field keeps the cursor hidden: there is nothing to type at a place.
void FieldEditSession::ShowCursor() {
  const int shape = insert_ ? kInsertCursorSize : kOverwriteCursorSize;
  console_.SetCursorShape(HasOptions() ? 0 : shape);
}

Input FieldEditSession::WaitForKey() {
  for (;;) {
    KeyRead read;
    context_.Keys.ReadKey(read);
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

KeyCode FieldEditSession::Run() {
  // The marks take the colour in force before editing starts.
  if (HasOptions()) {
    PrintAt(0, -1, std::string_view(&kOptionLeftMark, 1));
    PrintAt(0, label_width_, std::string_view(&kOptionRightMark, 1));
  }
  context_.Screen.Colours.SelectColour("u");
  const KeyCode key = EditLoop();
  context_.Screen.Colours.SelectColour("h");
  if (HasOptions()) {
    PrintAt(0, -1, " ");
    PrintAt(0, label_width_, " ");
  }
  LocateOnScreen(top_, left_);
  return key;
}

KeyCode FieldEditSession::EditLoop() {
  for (;;) {
    Draw();
    int line = (cursor_ - 1) / line_width_;
    int offset = (cursor_ - 1) % line_width_;
    if (cursor_ == end_ && end_ > 1 && offset == 0) {  // end opens a line: stay right of the last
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

// The key that may end the edit, or nothing when the input was an edit of the value.
std::optional<KeyCode> FieldEditSession::Handle(const Input& input) {
  if (input.Release) return HasOptions() ? OptionClick(input) : TextClick(input);
  const Outcome outcome = HasOptions() ? OptionKey(input.Key) : TextKey(input.Key);
  if (outcome == Outcome::kGoOn) return std::nullopt;
  return input.Key;
}

// The KeyCode the caller gets for an ending key, or nothing when the key is not active and
// editing goes on.
std::optional<KeyCode> FieldEditSession::Returned(KeyCode key) const {
  static constexpr struct {
    KeyCode From;
    KeyCode To;
  } kTranslations[] = {{kShiftTab, kUp}, {kTab, kEnter}, {kCtrlF4, kEsc}, {kAltF4, kEsc}};
  const ActiveKeys& active = context_.ActiveKeys;
  if (key == kEnter && active.IsListed(kEnd)) {
    key = kEnd;
  } else {
    for (const auto& t : kTranslations) {
      if (t.From == key) {
        key = t.To;
        break;
      }
    }
  }
  if (active.Empty()) return key;
  if (const std::optional<KeyCode> translated = active.Lookup(key)) return translated;
  if (key < 0) return key;
  return std::nullopt;
}

}  // namespace field_edit

namespace {

int16_t ToInt16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

}  // namespace

FieldEditResult EditField(const FieldEditorContext& context, FieldEditRequest request) {
  console::Screen& screen = context.Screen;
  console::Console& console = screen.Console;
  FieldEditResult result;
  result.Value = std::move(request.Value);
  // The present cursor position is a screen position; the request counts from the window.
  result.Row = request.Row != 0
                   ? request.Row
                   : ToInt16(console.CursorRow() - screen.Windows.WindowOriginRow() + 1);
  result.Column = request.Column != 0
                      ? request.Column
                      : ToInt16(console.CursorColumn() - screen.Windows.WindowOriginColumn() + 1);
  result.LineWidth = request.LineWidth > 0 ? request.LineWidth
                                           : ToInt16(static_cast<int>(result.Value.size()) + 1);

  field_edit::FieldEditSession edit(context, result.Row, result.Column, result.LineWidth,
                                    result.Value, request.Cursor);
  result.Key = edit.Run();
  result.Cursor = ToInt16(edit.Cursor());
  return result;
}

}  // namespace texlista::input
