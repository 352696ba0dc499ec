/*
 * Gives the copy command its two engine-specific pieces. LocalFileWalk opens a local store
 * read-only and walks it along key 0. FillNewServerFile hands the whole fill to the loaded server
 * module, or reports why none is loaded.
 */
#include "recordmanager/choice/file_transfer.h"

#include "recordmanager/choice/server_module.h"
#include "recordmanager/sqlite/sqlite_store.h"

namespace texlista::recordmanager::choice {

LocalFileWalk::LocalFileWalk() = default;
LocalFileWalk::~LocalFileWalk() = default;

int16_t LocalFileWalk::Begin(const std::filesystem::path& host_path) {
  auto store = std::make_unique<sqlite::SqliteStore>();
  int16_t status = store->Open(host_path, true);
  if (status == kStatusSuccess) status = store->BeginWalk(0);
  // The store is kept only when both Open and BeginWalk succeed, so after a failed Begin, Next
  // answers kStatusFileNotOpen.
  if (status == kStatusSuccess) store_ = std::move(store);
  return status;
}

int16_t LocalFileWalk::Next(std::string* record) {
  if (store_ == nullptr) return kStatusFileNotOpen;
  const int16_t status = static_cast<sqlite::SqliteStore&>(*store_).WalkNext(&row_);
  // Swapping moves the row's bytes out without copying, and row_ is reused for the next row.
  if (status == kStatusSuccess) record->swap(row_.Data);
  return status;
}

ServerFill FillNewServerFile(const EngineChoice& choice, const std::filesystem::path& destination,
                             const std::string& temporary,
                             const std::function<int16_t()>& create_temporary,
                             std::string_view owner,
                             const std::function<int16_t(std::string* record)>& next) {
  if (choice.Server() == nullptr) {
    // Without a module the fill stops at the reach step, with the module's load failure as its
    // reason.
    return {ServerFill::Step::kReach, kStatusIoError, choice.ServerUnavailable()};
  }
  return choice.Server()->Fill(choice.Conninfo(), choice.HostRoot(), destination, temporary,
                               create_temporary, owner, next);
}

}  // namespace texlista::recordmanager::choice
