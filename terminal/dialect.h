// The escape sequences of the terminals the console runs on, as one table per kind of terminal.
//
// Two kinds: terminal emulators that follow xterm (tmux, screen, and the graphical ones), and
// the Linux text console (TERM=linux), which lacks the alternate screen, bright colours by number,
// the cursor-style sequence and clipboard access, and has its own ways for each.
//
// Either kind also comes without colour, for the NO_COLOR convention: then the renderer writes no
// colour at all and shows each colour attribute as plain, bold or reverse text (PlainStyleOf).
//
// Everything the console switches on is switched off by `Reset`, which is written as one block
// on every way out, also from signal handlers; it therefore has to make sense whatever state the
// terminal was left in (even in the middle of an escape sequence, which CAN aborts).
#ifndef TEXLISTA_TERMINAL_DIALECT_H_
#define TEXLISTA_TERMINAL_DIALECT_H_

#include <cstdint>
#include <string_view>

namespace texlista::terminal {

struct Dialect {
  // Written on taking the terminal over and again when the process is continued.
  std::string_view Setup;
  // Undoes setup and everything the console may have switched on since.
  std::string_view Reset;
  std::string_view UnderlineCursor;
  std::string_view BlockCursor;
  // Asks the terminal's window to become 25 rows by 80 columns; empty where there is no window.
  std::string_view ResizeRequest;
  // Bright foreground as bold and bright background as blink, instead of SGR 90-97 / 100-107.
  bool BrightByAttribute;
  // Whether the terminal understands synchronised output (CSI ? 2026 h / l).
  bool SynchronisedOutput;
  // Whether the terminal takes clipboard text (OSC 52).
  bool Clipboard;
  // Asks for the cursor's look, which the console then puts back at the end instead of the
  // terminal's default; empty where the terminal cannot be asked (the reset then sets it).
  std::string_view CursorStyleQuery = {};
  // False: no colour sequence is ever written; attributes are shown as PlainStyleOf says.
  bool Colour = true;
};


// The dialect for a value of TERM, with or without colour.
const Dialect& DialectFor(std::string_view term, bool colour = true);
const Dialect& XtermDialect();
const Dialect& LinuxConsoleDialect();

// Whether the environment lets the program use colour: not when NO_COLOR is set to anything but
// the empty text, as that convention has it.
bool ColourWantedByEnvironment();

// How a colour attribute (background in the high nibble, foreground in the low, PC colour
// numbers) shows without colour. The colour slots differ by which of the pair is lighter and by
// brightness, not by hue: a background lighter than its text (the reverse slots, the field being
// edited, a pick list's bar, message boxes) is reverse video; a pair whose lighter colour is a
// bright one (the highlight slot, bright white on black) is bold; the normal slot is plain. So
// every slot of the default table, and of tables that keep its light-and-dark pattern in other
// hues, stays distinguishable.
struct PlainStyle {
  bool Bold = false;
  bool Reverse = false;
  bool operator==(const PlainStyle&) const = default;
};
PlainStyle PlainStyleOf(uint8_t attribute);

// Sequences the same on every terminal.
inline constexpr std::string_view kSyncBegin = "\x1b[?2026h";
inline constexpr std::string_view kSyncEnd = "\x1b[?2026l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kClearAll = "\x1b[0m\x1b[H\x1b[2J";
inline constexpr std::string_view kBell = "\a";

// Mouse reporting: SGR coordinates (1006) with clicks only (1000) or with every movement (1003).
// Each string brings the terminal from any mouse mode into its own.
inline constexpr std::string_view kMouseOff = "\x1b[?1003l\x1b[?1000l\x1b[?1006l";
inline constexpr std::string_view kMouseClicks = "\x1b[?1003l\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view kMouseMovement = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";

// The kitty keyboard protocol, pushed once the terminal has answered the query in the setup
// (popped by the reset): disambiguate (1), event types (2), every key as an escape code (8) so
// left Alt and the keypad keys are reported, and the text a key types (16) so Shift and the
// keyboard layout need not be guessed.
inline constexpr std::string_view kKeyboardProtocolOn = "\x1b[>27u";

// The ANSI colour number (SGR order: black, red, green, yellow, blue, magenta, cyan, white) of
// a PC colour 0-7 (black, blue, green, cyan, red, magenta, brown, grey).
inline constexpr uint8_t kAnsiOfPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_DIALECT_H_
