// What the keys a terminal sends mean: the tables that map a byte, a character or the final
// byte and number of an escape sequence to the key a PC keyboard would report (its character,
// scan code and modifiers), and the few rules that go with them (a letter with Alt loses its
// character, one with Ctrl becomes its control byte, a keypad digit with left Alt is the keypad
// key in its cursor meaning). No state: the modifier keys held and the mouse buttons down are
// the sequence decoder's (sequence_decoder.h).
#ifndef TEXLISTA_TERMINAL_KEY_TABLE_H_
#define TEXLISTA_TERMINAL_KEY_TABLE_H_

#include <cstdint>
#include <optional>

#include "console/console.h"

namespace texlista::terminal::keys {

// A key as the console reports it; State is added to the modifiers the sequence gives.
struct Key {
  uint8_t Character;
  uint8_t ScanCode;
  uint16_t State = 0;
};

extern const Key kEnter;
extern const Key kTab;
extern const Key kBackspace;
extern const Key kEsc;
extern const Key kShiftTab;

// The event of `key` with the modifiers `state` added.
console::InputEvent EventOf(const Key& key, uint16_t state);

// A character typed with the modifiers `state`. Letters with Alt lose their character, so they
// become extended keys; with Ctrl they become their control byte, as a terminal sends them.
// Nothing for a control character or a character code page 850 lacks.
std::optional<console::InputEvent> CharacterEvent(char32_t c, uint16_t state);

// The event of a byte below 0x80 other than ESC, if it gives one: CR and LF Enter, HT Tab, DEL
// and BS Backspace, 0x01-0x1A Ctrl+letter, a printable character as itself.
std::optional<console::InputEvent> AsciiEvent(uint8_t b, uint16_t state);

// The keypad key of `digit` in its cursor meaning, with left Alt: a digit of a character typed
// by its code. REQUIRES: 0 <= digit <= 9.
console::InputEvent KeypadDigitWithAlt(int digit, uint16_t state);

// The same event with left Alt held (a letter losing its character); mouse events unchanged.
console::InputEvent WithAlt(console::InputEvent event);

// The key named by the final byte of a CSI or SS3 sequence (arrows, Home, End, keypad 5,
// F1-F4); nothing for any other final byte.
std::optional<console::InputEvent> FinalKey(char final, uint16_t state);

// The function key of PuTTY's SCO mode, CSI M .. X for F1-F12; nothing for another final byte.
std::optional<console::InputEvent> ScoFunctionKey(char final);

// The key of CSI n ~ (VT220, Linux console, screen, rxvt); nothing for an unknown number.
std::optional<console::InputEvent> TildeKey(uint32_t number, uint16_t state);

// The keypad's keys other than the digits in the application keypad's SS3 form (ESC O M ...).
std::optional<console::InputEvent> Ss3KeypadKey(char final, uint16_t state);

// The kitty keyboard protocol's numbers for the keypad (the digits first) and for the modifier
// keys; code points from kKittyFunctional on are its functional keys.
inline constexpr uint32_t kKittyKeypad0 = 57399;
inline constexpr uint32_t kKittyLeftShift = 57441;
inline constexpr uint32_t kKittyLeftAlt = 57443;
inline constexpr uint32_t kKittyFunctional = 0xE000;

// The kitty protocol's keypad keys after the digits (57409-57427); nothing for other numbers.
std::optional<console::InputEvent> KittyKeypadKey(uint32_t code, uint16_t state);

// The control-state bit a kitty modifier key (57441-57452) stands for: 0 for super, hyper and
// meta; nothing when `code` is not a modifier key.
std::optional<uint16_t> KittyModifierBit(uint32_t code);

}  // namespace texlista::terminal::keys

#endif  // TEXLISTA_TERMINAL_KEY_TABLE_H_
