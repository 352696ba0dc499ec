/*
 * Plays the test device's queued input, skipping flush points and mouse kinds not enabled, and
 * renders the grid as text; QueueMouse drops a mouse event at queue time once reporting has been
 * switched on and is off again.
 */
#include "console/memory_console.h"

#include <algorithm>
#include <utility>

namespace texlista::console {

InputEvent MemoryDevice::NextInputEvent() {
  while (!input_.empty()) {
    InputEvent event = input_.front();
    input_.pop_front();
    if (event.Kind == InputEvent::Type::kNone) continue;  // a flush point nobody flushed at
    // A mouse event whose kind is not enabled now is removed for good, not kept for a later change
    // of reporting.
    if (event.Kind == InputEvent::Type::kMouse && (event.Mouse.Kind & mouse_kinds_) == 0) continue;
    return event;
  }
  return InputEvent::None();
}

void MemoryDevice::WaitForInput(const CellGrid& /*grid*/, int /*timeout_ms*/) {
  ++waits_;
  // The handler runs only when the script is empty, so a test can feed more input there or stop a
  // polling loop.
  if (input_.empty() && idle_handler_) idle_handler_();
}

void MemoryDevice::FlushInput() {
  auto point = std::find(input_.begin(), input_.end(), InputEvent::None());
  // Erases through the first flush point, or the whole queue when none is queued.
  input_.erase(input_.begin(), point == input_.end() ? point : point + 1);
}

void MemoryConsole::QueueKey(uint8_t character, uint8_t scan_code, uint16_t control_state) {
  Hardware.QueueEvent(InputEvent::OfKey(KeyEvent{character, scan_code, control_state}));
}

void MemoryConsole::QueueText(std::string_view text) {
  for (char c : text) QueueKey(static_cast<uint8_t>(c));
}

void MemoryDevice::QueueMouse(const MouseEvent& event) {
  if (mouse_switched_on_ && mouse_kinds_ == 0) return;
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


std::string MemoryConsole::RowText(int row) const {
  if (row < 1 || row > kScreenRows) return {};
  std::string text;
  text.reserve(kScreenColumns);
  for (int column = 1; column <= kScreenColumns; ++column) {
    text.push_back(static_cast<char>(Grid().ReadCell(row, column).Character));
  }
  // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes
  // empty.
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
