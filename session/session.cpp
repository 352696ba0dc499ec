/*
 * Builds the session's parts from its settings and passes date and number work to util with the
 * kept formats, the language and the current year.
 */
#include "session/session.h"

namespace texlista::session {

// Members start in header order, so settings_ and program_id_ exist before formats_ and catalogue_
// read them; catalogue_ takes the member, not the moved-from parameter.
Session::Session(const platform::Environment& environment, const util::Clock& clock,
                 std::string program_id)
    : settings_(LoadSessionSettings(environment)),
      program_id_(std::move(program_id)),
      clock_(clock),
      formats_(settings_.RootDir + "Orvo.ini"),
      catalogue_(settings_.RootDir, settings_.LanguageCode, program_id_) {}

// Not const: the first call fills the kept date formats.
std::string Session::FormatDate(std::string_view date, int16_t style,
                                std::string_view components) {
  return util::FormatDate(date, style, components, formats_.Dates(), settings_.LanguageCode);
}

std::string Session::DateToEditText(std::string_view date) const {
  return util::DateToEditText(date, clock_.Today().Year);
}

util::PackedDate Session::ParseDate(std::string_view text) const {
  return util::ParseDate(text, clock_.Today().Year);
}

int16_t Session::CheckDateText(std::string_view text) const {
  return util::CheckDateText(text, clock_.Today().Year);
}

std::string Session::FormatNumber(std::string_view mask, double value) {
  return util::FormatNumber(mask, value, formats_.Numbers());
}

}  // namespace texlista::session
