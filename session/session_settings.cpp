#include "session/session_settings.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/files.h"
#include "session/ini_file.h"
#include "util/calendar.h"

namespace texlista::session {
namespace {

// The integer value of a text: leading blanks skipped, an optional sign, then the digits up to the
// first other character; no digits give 0. Clamped to 16 bits.
int16_t IntegerValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text[i] - '0'), 32768);
  }
  if (negative) value = -value;
  return static_cast<int16_t>(std::min(value, 32767));
}

std::string FirstThree(std::string_view text) {
  std::string code(text.substr(0, 3));
  code.resize(3, ' ');
  return code;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// On the suite's first systems TERM named the terminal's own folder; on POSIX it names the
// terminal type. It stands in for the folder only when a folder of that name exists.
std::string TerminalFolderFromTerm(const std::string& term) {
  if (term.empty()) return {};
  struct stat info;
  if (::stat(platform::HostPath(term).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return term;
}

std::string KindOfEnvironment(const platform::Environment& environment) {
  if (!environment.Get("HTTP_USER_AGENT").empty()) return "CGI";
  if (!environment.Get("HTTP_ACCEPT").empty()) return "CGI";
  if (!environment.Get("WINDIR").empty()) return "WIN";
  if (!environment.Get("SYSTEMROOT").empty()) return "WIN";
  return "DOS";
}

}  // namespace

bool IsOwnerName(std::string_view name) {
  return name.size() == kOwnerNameLength && std::ranges::none_of(name, [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte < 0x20 || byte == 0x7F || c == ';';
         });
}

std::string CompleteDirectory(std::string directory) {
  if (!directory.empty() && directory.back() != ':' && !platform::IsPathSeparator(directory.back())) {
    directory += '\\';
  }
  return directory;
}

std::array<ColourPair, 5> ParseColourString(std::string_view colours) {
  auto two_digits = [colours](std::size_t at) {
    return at >= colours.size() ? int16_t{0} : IntegerValue(colours.substr(at, 2));
  };
  std::array<ColourPair, 5> table{};
  for (std::size_t k = 0; k < table.size(); ++k) {
    table[k].Foreground = two_digits(4 * k);
    table[k].Background = two_digits(4 * k + 2);
  }
  return table;
}

SessionSettings LoadSessionSettings(const platform::Environment& environment) {
  SessionSettings settings;
  // The root is a prefix of every path the suite builds; like the temporary folder, it gets the
  // separator it was given without, so "/srv/kiv" does not give "/srv/kivFORMS\...".
  settings.RootDir = CompleteDirectory(environment.Get("KIVROOT"));
  settings.ExeDir = environment.Get("KIVEXE");
  settings.TmpDir = CompleteDirectory(environment.Get("KIVTMP"));

  const std::string session_file = settings.TmpDir + "Sessio.ini";
  settings.MenuTitle = IniValue(session_file, "Menu", "Titol");
  settings.MenuTitle.insert(settings.MenuTitle.begin(), ' ');
  settings.MenuTitle.push_back(' ');
  settings.MenuName = IniValue(session_file, "Menu", "NomMenu");
  std::string terminal = IniValue(session_file, "Terminal", "Dir");
  if (terminal.empty()) terminal = TerminalFolderFromTerm(environment.Get("TERM"));
  settings.TerminalDir = CompleteDirectory(terminal);

  if (settings.TmpDir.empty()) settings.TmpDir = settings.TerminalDir;

  const std::string terminal_file = settings.TmpDir + "OrvoTerm.ini";
  const int16_t selection = IntegerValue(IniValue(terminal_file, "Pantalla", "Seleccio"));
  std::string colours =
      IniValue(terminal_file, "Pantalla", "Col" + std::to_string(selection));
  if (colours.empty()) colours = kDefaultColours;
  settings.ColourTable = ParseColourString(colours);

  settings.WorkingDate = util::PackDigits(IniValue(terminal_file, "Sistema", "Data"));

  settings.LanguageCode = FirstThree(IniValue(terminal_file, "Sistema", "Idioma"));
  if (IsBlank(settings.LanguageCode)) {
    settings.LanguageCode =
        FirstThree(IniValue(settings.RootDir + "Orvo.ini", "Usuari", "Idioma"));
  }
  settings.EnvironmentKind = KindOfEnvironment(environment);
  // A value that is not a whole owner name is no owner name: an open of a file that has one
  // then fails with "wrong owner name" and says which file.
  std::string owner = IniValue(settings.RootDir + "Orvo.ini", "Dades", "Propietari");
  if (IsOwnerName(owner)) settings.OwnerName = std::move(owner);
  return settings;
}

}  // namespace texlista::session
