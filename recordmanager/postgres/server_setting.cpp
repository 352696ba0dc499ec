/*
 * Picks the record server's connection text: the variable when set, even empty; otherwise the
 * trimmed Servidor entry of [Dades] in the root's Orvo.ini.
 */
#include "recordmanager/postgres/server_setting.h"

#include "session/ini_file.h"
#include "util/text.h"

namespace texlista::recordmanager::postgres {

std::string RecordServerSetting(const char* variable, std::string_view root) {
  if (variable != nullptr) return std::string(util::TrimBlanks(variable));
  if (root.empty()) return {};
  return std::string(
      util::TrimBlanks(session::IniValue(std::string(root) + "Orvo.ini", "Dades", "Servidor")));
}

}  // namespace texlista::recordmanager::postgres
