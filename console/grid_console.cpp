/*
 * Shows the grid to the device before each wait and sleep, and after a beep so the device rings
 * it.
 */
#include "console/grid_console.h"

namespace texlista::console {

void GridConsole::WaitForInput(int timeout_ms) {
  device_.Show(grid_);
  device_.WaitForInput(grid_, timeout_ms);
}

void GridConsole::Beep() {
  device_.Beep();
  device_.Show(grid_);
}

void GridConsole::Sleep(int milliseconds) {
  device_.Show(grid_);
  device_.Sleep(milliseconds);
}

}  // namespace texlista::console
