// Arbitrary bytes as a settings file (Sessio.ini, OrvoTerm.ini, Orvo.ini) and as the language
// catalogue: every lookup the program makes gives a value or nothing, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "session/catalogue.h"
#include "session/ini_file.h"
#include "session/session_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using texlista::session::IniValueIn;
  using texlista::session::TranslateIn;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kLookups[][2] = {
      {"Menu", "NomMenu"},     {"Menu", "Titol"},        {"Pantalla", "Seleccio"},
      {"Pantalla", "Col1"},    {"Sistema", "Data"},      {"Sistema", "Idioma"},
      {"Terminal", "Dir"},     {"Usuari", "DatOrdre"},   {"Usuari", "DecCaracter"},
      {"", ""},                {"[", "="},               {"a", "a"}};
  for (const auto& lookup : kLookups) {
    (void)texlista::session::ParseColourString(IniValueIn(content, lookup[0], lookup[1]));
  }
  // A key taken from the content itself, so that lookups also find what is there.
  const std::string_view head = content.substr(0, content.find('\n'));
  (void)IniValueIn(content, head, head.substr(0, head.find('=')));
  for (const std::string_view language : {"SPA", "GLG", "OCI", "CAT", ""}) {
    (void)TranslateIn(content, language, head.substr(0, head.find(',')));
    (void)TranslateIn(content, language, "Data");
  }
  return 0;
}
