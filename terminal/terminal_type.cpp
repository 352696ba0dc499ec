#include "terminal/terminal_type.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "util/cp850.h"

namespace texlista::terminal {
namespace {

// Families that take the console's sequences whether or not this machine describes them; a name
// is one of them when it starts with the text (letters compared without case).
constexpr std::string_view kKnownFamilies[] = {
    "xterm", "screen", "tmux",    "rxvt",   "kitty",   "foot",    "alacritty", "linux",
    "putty", "gnome",  "konsole", "vte",    "wezterm", "ghostty", "mintty",
};

constexpr std::string_view kSystemFolders[] = {"/etc/terminfo", "/lib/terminfo",
                                               "/usr/share/terminfo"};

// The curses library reads no more of an entry than this.
constexpr std::size_t kLargestEntry = 128 * 1024;

// The string capability `cursor_address` (cup) is the eleventh of the standard order.
constexpr int kCursorAddress = 10;

constexpr int kMagicShortNumbers = 0432;
constexpr int kMagicLongNumbers = 01036;

const char kTerminalsThatWork[] =
    "; run the program in a terminal such as xterm, the Linux console, tmux or screen";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsKnownFamily(std::string_view term) {
  for (const std::string_view family : kKnownFamilies) {
    if (StartsWithFolded(term, family)) return true;
  }
  // st names its entries "st" and "st-…"; a bare prefix would take in unrelated names.
  if (term == "st" || term.starts_with("st-")) return true;
  // vt100 to vt5xx and their variants (vt100-am, vt220-8bit); not vt52, which has other sequences.
  return term.size() >= 5 && StartsWithFolded(term, "vt") && term[2] >= '1' && term[2] <= '5' &&
         IsDigit(term[3]) && IsDigit(term[4]);
}

// TERM as it may be shown in a message: control characters would act on the operator's terminal.
std::string Printable(std::string_view term) {
  std::string shown;
  for (const char c : term) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return shown;
}

// A name the folders may be asked for: no path of its own.
bool IsEntryName(std::string_view term) {
  return !term.empty() && term != "." && term != ".." && term.find('/') == std::string_view::npos;
}

std::optional<std::string> ReadEntryIn(const std::filesystem::path& folder, std::string_view term) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term[0]);
  const std::string letter(1, term[0]);
  const std::string hex = {kHex[first >> 4], kHex[first & 15]};
  for (const std::string& sub : {letter, hex}) {
    const std::filesystem::path path = folder / sub / std::string(term);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::string bytes(kLargestEntry, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }
  return std::nullopt;
}

int Short(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<uint8_t>(bytes[at]);
  const auto high = static_cast<uint8_t>(bytes[at + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

}  // namespace

TerminfoVariables TerminfoVariablesOfEnvironment(const platform::Environment& environment) {
  // Host paths: back to UTF-8 from the environment's code page 850.
  auto get = [&environment](const char* name) { return util::ToUtf8(environment.Get(name)); };
  return {get("TERMINFO"), get("HOME"), get("TERMINFO_DIRS")};
}

std::vector<std::filesystem::path> TerminfoFolders(const TerminfoVariables& variables) {
  std::vector<std::filesystem::path> folders;
  if (!variables.Terminfo.empty()) folders.emplace_back(variables.Terminfo);
  if (!variables.Home.empty()) folders.push_back(std::filesystem::path(variables.Home) / ".terminfo");
  std::string_view dirs = variables.TerminfoDirs;
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    // An empty element stands for the machine's own folders, which come last anyway.
    if (const std::string_view dir = dirs.substr(0, colon); !dir.empty()) folders.emplace_back(dir);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  for (const std::string_view folder : kSystemFolders) folders.emplace_back(folder);
  return folders;
}

TerminfoEntry ReadTerminfoEntry(std::string_view bytes) {
  // Six little-endian 16-bit numbers: magic, sizes of the names, the booleans, the numbers and
  // the string offsets, and the size of the string table. Then the names, one byte per boolean,
  // a byte to make the numbers start at an even offset, the numbers (2 bytes each, 4 in the
  // format with long numbers), and a 16-bit offset per string, negative when it is absent.
  constexpr std::size_t kHeader = 12;
  if (bytes.size() < kHeader) return TerminfoEntry::kUnreadable;
  const int magic = Short(bytes, 0);
  if (magic != kMagicShortNumbers && magic != kMagicLongNumbers) return TerminfoEntry::kUnreadable;
  const int names = Short(bytes, 2);
  const int booleans = Short(bytes, 4);
  const int numbers = Short(bytes, 6);
  const int strings = Short(bytes, 8);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0) return TerminfoEntry::kUnreadable;
  std::size_t at = kHeader + static_cast<std::size_t>(names) + static_cast<std::size_t>(booleans);
  at += at % 2;
  at += static_cast<std::size_t>(numbers) * (magic == kMagicLongNumbers ? 4 : 2);
  if (at + static_cast<std::size_t>(strings) * 2 > bytes.size()) return TerminfoEntry::kUnreadable;
  if (strings <= kCursorAddress) return TerminfoEntry::kNoCursorAddressing;
  return Short(bytes, at + kCursorAddress * 2) >= 0 ? TerminfoEntry::kCursorAddressing
                                                    : TerminfoEntry::kNoCursorAddressing;
}

util::Status CheckTerminalType(std::string_view term,
                               const std::vector<std::filesystem::path>& folders) {
  const std::string named = "TERM=" + Printable(term) + ": ";
  if (term.empty() || term == "dumb") {
    return util::Status::Failure(named + "this terminal cannot position its cursor" +
                                 kTerminalsThatWork);
  }
  if (IsKnownFamily(term)) return util::Status::Ok();
  if (IsEntryName(term)) {
    for (const std::filesystem::path& folder : folders) {
      const std::optional<std::string> entry = ReadEntryIn(folder, term);
      if (!entry) continue;
      // An entry this check cannot read is no sign of a terminal that cannot move its cursor.
      if (ReadTerminfoEntry(*entry) != TerminfoEntry::kNoCursorAddressing) {
        return util::Status::Ok();
      }
      return util::Status::Failure(named + "this terminal cannot position its cursor" +
                                   kTerminalsThatWork);
    }
  }
  return util::Status::Failure(named + "this type of terminal is not known on this machine" +
                               " (no terminfo entry)" + kTerminalsThatWork +
                               ", or set TERM to the type of yours");
}

}  // namespace texlista::terminal
