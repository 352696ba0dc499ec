// The server engine as the engine-choice layer (recordmanager/choice/) sees it: everything that
// layer needs of this folder, and nothing of the local engine. A store and its locks for one
// position block, the record manager that runs an engine whose stores reach the server, and the
// data utility's check of a server file.
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_ENGINE_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_ENGINE_H_

#include <memory>
#include <string>
#include <string_view>

#include "recordmanager/engine.h"
#include "recordmanager/record_manager.h"
#include "recordmanager/storage.h"

namespace texlista::recordmanager::postgres {

// The store of one position block on the server `conninfo`, for the record files under `root`
// (a folder, as the host names it).
std::unique_ptr<RecordStore> NewServerStore(const std::string& conninfo, const std::string& root);
// The locks of the block whose store NewServerStore made: they live on its session.
std::unique_ptr<RecordLocks> NewServerLocks(RecordStore& server_store);

// The record manager over `engine`, whose stores may hold server sessions: a child of fork()
// starts with no open files on the server and its parent's sessions stay untouched; LastError
// gives the server's reason of a failed call.
std::unique_ptr<RecordManager> ServerRecordManager(std::unique_ptr<Engine> engine);

// The name of a record file on the server: its path relative to `root`, "\" and "/" alike,
// letters folded as the local engine matches names. False when `path` lies outside `root`.
bool ServerName(std::string_view root, std::string_view path, std::string* name);

}  // namespace texlista::recordmanager::postgres

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_ENGINE_H_
