/*
 * Turns one terminal mouse report into a console mouse event, keeping the buttons held across
 * calls so each event carries the buttons down after it. A press adds its button, a release
 * removes it, and a motion report leaves the set unchanged.
 */
#include "terminal/mouse_report.h"

#include <algorithm>

namespace texlista::terminal {

std::optional<console::InputEvent> MouseButtonsHeld::Report(uint32_t code, uint32_t column,
                                                            uint32_t row, bool release) {
  if ((code & (64 | 128)) != 0) return std::nullopt;  // wheel, extra buttons
  if (column == 0 || row == 0) return std::nullopt;
  console::MouseEvent mouse;
  // Clamped so a large SGR coordinate stays positive in int16_t instead of wrapping.
  mouse.Row = static_cast<int16_t>(std::min<uint32_t>(row, INT16_MAX));
  mouse.Column = static_cast<int16_t>(std::min<uint32_t>(column, INT16_MAX));
  if ((code & 4) != 0) mouse.ControlState |= console::kShift;
  if ((code & 8) != 0) mouse.ControlState |= console::kLeftAlt;
  if ((code & 16) != 0) mouse.ControlState |= console::kLeftCtrl;
  constexpr uint16_t kButtonOfCode[4] = {console::kLeftButton, console::kMiddleButton,
                                         console::kRightButton, 0};
  // Code 3 names no button. On a release it clears every button held, e.g. with left and right
  // down, Changed holds both and Buttons becomes 0.
  const uint16_t button = kButtonOfCode[code & 3];
  // Motion sets no Changed and leaves buttons_ as it is.
  if ((code & 32) != 0) {
    mouse.Kind = console::kMouseMove;
  } else if (release) {
    // The X10 form does not say which button went up.
    mouse.Changed = button != 0 ? button : buttons_;
    if (mouse.Changed == 0) return std::nullopt;
    buttons_ &= ~mouse.Changed;
    mouse.Kind = console::kMouseRelease;
  } else {
    if (button == 0) return std::nullopt;
    buttons_ |= button;
    mouse.Changed = button;
    mouse.Kind = console::kMousePress;
  }
  mouse.Buttons = buttons_;
  return console::InputEvent::OfMouse(mouse);
}

}  // namespace texlista::terminal
