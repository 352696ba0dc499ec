#include "terminal/dialect.h"

#include <cstdint>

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
    .DefaultCursor = "\x1b[0 q",
    .BrightByAttribute = false,
    .SynchronisedOutput = true,
    .Clipboard = true,
    // The cursor style (DECRQSS), the secondary device attributes (the terminal's identity: GNU
    // screen says 83), then the device attributes.
    .StartQueries = "\x1bP$q q\x1b\\\x1b[>c\x1b[c",
};

// No alternate screen: the reset clears what the program drew instead. The kernel knows only
// mouse mode 1000, but the console asks for movement and SGR coordinates wherever it runs, and an
// emulator that calls itself "linux" would keep them on; switching them off costs nothing.
constexpr Dialect kLinuxConsole{
    .Setup = "\x1b[?7l",
    .Reset = "\x18\x1b[0m\x1b[?1003l\x1b[?1000l\x1b[?1006l\x1b[?7h\x1b[?25h\x1b[H\x1b[2J",
    .UnderlineCursor = "\x1b[?2c",
    .BlockCursor = "\x1b[?6c",
    .DefaultCursor = "\x1b[?0c",
    .UnderlineByDefault = true,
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

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (left > 1) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

// xterm's cursor looks as CSI n SP q, for the styles a terminal can report.
constexpr std::string_view kXtermCursorLooks[] = {"\x1b[0 q", "\x1b[1 q", "\x1b[2 q", "\x1b[3 q",
                                                  "\x1b[4 q", "\x1b[5 q", "\x1b[6 q"};
constexpr int kXtermCursorLookCount = 7;

bool Known(int found) { return found >= 0 && found < kXtermCursorLookCount; }

}  // namespace

std::string FoundCursorLook(const Dialect& dialect, int found) {
  if (!Known(found) || dialect.StartQueries.empty()) return std::string(dialect.DefaultCursor);
  return std::string(kXtermCursorLooks[found]);
}

std::string_view InsertCursorLook(const Dialect& dialect, int found) {
  if (!Known(found) || dialect.StartQueries.empty()) {
    return dialect.UnderlineByDefault ? dialect.BlockCursor : dialect.UnderlineCursor;
  }
  const bool steady = found != 0 && found % 2 == 0;
  const bool block = found <= 2;  // the default (0) is a blinking block
  return kXtermCursorLooks[(block ? 3 : 1) + (steady ? 1 : 0)];
}

std::string ClipboardOffer(const Dialect& dialect, std::string_view utf8) {
  if (!dialect.Clipboard) return {};
  return "\x1b]52;c;" + Base64(utf8) + "\x1b\\";
}

const Dialect& XtermDialect() { return kXterm; }
const Dialect& LinuxConsoleDialect() { return kLinuxConsole; }

const Dialect& DialectFor(std::string_view term, bool colour) {
  // "linux" and its variants ("linux-16color", "linux-m1") name the kernel's console.
  if (term == "linux" || term.starts_with("linux-")) {
    return colour ? kLinuxConsole : kLinuxConsoleWithoutColour;
  }
  return colour ? kXterm : kXtermWithoutColour;
}

bool ColourWantedByEnvironment(const platform::Environment& environment) {
  return environment.Get("NO_COLOR").empty();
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
