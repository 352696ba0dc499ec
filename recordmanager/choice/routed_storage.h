// The storage of an installation with a record server: a store that becomes, at the first path it
// is given, the server's store (every record file under the root) or the local one (every other
// path), and the locks that go with it. The engine (recordmanager/engine.h) runs over them as over
// either storage alone.
#ifndef TEXLISTA_RECORDMANAGER_CHOICE_ROUTED_STORAGE_H_
#define TEXLISTA_RECORDMANAGER_CHOICE_ROUTED_STORAGE_H_

#include <memory>
#include <string>

#include "recordmanager/choice/server_module.h"
#include "recordmanager/engine.h"

namespace texlista::recordmanager::choice {

// An engine for the server `conninfo` (a libpq connection string) through the server engine
// `server`, and the record files under `root` (a folder, as the host names it); every other path
// is a local file.
std::unique_ptr<Engine> MakeRoutedEngine(const ServerModule& server, const std::string& conninfo,
                                         const std::string& root);
// The same through the server engine LoadServerModule gives for the process's environment (the
// benchmarks'); null when it cannot be had.
std::unique_ptr<Engine> MakeRoutedEngine(const std::string& conninfo, const std::string& root);

}  // namespace texlista::recordmanager::choice

#endif  // TEXLISTA_RECORDMANAGER_CHOICE_ROUTED_STORAGE_H_
