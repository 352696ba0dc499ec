// session/: what every layer above the platform reads about the session. This header is the
// Session object; beside it are the settings files (ini_file.h), the session settings gathered
// at start-up (session_settings.h), the language catalogue (catalogue.h) and the operator's date
// and number display formats (display_formats.h).
//
// The process-wide state of the session that every subsystem reads: the settings gathered at
// start-up, the program's identifier, the clock, the display formats and the language catalogue.
//
// Start-up builds one Session and hands it down by reference; a test builds its own with a fixed
// clock and an environment of its choosing. Nothing here is a global.
#ifndef TEXLISTA_SESSION_SESSION_H_
#define TEXLISTA_SESSION_SESSION_H_

#include <string>
#include <string_view>

#include "platform/environment.h"
#include "session/catalogue.h"
#include "session/display_formats.h"
#include "session/session_settings.h"
#include "util/calendar.h"
#include "util/clock.h"

namespace texlista::session {

inline constexpr std::string_view kProgramId = "TEXLISTA";

class Session {
 public:
  // Runs the session set-up: reads `environment` and the settings files it leads to.
  Session(const platform::Environment& environment, const util::Clock& clock,
          std::string program_id = std::string(kProgramId));

  const SessionSettings& Settings() const { return settings_; }
  const std::string& ProgramId() const { return program_id_; }
  const util::Clock& Clock() const { return clock_; }

  // The text in the operator's language (see LanguageCatalogue::Translate).
  std::string Translate(std::string_view text) const { return catalogue_.Translate(text); }

  // Date and number texts in the operator's formats, with the clock read afresh.
  std::string FormatDate(std::string_view date, int16_t style, std::string_view components);
  std::string DateToEditText(std::string_view date) const;
  util::PackedDate ParseDate(std::string_view text) const;
  int16_t CheckDateText(std::string_view text) const;
  std::string FormatNumber(std::string_view mask, double value);

 private:
  SessionSettings settings_;
  std::string program_id_;
  const util::Clock& clock_;
  DisplayFormats formats_;
  LanguageCatalogue catalogue_;
};

}  // namespace texlista::session

#endif  // TEXLISTA_SESSION_SESSION_H_
