// The console of the tests: a 25 by 80 cell grid in memory, with scripted input and a record of
// what the program asked of the hardware (beeps, sleeps, waits).
//
// Every test above the console layer drives one of these: it queues the keys and clicks the
// operator would give, runs the code, and compares ScreenText() or RowText() with the screen it
// expects. Nothing here blocks: WaitForInput() returns at once (after calling the idle handler, if
// one is set), so a loop that polls for input after the script has run dry spins; a test that
// could get there sets an idle handler that stops it.
//
// Input is delivered exactly as queued: the script holds what a real console would deliver (no
// key-up events, Alt+letter without its character). Mouse events are dropped on delivery unless
// their kind is enabled by SetMouseReporting, as on a real console. A mouse event queued while
// reporting is off, once the program has switched it on, was made while the program was busy and
// is never delivered; what is queued before the program first switches it on stands for input
// given once it waits.
//
// Not thread-safe; one test owns one console.
#ifndef TEXLISTA_CONSOLE_MEMORY_CONSOLE_H_
#define TEXLISTA_CONSOLE_MEMORY_CONSOLE_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_grid.h"
#include "console/console.h"

namespace texlista::console {

class MemoryConsole final : public Console {
 public:
  // The cursor shape a console starts with (visible, a low underline).
  static constexpr int kStartCursorShape = CellGrid::kStartCursorShape;

  // Console. Drawing is the grid's (console/cell_grid.h), exactly as on the terminal.
  int ScreenRows() const override { return kScreenRows; }
  int ScreenColumns() const override { return kScreenColumns; }
  void Locate(int row, int column) override { grid_.Locate(row, column); }
  int CursorRow() const override { return grid_.CursorRow(); }
  int CursorColumn() const override { return grid_.CursorColumn(); }
  // The cursor stops on the last column, as a terminal's does.
  void Print(std::string_view text) override { grid_.Print(text); }
  void PrintBlanks(int count) override { grid_.PrintBlanks(count); }
  void NewLine() override { grid_.NewLine(); }
  void SetColour(int foreground, int background) override {
    grid_.SetColour(foreground, background);
  }
  uint8_t CurrentAttribute() const override { return grid_.CurrentAttribute(); }
  void SetCursorShape(int size) override { grid_.SetCursorShape(size); }
  int CursorShape() const override { return grid_.CursorShape(); }
  Cell ReadCell(int row, int column) const override { return grid_.ReadCell(row, column); }
  void ClearScreen() override { grid_.ClearScreen(); }
  void ScrollRectangle(int top, int left, int bottom, int right, int lines) override {
    grid_.ScrollRectangle(top, left, bottom, right, lines);
  }
  InputEvent NextInputEvent() override;
  void WaitForInput(int timeout_ms) override;
  // Discards the queued events up to the first flush point, or all of them when none is queued.
  void FlushInput() override;
  void SetMouseReporting(uint16_t kinds) override {
    mouse_kinds_ = kinds;
    if (kinds != 0) mouse_switched_on_ = true;
  }
  int MouseButtons() const override { return mouse_buttons_; }
  bool InsertLock() const override { return insert_lock_; }
  void SetInsertLock(bool on) override { insert_lock_ = on; }
  std::string ClipboardText() const override { return clipboard_; }
  void SetClipboardText(std::string_view text) override { clipboard_ = std::string(text); }
  void Beep() override { ++beeps_; }
  void Sleep(int milliseconds) override { sleeps_.push_back(milliseconds); }
  void Flush() override {}

  // The input script.
  void QueueKey(uint8_t character, uint8_t scan_code = 0, uint16_t control_state = 0);
  // One key per byte, scan code 0.
  void QueueText(std::string_view text);
  // Dropped when made while the program is busy (see above).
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
  int Waits() const { return waits_; }

  // The screen as text: row `row` (1-based) as its code page 850 bytes without trailing blanks,
  // and the whole screen as the 25 rows joined by '\n'. An off-screen row is empty.
  std::string RowText(int row) const;
  std::string ScreenText() const;
  // The attribute of a cell (background * 16 + foreground); that of a blank in the current colour
  // off the screen.
  uint8_t AttributeAt(int row, int column) const { return ReadCell(row, column).Attribute; }

 private:
  CellGrid grid_;

  // A queued InputEvent::None() is a flush point.
  std::deque<InputEvent> input_;
  std::function<void()> idle_handler_;
  uint16_t mouse_kinds_ = 0;
  bool mouse_switched_on_ = false;
  int mouse_buttons_ = 2;
  bool insert_lock_ = false;
  std::string clipboard_;

  int beeps_ = 0;
  std::vector<int> sleeps_;
  int waits_ = 0;
};

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_MEMORY_CONSOLE_H_
