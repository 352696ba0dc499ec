// The server engine as a module of its own (texlista_pgsql.so, of the package texlista-pgsql):
// libpq and the libraries it pulls in (TLS, Kerberos, LDAP) cost a local installation memory and
// start-up time, so the program and the data utility load them only once a record server is
// chosen. The module exports one C function, texlista_pgsql_module, that returns the table below.
#ifndef TEXLISTA_RECORDMANAGER_CHOICE_SERVER_MODULE_H_
#define TEXLISTA_RECORDMANAGER_CHOICE_SERVER_MODULE_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "recordmanager/engine.h"
#include "recordmanager/record_manager.h"
#include "recordmanager/storage.h"
#include "util/status.h"

namespace texlista::recordmanager::choice {

struct ServerFill;

// Raised whenever the table changes shape; a module of another shape is refused.
inline constexpr uint32_t kServerModuleInterface = 1;

// What the choice layer needs of the server engine (recordmanager/postgres/server_engine.h says
// what each does). The table and everything it hands out share this build's types, so a module
// is used only with the version of the suite it was built with.
struct ServerModule {
  uint32_t Interface;   // kServerModuleInterface of the module's build
  const char* Version;  // the suite's version of the module's build
  std::unique_ptr<RecordStore> (*NewStore)(const std::string& conninfo, const std::string& root);
  std::unique_ptr<RecordLocks> (*NewLocks)(RecordStore& server_store);
  std::unique_ptr<RecordManager> (*MakeRecordManager)(std::unique_ptr<Engine> engine);
  bool (*Name)(std::string_view root, std::string_view path, std::string* name);
  // The data utility's check of a server file, with the server's reason when it is not sound.
  ReasonedStatus (*Verify)(const std::string& conninfo, const std::string& root,
                           const std::filesystem::path& path, std::string* report);
  // FillNewServerFile (file_transfer.h) on the server `conninfo` under `root`.
  ServerFill (*Fill)(const std::string& conninfo, const std::string& root,
                     const std::filesystem::path& destination, const std::string& temporary,
                     const std::function<int16_t()>& create_temporary, std::string_view owner,
                     const std::function<int16_t(std::string* record)>& next);
};

inline constexpr char kServerModuleEntry[] = "texlista_pgsql_module";
inline constexpr char kServerModuleFile[] = "texlista_pgsql.so";
inline constexpr char kServerModulePackage[] = "texlista-pgsql";
// A folder to take the module from instead of the usual places (tests, a build tree).
inline constexpr char kServerModuleVariable[] = "TEXLISTA_MODULE_DIR";

// The server engine: the one linked into this program when it has one (the test and benchmark
// programs), else the module loaded from TEXLISTA_MODULE_DIR when that is set, or else from beside
// the program or from the installed library folder (lib/texlista under the prefix). The module
// stays loaded for the life of the process. A failure's reason names the package to install and
// why the module did not load.
util::Result<const ServerModule*> LoadServerModule(const platform::Environment& environment);

}  // namespace texlista::recordmanager::choice

#endif  // TEXLISTA_RECORDMANAGER_CHOICE_SERVER_MODULE_H_
