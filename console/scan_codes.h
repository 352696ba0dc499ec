// The PC keyboard's scan codes: the one table of them in the program.
//
// A key event carries the scan code of the key pressed (KeyEvent::ScanCode) beside its
// character and the modifiers held. The terminal's input decoder produces them from escape
// sequences, the in-memory console is scripted with them, and the key codes the program reads
// (input/key_codes.h, scan code times 256) are built from them. The decoder reports a key by its
// unmodified scan code and the modifiers; ModifiedScanCode() gives the code a PC keyboard sends
// for the combinations that have one of their own (Ctrl+Left, Alt+F1, Shift+F12, ...).
#ifndef TEXLISTA_CONSOLE_SCAN_CODES_H_
#define TEXLISTA_CONSOLE_SCAN_CODES_H_

#include <array>
#include <cstdint>
#include <optional>

#include "console/console.h"

namespace texlista::console::scan {

inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;  // also Shift+Tab
inline constexpr uint8_t kEnter = 0x1C;

inline constexpr uint8_t kF1 = 0x3B;  // F1..F10 follow one another, up to 0x44
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;

// The cursor block; the keypad gives the same codes with NumLock off.
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kKeypad5 = 0x4C;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;

// Codes of their own for a key with a modifier (see ModifiedScanCode).
inline constexpr uint8_t kShiftF1 = 0x54;
inline constexpr uint8_t kCtrlF1 = 0x5E;
inline constexpr uint8_t kAltF1 = 0x68;
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
inline constexpr uint8_t kCtrlHome = 0x77;
inline constexpr uint8_t kShiftF11 = 0x87;
inline constexpr uint8_t kCtrlF11 = 0x89;
inline constexpr uint8_t kAltF11 = 0x8B;

// F1..F12, for n in 1..12.
constexpr uint8_t FunctionKey(int n) {
  return static_cast<uint8_t>(n <= 10 ? kF1 + n - 1 : kF11 + n - 11);
}

// The letter keys a..z.
inline constexpr std::array<uint8_t, 26> kLetters = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
// The key of an ASCII letter, either case. REQUIRES: `letter` is one.
constexpr uint8_t Letter(char letter) { return kLetters[(letter | 0x20) - 'a']; }

// The keypad's digit keys 0-9 in their cursor meaning (NumLock off): Ins, End, Down, PgDn, Left,
// 5, Right, Home, Up, PgUp. With left Alt held they type a character by its decimal code.
inline constexpr std::array<uint8_t, 10> kKeypadDigits = {
    kIns, kEnd, kDown, kPgDn, kLeft, kKeypad5, kRight, kHome, kUp, kPgUp,
};
// The digit of a keypad key in its cursor meaning; nothing for any other key.
constexpr std::optional<uint8_t> KeypadDigitOf(uint8_t scan_code) {
  for (uint8_t digit = 0; digit < kKeypadDigits.size(); ++digit) {
    if (kKeypadDigits[digit] == scan_code) return digit;
  }
  return std::nullopt;
}

// Keys whose code changes with a modifier: the amount added to the codes first..last with Alt,
// with Ctrl and with Shift (0: the key stays as it is). Alt wins over Ctrl, Ctrl over Shift.
struct ModifiedKeys {
  uint8_t First;
  uint8_t Last;
  uint8_t Alt;
  uint8_t Ctrl;
  uint8_t Shift;
};
inline constexpr std::array<ModifiedKeys, 5> kModifiedKeys = {{
    {kF1, kF10, kAltF1 - kF1, kCtrlF1 - kF1, kShiftF1 - kF1},
    {kF11, kF12, kAltF11 - kF11, kCtrlF11 - kF11, kShiftF11 - kF11},
    {kHome, kHome, 0, kCtrlHome - kHome, 0},
    {kLeft, kLeft, 0, kCtrlLeft - kLeft, 0},
    {kRight, kRight, 0, kCtrlRight - kRight, 0},
}};

// The code a PC keyboard sends for `scan_code` with the modifiers `control_state` (ControlKey
// bits); the code itself for a key without a code of its own for them.
constexpr uint8_t ModifiedScanCode(uint8_t scan_code, uint16_t control_state) {
  for (const ModifiedKeys& keys : kModifiedKeys) {
    if (scan_code < keys.First || scan_code > keys.Last) continue;
    const uint8_t added = (control_state & kAnyAlt) != 0    ? keys.Alt
                          : (control_state & kAnyCtrl) != 0 ? keys.Ctrl
                          : (control_state & kShift) != 0   ? keys.Shift
                                                            : 0;
    return static_cast<uint8_t>(scan_code + added);
  }
  return scan_code;
}

}  // namespace texlista::console::scan

#endif  // TEXLISTA_CONSOLE_SCAN_CODES_H_
