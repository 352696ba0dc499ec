// The operator's date and number display settings ("Orvo.ini" [Usuari] DatCaracter, DatOrdre,
// DecCaracter, MilCaracter), each read from the file the first time it is needed and kept for
// the rest of the run.
#ifndef TEXLISTA_SESSION_DISPLAY_FORMATS_H_
#define TEXLISTA_SESSION_DISPLAY_FORMATS_H_

#include <optional>
#include <string>

#include "util/date_text.h"
#include "util/numeric_mask.h"

namespace texlista::session {

class DisplayFormats {
 public:
  // `user_settings_file` is the system path of "Orvo.ini": KIVROOT + "Orvo.ini".
  explicit DisplayFormats(std::string user_settings_file)
      : user_settings_file_(std::move(user_settings_file)) {}

  const util::DateDisplay& Dates();
  const util::NumberDisplay& Numbers();

 private:
  std::string user_settings_file_;
  std::optional<util::DateDisplay> dates_;
  std::optional<util::NumberDisplay> numbers_;
};

}  // namespace texlista::session

#endif  // TEXLISTA_SESSION_DISPLAY_FORMATS_H_
