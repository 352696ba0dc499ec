/*
 * Builds the date and number display rules from the user settings file's Usuari section the first
 * time each is asked for, and keeps them so later calls reuse them without rereading the file.
 */
#include "startup/session/display_formats.h"

#include "startup/session/ini_file.h"

namespace texlista::startup {

const util::DateDisplay& DisplayFormats::Dates() {
  if (!dates_) {
    // Read only on this first call, so a change to the settings file afterwards is not seen.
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

}  // namespace texlista::startup
