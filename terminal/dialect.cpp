#include "terminal/dialect.h"

#include <cstdlib>

namespace texlista::terminal {
namespace {

// Alternate screen (1049) and no auto-wrap (7): writing the last column must not scroll.
// Bracketed paste (2004); Alt with a key as ESC before it (1036), which xterm does not do by
// default; modified keys reported as CSI 27;mods;code ~ (modifyOtherKeys 1), the one form of Alt
// with a letter that tmux passes on (with its extended keys on); and the kitty keyboard protocol
// query, whose answer the console waits for nowhere: terminals that do not know it ignore it.
constexpr Dialect kXterm{
    .Setup = "\x1b[?1049h\x1b[?7l\x1b[?2004h\x1b[?1036h\x1b[>4;1m\x1b[?u",
    // CAN first aborts a sequence cut short by a signal; then synchronised output, attributes,
    // mouse, bracketed paste, Alt as ESC, modified keys, the keyboard protocol, auto-wrap, cursor
    // visibility, and the normal screen. The cursor's look is the console's to put back
    // (CursorStyleQuery). Whether the normal screen comes back cannot be known (screen's altscreen
    // is off by default, tmux's alternate-screen can be switched off, some terminfo entries lack
    // it, xterm has titeInhibit): so what the program drew is cleared first, unseen where the
    // alternate screen is left next, and not left for the shell to write over where there is none.
    .Reset =
        "\x18\x1b[?2026l\x1b[0m\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l\x1b[?2004l"
        "\x1b[?1036l\x1b[>4m\x1b[<u\x1b[?7h\x1b[?25h\x1b[H\x1b[2J\x1b[?1049l",
    .UnderlineCursor = "\x1b[3 q",
    .BlockCursor = "\x1b[1 q",
    .ResizeRequest = "\x1b[8;25;80t",
    .BrightByAttribute = false,
    .SynchronisedOutput = true,
    .Clipboard = true,
    // The request for the cursor style (DECRQSS), then for the device attributes, which every
    // terminal answers: that answer coming first says the request will not be answered.
    .CursorStyleQuery = "\x1bP$q q\x1b\\\x1b[c",
};

// No alternate screen: the reset clears what the program drew instead. The kernel knows only
// mouse mode 1000, but the console asks for movement and SGR coordinates wherever it runs, and an
// emulator that calls itself "linux" would keep them on; switching them off costs nothing.
constexpr Dialect kLinuxConsole{
    .Setup = "\x1b[?7l",
    .Reset = "\x18\x1b[0m\x1b[?1003l\x1b[?1000l\x1b[?1006l\x1b[?7h\x1b[?0c\x1b[?25h\x1b[H"
             "\x1b[2J",
    .UnderlineCursor = "\x1b[?2c",
    .BlockCursor = "\x1b[?6c",
    .ResizeRequest = "",
    .BrightByAttribute = true,
    .SynchronisedOutput = false,
    .Clipboard = false,
};

constexpr Dialect WithoutColour(Dialect dialect) {
  dialect.Colour = false;
  return dialect;
}

constexpr Dialect kXtermWithoutColour = WithoutColour(kXterm);
constexpr Dialect kLinuxConsoleWithoutColour = WithoutColour(kLinuxConsole);

// How light each PC colour looks (0-255): the luma of the standard 16-colour palette, so that
// blue counts as darker than red and dark grey as darker than brown.
constexpr uint8_t kLightness[16] = {0, 19, 100, 119, 51, 70, 101, 170,
                                    85, 104, 185, 204, 136, 155, 236, 255};

}  // namespace

const Dialect& XtermDialect() { return kXterm; }
const Dialect& LinuxConsoleDialect() { return kLinuxConsole; }

const Dialect& DialectFor(std::string_view term, bool colour) {
  // "linux" and its variants ("linux-16color", "linux-m1") name the kernel's console.
  if (term == "linux" || term.starts_with("linux-")) {
    return colour ? kLinuxConsole : kLinuxConsoleWithoutColour;
  }
  return colour ? kXterm : kXtermWithoutColour;
}

bool ColourWantedByEnvironment() {
  const char* no_colour = std::getenv("NO_COLOR");
  return no_colour == nullptr || *no_colour == '\0';
}

PlainStyle PlainStyleOf(uint8_t attribute) {
  const int fore = attribute & 0x0F;
  const int back = attribute >> 4;
  PlainStyle style;
  style.Reverse = kLightness[back] > kLightness[fore];
  const int lighter = style.Reverse ? back : fore;
  // Dark grey is bright only by number; as text it is dimmer than grey.
  style.Bold = (lighter & 8) != 0 && lighter != 8;
  return style;
}

}  // namespace texlista::terminal
