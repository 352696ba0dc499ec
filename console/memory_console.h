// The console of the tests: the console's cell grid (grid_console.h) over a device in memory,
// with scripted input and a record of what the program asked of the hardware (beeps, sleeps,
// waits).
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
#include "console/device.h"
#include "console/grid_console.h"

namespace texlista::console {

// The device of the tests: shows nothing, plays the input script and records what the program
// asked of the hardware.
class MemoryDevice final : public Device {
 public:
  void Show(const CellGrid& /*grid*/) override {}
  InputEvent NextInputEvent() override;
  void WaitForInput(const CellGrid& grid, int timeout_ms) override;
  void FlushInput() override;
  void SetMouseReporting(uint16_t kinds) override {
    mouse_kinds_ = kinds;
    if (kinds != 0) mouse_switched_on_ = true;
  }
  int MouseButtons() const override { return mouse_buttons_; }
  std::string ClipboardText() const override { return clipboard_; }
  void SetClipboardText(std::string_view text) override { clipboard_ = std::string(text); }
  void Beep() override { ++beeps_; }
  void Sleep(int milliseconds) override { sleeps_.push_back(milliseconds); }

  // The input script and the hardware's record, as MemoryConsole below describes them.
  void QueueEvent(const InputEvent& event) { input_.push_back(event); }
  void QueueMouse(const MouseEvent& event);
  std::size_t PendingInput() const { return input_.size(); }
  void SetIdleHandler(std::function<void()> handler) { idle_handler_ = std::move(handler); }
  void SetMouseButtons(int buttons) { mouse_buttons_ = buttons; }
  uint16_t MouseReporting() const { return mouse_kinds_; }
  int Beeps() const { return beeps_; }
  const std::vector<int>& Sleeps() const { return sleeps_; }
  int Waits() const { return waits_; }

 private:
  // A queued InputEvent::None() is a flush point.
  std::deque<InputEvent> input_;
  std::function<void()> idle_handler_;
  uint16_t mouse_kinds_ = 0;
  bool mouse_switched_on_ = false;
  int mouse_buttons_ = 2;
  std::string clipboard_;

  int beeps_ = 0;
  std::vector<int> sleeps_;
  int waits_ = 0;
};

namespace internal {
// Holds the device before the console that stands on it is built.
struct MemoryDeviceHolder {
  MemoryDevice Hardware;
};
}  // namespace internal

class MemoryConsole final : private internal::MemoryDeviceHolder, public GridConsole {
 public:
  // The cursor shape a console starts with (visible, a low underline).
  static constexpr int kStartCursorShape = CellGrid::kStartCursorShape;

  MemoryConsole() : GridConsole(Hardware) {}

  // The input script.
  void QueueKey(uint8_t character, uint8_t scan_code = 0, uint16_t control_state = 0);
  // One key per byte, scan code 0.
  void QueueText(std::string_view text);
  // Dropped when made while the program is busy (see above).
  void QueueMouse(const MouseEvent& event) { Hardware.QueueMouse(event); }
  // A press and a release of `button` at a position.
  void QueueClick(int row, int column, uint16_t button = kLeftButton);
  // The events queued after this point survive the program's next FlushInput(), as keys typed
  // after it would.
  void QueueFlushPoint() { Hardware.QueueEvent(InputEvent::None()); }
  // Queued events and flush points not yet taken.
  std::size_t PendingInput() const { return Hardware.PendingInput(); }
  // Called by WaitForInput() when the script has run dry; it may queue more input.
  void SetIdleHandler(std::function<void()> handler) { Hardware.SetIdleHandler(std::move(handler)); }

  // The hardware, as set by a test or as the program left it.
  void SetMouseButtons(int buttons) { Hardware.SetMouseButtons(buttons); }
  uint16_t MouseReporting() const { return Hardware.MouseReporting(); }
  int Beeps() const { return Hardware.Beeps(); }
  const std::vector<int>& Sleeps() const { return Hardware.Sleeps(); }
  int Waits() const { return Hardware.Waits(); }

  // The screen as text: row `row` (1-based) as its code page 850 bytes without trailing blanks,
  // and the whole screen as the 25 rows joined by '\n'. An off-screen row is empty.
  std::string RowText(int row) const;
  std::string ScreenText() const;
  // The attribute of a cell (background * 16 + foreground); that of a blank in the current colour
  // off the screen.
  uint8_t AttributeAt(int row, int column) const { return ReadCell(row, column).Attribute; }
};

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_MEMORY_CONSOLE_H_
