// What every layer above the console draws with: the console, the display-command colour state
// and the window stack, built together once per process by start-up (and once per test).
#ifndef TEXLISTA_CONSOLE_SCREEN_H_
#define TEXLISTA_CONSOLE_SCREEN_H_

#include "console/colours.h"
#include "console/console.h"
#include "console/window_stack.h"
#include "session/session_settings.h"

namespace texlista::console {

struct Screen {
  // The console must outlive the Screen.
  Screen(console::Console& terminal, const session::SessionSettings& settings)
      : Console(terminal),
        Colours(terminal, settings.ColourTable),
        Windows(terminal, settings.TmpDir) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  console::Console& Console;
  ColourSelector Colours;
  WindowStack Windows;
};

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_SCREEN_H_
