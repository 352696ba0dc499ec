/*
 * Builds each display format on its first request from two [Usuari] settings and returns the kept
 * one afterwards.
 */
#include "session/display_formats.h"

#include "session/ini_file.h"

namespace texlista::session {

const util::DateDisplay& DisplayFormats::Dates() {
  // Each IniValue call reads the file afresh: two reads on the first call, none afterwards.
  if (!dates_) {
    dates_ = util::MakeDateDisplay(IniValue(user_settings_file_, "Usuari", "DatCaracter"),
                                   IniValue(user_settings_file_, "Usuari", "DatOrdre"));
  }
  return *dates_;
}

const util::NumberDisplay& DisplayFormats::Numbers() {
  if (!numbers_) {
    numbers_ = util::MakeNumberDisplay(IniValue(user_settings_file_, "Usuari", "DecCaracter"),
                                       IniValue(user_settings_file_, "Usuari", "MilCaracter"));
  }
  return *numbers_;
}

}  // namespace texlista::session
