#include "recordmanager/choice/server_setting.h"

#include "session/ini_file.h"
#include "util/cp850.h"
#include "util/text.h"

namespace texlista::recordmanager::choice {

std::string RecordServerSetting(const platform::Environment& environment, std::string_view root) {
  // The environment gives code page 850; libpq reads the text as the host wrote it.
  if (const auto variable = environment.Lookup(kServerVariable)) {
    return util::ToUtf8(util::TrimBlanks(*variable));
  }
  if (root.empty()) return {};
  return std::string(
      util::TrimBlanks(session::IniValue(std::string(root) + "Orvo.ini", "Dades", "Servidor")));
}

}  // namespace texlista::recordmanager::choice
