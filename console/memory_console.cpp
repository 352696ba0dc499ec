#include "console/memory_console.h"

#include <algorithm>
#include <utility>

namespace texlista::console {

MemoryConsole::MemoryConsole() { cells_.fill(Cell{' ', attribute_}); }

bool MemoryConsole::OnScreen(int row, int column) {
  return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

void MemoryConsole::Locate(int row, int column) {
  if (row >= 1 && row <= kScreenRows) cursor_row_ = row;
  if (column >= 1 && column <= kScreenColumns) cursor_column_ = column;
}

void MemoryConsole::Print(std::string_view text) {
  for (char c : text) {
    if (cursor_column_ > kScreenColumns) break;
    At(cursor_row_, cursor_column_) = Cell{static_cast<uint8_t>(c), attribute_};
    ++cursor_column_;
  }
  cursor_column_ = std::min(cursor_column_, kScreenColumns);
}

void MemoryConsole::PrintBlanks(int count) {
  if (count > 0) Print(std::string(static_cast<std::size_t>(count), ' '));
}

void MemoryConsole::NewLine() {
  cursor_column_ = 1;
  if (cursor_row_ < kScreenRows) {
    ++cursor_row_;
  } else {
    ScrollRectangle(1, 1, kScreenRows, kScreenColumns, 1);
  }
}

void MemoryConsole::SetColour(int foreground, int background) {
  int fore = attribute_ & 0x0F;
  int back = attribute_ >> 4;
  if (foreground >= 0 && foreground < 16) fore = foreground;
  if (background >= 0 && background < 16) back = background;
  attribute_ = MakeAttribute(fore, back);
}

void MemoryConsole::SetCursorShape(int size) {
  cursor_shape_ = size == 0 ? 0 : std::clamp(size, 10, 99);
}

Cell MemoryConsole::ReadCell(int row, int column) const {
  if (!OnScreen(row, column)) return Cell{' ', attribute_};
  return At(row, column);
}

void MemoryConsole::ClearScreen() {
  cells_.fill(Cell{' ', attribute_});
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void MemoryConsole::ScrollRectangle(int top, int left, int bottom, int right, int lines) {
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, kScreenRows);
  right = std::min(right, kScreenColumns);
  if (top > bottom || left > right || lines == 0) return;
  const int height = bottom - top + 1;
  lines = std::clamp(lines, -height, height);  // a larger move blanks the rectangle all the same
  const Cell blank{' ', attribute_};
  // Rows are copied away from the direction of the move, so no source is overwritten first.
  for (int i = 0; i < height; ++i) {
    const int row = lines > 0 ? top + i : bottom - i;
    const int source = row + lines;
    const bool inside = source >= top && source <= bottom;
    for (int column = left; column <= right; ++column) {
      At(row, column) = inside ? At(source, column) : blank;
    }
  }
}

InputEvent MemoryConsole::NextInputEvent() {
  while (!input_.empty()) {
    InputEvent event = input_.front();
    input_.pop_front();
    if (event.Kind == InputEvent::Type::kNone) continue;  // a flush point nobody flushed at
    if (event.Kind == InputEvent::Type::kMouse && (event.Mouse.Kind & mouse_kinds_) == 0) continue;
    return event;
  }
  return InputEvent::None();
}

void MemoryConsole::WaitForInput(int /*timeout_ms*/) {
  ++waits_;
  if (input_.empty() && idle_handler_) idle_handler_();
}

void MemoryConsole::FlushInput() {
  auto point = std::find(input_.begin(), input_.end(), InputEvent::None());
  input_.erase(input_.begin(), point == input_.end() ? point : point + 1);
}

void MemoryConsole::QueueKey(uint8_t character, uint8_t scan_code, uint16_t control_state) {
  input_.push_back(InputEvent::OfKey(KeyEvent{character, scan_code, control_state}));
}

void MemoryConsole::QueueText(std::string_view text) {
  for (char c : text) QueueKey(static_cast<uint8_t>(c));
}

void MemoryConsole::QueueMouse(const MouseEvent& event) {
  input_.push_back(InputEvent::OfMouse(event));
}

void MemoryConsole::QueueClick(int row, int column, uint16_t button) {
  MouseEvent press;
  press.Row = static_cast<int16_t>(row);
  press.Column = static_cast<int16_t>(column);
  press.Buttons = button;
  press.Changed = button;
  press.Kind = kMousePress;
  MouseEvent release = press;
  release.Buttons = 0;
  release.Kind = kMouseRelease;
  QueueMouse(press);
  QueueMouse(release);
}

void MemoryConsole::QueueFlushPoint() { input_.push_back(InputEvent::None()); }

std::string MemoryConsole::RowText(int row) const {
  if (row < 1 || row > kScreenRows) return {};
  std::string text;
  text.reserve(kScreenColumns);
  for (int column = 1; column <= kScreenColumns; ++column) {
    text.push_back(static_cast<char>(At(row, column).Character));
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string MemoryConsole::ScreenText() const {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row > 1) text.push_back('\n');
    text += RowText(row);
  }
  return text;
}

}  // namespace texlista::console
