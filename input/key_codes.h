// KeyCode: what a key or a click is to the rest of the program, a 16-bit signed number.
//
//   0            no key
//   1..255       a character by its code page 850 code; control keys by their control code
//   scan << 8    an extended key (function keys, arrows, ...): the PC keyboard scan code times 256
//                (console/scan_codes.h, the one table of them)
//   negative     a mouse release inside a field editor: -(column * 100 + row)
//   composite    a click from WaitKey: column * 256 + button * 64 + row, taken as 16 bits
#ifndef TEXLISTA_INPUT_KEY_CODES_H_
#define TEXLISTA_INPUT_KEY_CODES_H_

#include <cstdint>

#include "console/scan_codes.h"

namespace texlista::input {

using KeyCode = int16_t;

constexpr KeyCode Extended(int scan_code) { return static_cast<KeyCode>(scan_code << 8); }

namespace scan = console::scan;
// The extended key of `scan_code` with the modifiers `control_state` (console::ControlKey bits).
constexpr KeyCode ExtendedWith(uint8_t scan_code, uint16_t control_state) {
  return Extended(scan::ModifiedScanCode(scan_code, control_state));
}

inline constexpr KeyCode kCtrlC = 3;
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kTab = 9;
inline constexpr KeyCode kEnter = 13;
inline constexpr KeyCode kCtrlV = 22;
inline constexpr KeyCode kCtrlY = 25;
inline constexpr KeyCode kEsc = 27;
inline constexpr KeyCode kSpace = 32;

inline constexpr KeyCode kShiftTab = Extended(scan::kTab);
inline constexpr KeyCode kAltE = Extended(scan::Letter('e'));
inline constexpr KeyCode kAltF = Extended(scan::Letter('f'));
inline constexpr KeyCode kAltX = Extended(scan::Letter('x'));
inline constexpr KeyCode kAltC = Extended(scan::Letter('c'));
inline constexpr KeyCode kF1 = Extended(scan::kF1);
inline constexpr KeyCode kF2 = Extended(scan::FunctionKey(2));
inline constexpr KeyCode kF4 = Extended(scan::FunctionKey(4));
inline constexpr KeyCode kF10 = Extended(scan::kF10);
inline constexpr KeyCode kHome = Extended(scan::kHome);
inline constexpr KeyCode kUp = Extended(scan::kUp);
inline constexpr KeyCode kPgUp = Extended(scan::kPgUp);
inline constexpr KeyCode kLeft = Extended(scan::kLeft);
inline constexpr KeyCode kKeypad5 = Extended(scan::kKeypad5);
inline constexpr KeyCode kRight = Extended(scan::kRight);
inline constexpr KeyCode kEnd = Extended(scan::kEnd);
inline constexpr KeyCode kDown = Extended(scan::kDown);
inline constexpr KeyCode kPgDn = Extended(scan::kPgDn);
inline constexpr KeyCode kIns = Extended(scan::kIns);
inline constexpr KeyCode kDel = Extended(scan::kDel);
inline constexpr KeyCode kShiftF1 = Extended(scan::kShiftF1);
inline constexpr KeyCode kCtrlF1 = Extended(scan::kCtrlF1);
inline constexpr KeyCode kCtrlF4 = ExtendedWith(scan::FunctionKey(4), console::kLeftCtrl);
inline constexpr KeyCode kAltF1 = Extended(scan::kAltF1);
inline constexpr KeyCode kAltF4 = ExtendedWith(scan::FunctionKey(4), console::kLeftAlt);
inline constexpr KeyCode kCtrlLeft = Extended(scan::kCtrlLeft);
inline constexpr KeyCode kCtrlRight = Extended(scan::kCtrlRight);
inline constexpr KeyCode kCtrlHome = Extended(scan::kCtrlHome);
inline constexpr KeyCode kF11 = Extended(scan::kF11);
inline constexpr KeyCode kF12 = Extended(scan::kF12);

// The character Alt+E stands for.
inline constexpr KeyCode kAltECharacter = 213;

}  // namespace texlista::input

#endif  // TEXLISTA_INPUT_KEY_CODES_H_
