// The console of the tests: a 25 by 80 cell grid in memory, with scripted input and a record of
// everything the program asked of the hardware (beeps, sleeps, flushes).
//
// Every test above the console layer drives one of these: it queues the keys and clicks the
// operator would give, runs the code, and compares ScreenText() or RowText() with the screen it
// expects. Nothing here blocks: WaitForInput() returns at once (after calling the idle handler, if
// one is set), so a loop that polls for input after the script has run dry spins; a test that
// could get there sets an idle handler that stops it.
//
// Input is delivered exactly as queued: the script holds what a real console would deliver (no
// key-up events, Alt+letter without its character). Mouse events are dropped on delivery unless
// their kind is enabled by SetMouseReporting, as on a real console.
//
// Not thread-safe; one test owns one console.
#ifndef TEXLISTA_CONSOLE_MEMORY_CONSOLE_H_
#define TEXLISTA_CONSOLE_MEMORY_CONSOLE_H_

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace texlista::console {

class MemoryConsole final : public Console {
 public:
  // The cursor shape a console starts with (visible, a low underline).
  static constexpr int kStartCursorShape = 12;

  MemoryConsole();

  // Console.
  int ScreenRows() const override { return kScreenRows; }
  int ScreenColumns() const override { return kScreenColumns; }
  void Locate(int row, int column) override;
  int CursorRow() const override { return cursor_row_; }
  int CursorColumn() const override { return cursor_column_; }
  // The cursor stops on the last column, as a terminal's does.
  void Print(std::string_view text) override;
  void PrintBlanks(int count) override;
  void NewLine() override;
  void SetColour(int foreground, int background) override;
  uint8_t CurrentAttribute() const override { return attribute_; }
  void SetCursorShape(int size) override;
  int CursorShape() const override { return cursor_shape_; }
  Cell ReadCell(int row, int column) const override;
  void ClearScreen() override;
  void ScrollRectangle(int top, int left, int bottom, int right, int lines) override;
  InputEvent NextInputEvent() override;
  void WaitForInput(int timeout_ms) override;
  // Discards the queued events up to the first flush point, or all of them when none is queued.
  void FlushInput() override;
  void SetMouseReporting(uint16_t kinds) override { mouse_kinds_ = kinds; }
  int MouseButtons() const override { return mouse_buttons_; }
  bool InsertLock() const override { return insert_lock_; }
  void SetInsertLock(bool on) override { insert_lock_ = on; }
  std::string ClipboardText() const override { return clipboard_; }
  void SetClipboardText(std::string_view text) override { clipboard_ = std::string(text); }
  void Beep() override { ++beeps_; }
  void Sleep(int milliseconds) override { sleeps_.push_back(milliseconds); }
  void Flush() override { ++flushes_; }

  // The input script.
  void QueueKey(uint8_t character, uint8_t scan_code = 0, uint16_t control_state = 0);
  // One key per byte, scan code 0.
  void QueueText(std::string_view text);
  void QueueMouse(const MouseEvent& event);
  // A press and a release of `button` at a position.
  void QueueClick(int row, int column, uint16_t button = kLeftButton);
  // The events queued after this point survive the program's next FlushInput(), as keys typed
  // after it would.
  void QueueFlushPoint();
  // Queued events and flush points not yet taken.
  std::size_t PendingInput() const { return input_.size(); }
  // Called by WaitForInput() when the script has run dry; it may queue more input.
  void SetIdleHandler(std::function<void()> handler) { idle_handler_ = std::move(handler); }

  // The hardware, as set by a test or as the program left it.
  void SetMouseButtons(int buttons) { mouse_buttons_ = buttons; }
  uint16_t MouseReporting() const { return mouse_kinds_; }
  int Beeps() const { return beeps_; }
  const std::vector<int>& Sleeps() const { return sleeps_; }
  int Flushes() const { return flushes_; }
  int Waits() const { return waits_; }

  // The screen as text: row `row` (1-based) as its code page 850 bytes without trailing blanks,
  // and the whole screen as the 25 rows joined by '\n'. An off-screen row is empty.
  std::string RowText(int row) const;
  std::string ScreenText() const;
  // The attribute of a cell (background * 16 + foreground); that of a blank in the current colour
  // off the screen.
  uint8_t AttributeAt(int row, int column) const { return ReadCell(row, column).Attribute; }

 private:
  static bool OnScreen(int row, int column);
  Cell& At(int row, int column) { return cells_[(row - 1) * kScreenColumns + (column - 1)]; }
  const Cell& At(int row, int column) const {
    return cells_[(row - 1) * kScreenColumns + (column - 1)];
  }

  std::array<Cell, kScreenRows * kScreenColumns> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  uint8_t attribute_ = MakeAttribute(7, 0);
  int cursor_shape_ = kStartCursorShape;

  // A queued InputEvent::None() is a flush point.
  std::deque<InputEvent> input_;
  std::function<void()> idle_handler_;
  uint16_t mouse_kinds_ = 0;
  int mouse_buttons_ = 2;
  bool insert_lock_ = false;
  std::string clipboard_;

  int beeps_ = 0;
  std::vector<int> sleeps_;
  int flushes_ = 0;
  int waits_ = 0;
};

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_MEMORY_CONSOLE_H_
