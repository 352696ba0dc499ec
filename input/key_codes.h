// KeyCode: what a key or a click is to the rest of the program, a 16-bit signed number.
//
//   0            no key
//   1..255       a character by its code page 850 code; control keys by their control code
//   scan << 8    an extended key (function keys, arrows, ...): the PC keyboard scan code times 256
//   negative     a mouse release inside a field editor: -(column * 100 + row)
//   composite    a click from WaitKey: column * 256 + button * 64 + row, taken as 16 bits
#ifndef TEXLISTA_INPUT_KEY_CODES_H_
#define TEXLISTA_INPUT_KEY_CODES_H_

#include <cstdint>

namespace texlista::input {

using KeyCode = int16_t;

constexpr KeyCode Extended(int scan_code) { return static_cast<KeyCode>(scan_code << 8); }

inline constexpr KeyCode kCtrlC = 3;
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kTab = 9;
inline constexpr KeyCode kEnter = 13;
inline constexpr KeyCode kCtrlV = 22;
inline constexpr KeyCode kCtrlY = 25;
inline constexpr KeyCode kEsc = 27;
inline constexpr KeyCode kSpace = 32;

inline constexpr KeyCode kShiftTab = Extended(0x0F);
inline constexpr KeyCode kAltE = Extended(0x12);
inline constexpr KeyCode kAltF = Extended(0x21);
inline constexpr KeyCode kAltX = Extended(0x2D);
inline constexpr KeyCode kAltC = Extended(0x2E);
inline constexpr KeyCode kF1 = Extended(0x3B);
inline constexpr KeyCode kF2 = Extended(0x3C);
inline constexpr KeyCode kF4 = Extended(0x3E);
inline constexpr KeyCode kF10 = Extended(0x44);
inline constexpr KeyCode kHome = Extended(0x47);
inline constexpr KeyCode kUp = Extended(0x48);
inline constexpr KeyCode kPgUp = Extended(0x49);
inline constexpr KeyCode kLeft = Extended(0x4B);
inline constexpr KeyCode kKeypad5 = Extended(0x4C);
inline constexpr KeyCode kRight = Extended(0x4D);
inline constexpr KeyCode kEnd = Extended(0x4F);
inline constexpr KeyCode kDown = Extended(0x50);
inline constexpr KeyCode kPgDn = Extended(0x51);
inline constexpr KeyCode kIns = Extended(0x52);
inline constexpr KeyCode kDel = Extended(0x53);
inline constexpr KeyCode kShiftF1 = Extended(0x54);
inline constexpr KeyCode kCtrlF1 = Extended(0x5E);
inline constexpr KeyCode kCtrlF4 = Extended(0x61);
inline constexpr KeyCode kAltF1 = Extended(0x68);
inline constexpr KeyCode kAltF4 = Extended(0x6B);
inline constexpr KeyCode kCtrlLeft = Extended(0x73);
inline constexpr KeyCode kCtrlRight = Extended(0x74);
inline constexpr KeyCode kCtrlHome = Extended(0x77);
inline constexpr KeyCode kF11 = Extended(0x85);
inline constexpr KeyCode kF12 = Extended(0x86);

// The character Alt+E stands for.
inline constexpr KeyCode kAltECharacter = 213;

}  // namespace texlista::input

#endif  // TEXLISTA_INPUT_KEY_CODES_H_
