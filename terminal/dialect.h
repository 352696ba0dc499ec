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
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace texlista::terminal {

struct Dialect {
  // Written on taking the terminal over and again when the process is continued.
  std::string_view Setup;
  // Undoes setup and everything the console may have switched on since.
  std::string_view Reset;
  std::string_view UnderlineCursor;
  std::string_view BlockCursor;
  // The terminal's own cursor look, for a terminal that did not say which it had.
  std::string_view DefaultCursor;
  // Whether the terminal's own cursor is an underline (the Linux console's) rather than a block.
  bool UnderlineByDefault = false;
  // Bright foreground as bold and bright background as blink, instead of SGR 90-97 / 100-107.
  bool BrightByAttribute;
  // Whether the terminal understands synchronised output (CSI ? 2026 h / l).
  bool SynchronisedOutput;
  // Whether the terminal takes clipboard text (OSC 52).
  bool Clipboard;
  // Written once at the start, before the setup: the requests for the cursor's look (before the
  // alternate screen, where kitty keeps a cursor of its own), for the terminal's identity and for
  // the device attributes, which every terminal answers, last: its answer says the others will
  // not come. Empty where the terminal cannot be asked.
  std::string_view StartQueries = {};
  // False: no colour sequence is ever written; attributes are shown as PlainStyleOf says.
  bool Colour = true;
};


// The cursor's looks, in xterm's numbering (CSI n SP q): 0 the terminal's default, 1 and 2 a
// blinking and a steady block, 3 and 4 an underline, 5 and 6 a bar; kUnknownCursorStyle when
// the terminal did not say.
inline constexpr int kUnknownCursorStyle = -1;
// The sequence that puts back the look the terminal had, `found` (or its default when unknown).
std::string FoundCursorLook(const Dialect& dialect, int found);
// The look that shows the Insert lock: unlike the terminal's own, so the operator sees the
// change. A block where the terminal's cursor is an underline or a bar, an underline where it is
// a block (or not known, as most terminals' default is), blinking as the terminal's does.
std::string_view InsertCursorLook(const Dialect& dialect, int found);

// Offers `utf8` to the terminal's clipboard (OSC 52, Base64); empty where the dialect has none.
std::string ClipboardOffer(const Dialect& dialect, std::string_view utf8);

// The dialect for a value of TERM, with or without colour.
const Dialect& DialectFor(std::string_view term, bool colour = true);
const Dialect& XtermDialect();
const Dialect& LinuxConsoleDialect();

// Whether the environment lets the program use colour: not when NO_COLOR is set to anything but
// the empty text, as that convention has it.
bool ColourWantedByEnvironment(const platform::Environment& environment);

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
// The request for the device attributes, which every terminal answers: on the way out, what the
// terminal sends before its answer is read and dropped.
inline constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";

// Mouse reporting: SGR coordinates (1006) with clicks only (1000) or with every movement (1003).
// Each string brings the terminal from any mouse mode into its own.
inline constexpr std::string_view kMouseOff = "\x1b[?1003l\x1b[?1000l\x1b[?1006l";
inline constexpr std::string_view kMouseClicks = "\x1b[?1003l\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view kMouseMovement = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";

// The kitty keyboard protocol, pushed once the terminal has answered the query in the setup
// (popped by the reset), with what the decoder uses of it: every key as an escape code (8) so
// left Alt and the keypad keys are reported, event types (2) for the release of left Alt, which
// ends a character typed by its code, and the text a key types (16) so Shift and the keyboard
// layout need not be guessed. Not the alternate keys (4). Disambiguation (1) comes with 8. The
// releases of the other keys are dropped by the decoder, and the ones still on their way at the
// end by the drain on the way out (tty_guard.h).
inline constexpr std::string_view kKeyboardProtocolOn = "\x1b[>26u";

// The ANSI colour number (SGR order: black, red, green, yellow, blue, magenta, cyan, white) of
// a PC colour 0-7 (black, blue, green, cyan, red, magenta, brown, grey).
inline constexpr uint8_t kAnsiOfPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_DIALECT_H_
