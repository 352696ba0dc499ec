// terminal/: the console on a real terminal, and the only code that knows escape sequences. This
// header is the console; beneath it are the terminal as the console's device (terminal_device.h),
// raw mode and its restoring on every way out (tty_guard.h), the dialects of escape sequences
// (dialect.h), the diff renderer (renderer.h, glyphs.h) and the input decoder (input_decoder.h,
// with control_sequence.h, sequence_decoder.h, key_table.h and mouse_report.h). Only start-up and
// the demo programs link it.
//
// The console on the terminal the program runs in: the console's grid (console/grid_console.h)
// over the terminal device, which says what the terminal is shown and how it is put back.
//
// One console at a time; single-threaded.
#ifndef TEXLISTA_TERMINAL_TERMINAL_CONSOLE_H_
#define TEXLISTA_TERMINAL_TERMINAL_CONSOLE_H_

#include <memory>
#include <string_view>

#include "console/grid_console.h"
#include "platform/environment.h"
#include "terminal/terminal_device.h"
#include "util/language.h"
#include "util/status.h"

namespace texlista::terminal {

namespace internal {
// Holds the device before the console that stands on it is built.
struct TerminalDeviceHolder {
  std::unique_ptr<TerminalDevice> Hardware;
};
}  // namespace internal

class TerminalConsole final : private internal::TerminalDeviceHolder,
                              public console::GridConsole {
 public:
  // Takes over the process's controlling terminal (TerminalDevice::Open); the first form takes
  // the process's environment.
  static util::Result<std::unique_ptr<TerminalConsole>> Open(
      std::string_view term, util::Language language = util::Language::kCatalan);
  static util::Result<std::unique_ptr<TerminalConsole>> Open(
      std::string_view term, const platform::Environment& environment, util::Language language);

  static constexpr int kStartAnswersWaitMs = TerminalDevice::kStartAnswersWaitMs;

  // Lends the terminal to a child program: shows pending output, then puts the terminal back in
  // its normal modes (cooked, main screen, cursor shown, mouse off).
  void HandOver() { Hardware->HandOver(Grid()); }
  // Takes the terminal back after the child ended: the console's modes again and a full repaint.
  void TakeBack() { Hardware->TakeBack(Grid()); }

 private:
  explicit TerminalConsole(std::unique_ptr<TerminalDevice> device)
      : TerminalDeviceHolder{std::move(device)}, GridConsole(*Hardware) {}
};

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_TERMINAL_CONSOLE_H_
