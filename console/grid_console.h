// The one console: the 25 by 80 cell grid every layer draws on, over a device that shows it and
// gives the operator's input (console/device.h). As a terminal multiplexer splits its grid from
// its tty: drawing only changes the grid; the device sees it at Flush(), WaitForInput(), Sleep()
// and Beep().
//
// The Insert lock is the console's: terminals have none, so it is a flag kept here, starting in
// overwrite mode.
//
// The memory console of the tests (memory_console.h) and the terminal console of terminal/ are
// this console over their devices. Not thread-safe.
#ifndef TEXLISTA_CONSOLE_GRID_CONSOLE_H_
#define TEXLISTA_CONSOLE_GRID_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cell_grid.h"
#include "console/console.h"
#include "console/device.h"

namespace texlista::console {

class GridConsole : public Console {
 public:
  // `device` must outlive the console.
  explicit GridConsole(Device& device) : device_(device) {}
  GridConsole(const GridConsole&) = delete;
  GridConsole& operator=(const GridConsole&) = delete;

  int ScreenRows() const final { return kScreenRows; }
  int ScreenColumns() const final { return kScreenColumns; }
  // Drawing is the grid's (cell_grid.h).
  void Locate(int row, int column) final { grid_.Locate(row, column); }
  int CursorRow() const final { return grid_.CursorRow(); }
  int CursorColumn() const final { return grid_.CursorColumn(); }
  void Print(std::string_view text) final { grid_.Print(text); }
  void PrintBlanks(int count) final { grid_.PrintBlanks(count); }
  void NewLine() final { grid_.NewLine(); }
  void SetColour(int foreground, int background) final { grid_.SetColour(foreground, background); }
  uint8_t CurrentAttribute() const final { return grid_.CurrentAttribute(); }
  void SetCursorShape(int size) final { grid_.SetCursorShape(size); }
  int CursorShape() const final { return grid_.CursorShape(); }
  Cell ReadCell(int row, int column) const final { return grid_.ReadCell(row, column); }
  void ClearScreen() final { grid_.ClearScreen(); }
  void ScrollRectangle(int top, int left, int bottom, int right, int lines) final {
    grid_.ScrollRectangle(top, left, bottom, right, lines);
  }
  void SetActiveWindow(int top, int bottom) final { device_.SetActiveWindow(top, bottom); }

  // The rest is the device's.
  InputEvent NextInputEvent() final { return device_.NextInputEvent(); }
  void WaitForInput(int timeout_ms) final;
  void FlushInput() final { device_.FlushInput(); }
  void SetMouseReporting(uint16_t kinds) final { device_.SetMouseReporting(kinds); }
  int MouseButtons() const final { return device_.MouseButtons(); }
  bool InsertLock() const final { return insert_lock_; }
  void SetInsertLock(bool on) final { insert_lock_ = on; }
  std::string ClipboardText() const final { return device_.ClipboardText(); }
  void SetClipboardText(std::string_view text) final { device_.SetClipboardText(text); }
  void Beep() final;
  void Sleep(int milliseconds) final;
  void Flush() final { device_.Show(grid_); }

 protected:
  const CellGrid& Grid() const { return grid_; }

 private:
  Device& device_;
  CellGrid grid_;
  bool insert_lock_ = false;
};

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_GRID_CONSOLE_H_
