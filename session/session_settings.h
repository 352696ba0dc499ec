// The operator's session as the suite describes it in environment variables and settings files,
// gathered once at start-up and read-only afterwards.
//
// Sources (all values code page 850):
//   RootDir      KIVROOT, unchanged: a plain prefix, so it must end in a separator
//   ExeDir       KIVEXE, unchanged
//   TmpDir       KIVTMP completed with a separator; when empty, TerminalDir
//   TerminalDir  TmpDir-before-fallback + "Sessio.ini" [Terminal] Dir; else TERM when that names
//                a folder; completed with a separator
//   MenuTitle    " " + "Sessio.ini" [Menu] Titol + " "
//   MenuName     "Sessio.ini" [Menu] NomMenu
//   ColourTable  "OrvoTerm.ini" [Pantalla] Col<Seleccio>, default "15000700000700070007"
//   WorkingDate  packed "OrvoTerm.ini" [Sistema] Data (no bytes when missing)
//   LanguageCode "OrvoTerm.ini" [Sistema] Idioma, else KIVROOT "Orvo.ini" [Usuari] Idioma;
//                three characters, blank-padded
//   EnvironmentKind "CGI" (HTTP_USER_AGENT or HTTP_ACCEPT), "WIN" (WINDIR or SYSTEMROOT), "DOS"
//   OwnerName    KIVROOT "Orvo.ini" [Dades] Propietari when IsOwnerName holds for it, else empty
//                (no owner name)
#ifndef TEXLISTA_SESSION_SESSION_SETTINGS_H_
#define TEXLISTA_SESSION_SESSION_SETTINGS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "util/language.h"

namespace texlista::session {

struct ColourPair {
  int16_t Foreground = 0;
  int16_t Background = 0;

  friend bool operator==(const ColourPair&, const ColourPair&) = default;
};

inline constexpr std::string_view kDefaultColours = "15000700000700070007";

// The owner name every open of a record file gives, when the installation sets one, is exactly
// this many characters.
inline constexpr std::size_t kOwnerNameLength = 4;

// True for a name the program can give as its owner name: four characters that a settings file
// can hold, so none a control character (the line ends) and no ";" (it starts a comment).
bool IsOwnerName(std::string_view name);

struct SessionSettings {
  std::string RootDir;
  std::string ExeDir;
  std::string TmpDir;
  std::string TerminalDir;
  std::string MenuTitle;
  std::string MenuName;
  std::array<ColourPair, 5> ColourTable{};
  std::string WorkingDate;  // packed digits, 4 bytes when set
  std::string LanguageCode = "   ";
  std::string EnvironmentKind = "DOS";
  std::string OwnerName;  // four characters, or empty for none

  util::Language Language() const { return util::LanguageFromCode(LanguageCode); }
};

// Reads the environment and the settings files into a complete SessionSettings.
SessionSettings LoadSessionSettings(const platform::Environment& environment);

// Appends "\" to a directory prefix that is neither empty nor already ends in ":" or a
// separator.
std::string CompleteDirectory(std::string directory);

// The five colour pairs of a colour string: group k of four digits holds the foreground of pair
// k in its first two digits and the background in its last two; missing digits count as 0.
std::array<ColourPair, 5> ParseColourString(std::string_view colours);

}  // namespace texlista::session

#endif  // TEXLISTA_SESSION_SESSION_SETTINGS_H_
