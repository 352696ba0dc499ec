/*
 * Opens the terminal device first and, only if that succeeds, builds the console on it; the short
 * Open form reads the process's environment and passes it to the long one.
 */
#include "terminal/terminal_console.h"

#include <utility>

namespace texlista::terminal {

util::Result<std::unique_ptr<TerminalConsole>> TerminalConsole::Open(std::string_view term,
                                                                     util::Language language) {
  return Open(term, platform::ProcessEnvironment(), language);
}

util::Result<std::unique_ptr<TerminalConsole>> TerminalConsole::Open(
    std::string_view term, const platform::Environment& environment, util::Language language) {
  util::Result<std::unique_ptr<TerminalDevice>> device =
      TerminalDevice::Open(term, environment, language);
  // When the device fails to open, its status goes back unchanged and no console is made.
  if (!device.ok()) return device.status();
  // Plain new, since std::make_unique cannot reach the private constructor.
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(std::move(*device)));
}

}  // namespace texlista::terminal
