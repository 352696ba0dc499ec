// What a console stands on: the hardware that shows the cell grid and gives the operator's input.
//
// The console (console/grid_console.h) owns the grid every layer draws on and leaves the rest to
// a device: showing the grid, the keys and clicks, the mouse, the clipboard, the bell and the
// waits. Two devices: the memory device of the tests (console/memory_console.h), which shows
// nothing and plays a script of input, and the terminal of terminal/, the only code that knows
// escape sequences.
//
// The console shows the grid (Show) before every wait, sleep and beep, so a device never needs
// to ask for it; a device that must repaint while it waits (a terminal resized) is given the
// grid for that.
#ifndef TEXLISTA_CONSOLE_DEVICE_H_
#define TEXLISTA_CONSOLE_DEVICE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cell_grid.h"
#include "console/console.h"

namespace texlista::console {

class Device {
 public:
  virtual ~Device() = default;

  // Shows `grid` as it is now (cells, cursor, cursor shape), with anything the device still owes
  // the operator (a bell, a clipboard offer).
  virtual void Show(const CellGrid& grid) = 0;
  // The rows of the innermost open window, 0, 0 when none is open (Console::SetActiveWindow).
  virtual void SetActiveWindow(int /*top*/, int /*bottom*/) {}

  // As the console's own (console.h). `grid` is what to show again should the device need to
  // while it waits.
  virtual InputEvent NextInputEvent() = 0;
  virtual void WaitForInput(const CellGrid& grid, int timeout_ms) = 0;
  virtual void FlushInput() = 0;
  virtual void SetMouseReporting(uint16_t kinds) = 0;
  virtual int MouseButtons() const = 0;

  virtual std::string ClipboardText() const = 0;
  virtual void SetClipboardText(std::string_view text) = 0;

  // Rings the bell at the next Show().
  virtual void Beep() = 0;
  virtual void Sleep(int milliseconds) = 0;
};

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_DEVICE_H_
