// Which record server, if any, the installation's record files live on.
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_SETTING_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_SETTING_H_

#include <string>
#include <string_view>

namespace texlista::recordmanager::postgres {

inline constexpr const char* kServerVariable = "TEXLISTA_RECORD_SERVER";

// The libpq connection string of the record server, or the empty text for the local engine:
// `variable` (TEXLISTA_RECORD_SERVER; null when unset) when it is set, even empty; otherwise the
// entry Servidor of section [Dades] of `root` "Orvo.ini" (root: a prefix ending in a separator).
std::string RecordServerSetting(const char* variable, std::string_view root);

}  // namespace texlista::recordmanager::postgres

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_SETTING_H_
