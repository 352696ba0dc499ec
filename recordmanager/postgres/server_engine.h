// The record manager of an installation whose record files live on a record server: the engine
// (recordmanager/engine.h) over a storage that sends every path under the installation's root to
// the server (ServerStore, ServerLocks) and keeps every other path a local file (the SQLite
// storage).
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_ENGINE_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_ENGINE_H_

#include <memory>
#include <string>
#include <string_view>

#include "recordmanager/engine.h"
#include "recordmanager/record_manager.h"

namespace texlista::recordmanager::postgres {

// An engine for the server `conninfo` (a libpq connection string) and the record files under
// `root` (a folder, as the host names it). A process that forks calls ForgetAfterFork in the
// child, as the local engine does.
std::unique_ptr<Engine> MakeServerEngine(const std::string& conninfo, const std::string& root);

// The record manager of a program of the suite: the server engine when the installation names a
// record server (RecordServerSetting: TEXLISTA_RECORD_SERVER, else `root` "Orvo.ini" [Dades]
// Servidor; `root` is KIVROOT, a system path prefix), for the record files under `root`;
// otherwise the local engine. A child of fork() starts with no open files on the server; its
// parent's sessions stay untouched.
std::unique_ptr<RecordManager> ChooseRecordManager(std::string_view root);

}  // namespace texlista::recordmanager::postgres

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_ENGINE_H_
