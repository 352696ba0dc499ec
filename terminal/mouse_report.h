// Mouse reports (SGR's CSI < b;x;y M/m and X10's CSI M b x y) as console mouse events.
//
// The terminal reports each press and release on its own; the console's events carry the
// buttons held after the event, so the buttons down are kept here. Wheel and extra buttons are
// dropped. The X10 form's release does not say which button: every button held is released in
// one event.
#ifndef TEXLISTA_TERMINAL_MOUSE_REPORT_H_
#define TEXLISTA_TERMINAL_MOUSE_REPORT_H_

#include <cstdint>
#include <optional>

#include "console/console.h"

namespace texlista::terminal {

class MouseButtonsHeld {
 public:
  // The event of a report: `code` the button code with its modifier and motion bits, `column`
  // and `row` 1-based, `release` whether it reports a button going up. Nothing for a report
  // the console does not pass on (wheel, a position of 0, a release with no button down).
  std::optional<console::InputEvent> Report(uint32_t code, uint32_t column, uint32_t row,
                                            bool release);

 private:
  uint16_t buttons_ = 0;
};

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_MOUSE_REPORT_H_
