// Which record server, if any, the installation's record files live on.
#ifndef TEXLISTA_RECORDMANAGER_CHOICE_SERVER_SETTING_H_
#define TEXLISTA_RECORDMANAGER_CHOICE_SERVER_SETTING_H_

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace texlista::recordmanager::choice {

inline constexpr const char* kServerVariable = "TEXLISTA_RECORD_SERVER";

// The libpq connection string of the record server, or the empty text for the local engine:
// TEXLISTA_RECORD_SERVER of `environment` when it is set, even empty; otherwise the entry Servidor
// of section [Dades] of `root` "Orvo.ini" (root: a prefix ending in a separator).
std::string RecordServerSetting(const platform::Environment& environment, std::string_view root);

}  // namespace texlista::recordmanager::choice

#endif  // TEXLISTA_RECORDMANAGER_CHOICE_SERVER_SETTING_H_
