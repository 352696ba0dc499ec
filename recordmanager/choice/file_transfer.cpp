#include "recordmanager/choice/file_transfer.h"

#include "platform/files.h"
#include "recordmanager/postgres/server_store.h"
#include "recordmanager/sqlite/sqlite_store.h"

namespace texlista::recordmanager::choice {

LocalFileWalk::LocalFileWalk() = default;
LocalFileWalk::~LocalFileWalk() = default;

int16_t LocalFileWalk::Begin(const std::filesystem::path& host_path) {
  auto store = std::make_unique<sqlite::SqliteStore>();
  int16_t status = store->Open(host_path, true);
  if (status == kStatusSuccess) status = store->BeginWalk(0);
  if (status == kStatusSuccess) store_ = std::move(store);
  return status;
}

int16_t LocalFileWalk::Next(std::string* record) {
  if (store_ == nullptr) return kStatusFileNotOpen;
  const int16_t status = static_cast<sqlite::SqliteStore&>(*store_).WalkNext(&row_);
  if (status == kStatusSuccess) record->swap(row_.Data);
  return status;
}

ServerFill FillNewServerFile(const EngineChoice& choice, const std::filesystem::path& destination,
                             const std::string& temporary,
                             const std::function<int16_t()>& create_temporary,
                             std::string_view owner,
                             const std::function<int16_t(std::string* record)>& next) {
  using Step = ServerFill::Step;
  postgres::ServerStore store(choice.Conninfo(), choice.HostRoot());
  auto reason = [&store] {
    return store.session() == nullptr ? std::string() : store.session()->LastErrorText();
  };
  int16_t status = store.ProbeCreate(destination, false);
  if (status != kStatusSuccess) return {Step::kReach, status, reason()};
  const std::string final_name = store.name();
  status = create_temporary();
  if (status == kStatusFileExists) {
    // A copy of an earlier run of this process number that was killed; nobody else uses the name.
    if (store.Probe(platform::HostPath(temporary)) == kStatusSuccess) {
      (void)postgres::RemoveServerFile(*store.session(), store.name());
    }
    status = create_temporary();
  }
  if (status != kStatusSuccess) return {Step::kCreate, status, {}};
  ServerFill fill;
  status = store.Open(platform::HostPath(temporary), false);
  const std::string temporary_name = store.name();
  if (status != kStatusSuccess) fill = {Step::kOpen, status, reason()};
  if (fill.Stopped == Step::kDone) {
    status = store.Load(next);
    if (status != kStatusSuccess) fill = {Step::kLoad, status, reason()};
  }
  if (fill.Stopped == Step::kDone && !owner.empty()) {
    status = store.SetOwner(owner);
    if (status != kStatusSuccess) fill = {Step::kOwner, status, reason()};
  }
  if (fill.Stopped == Step::kDone) {
    status = postgres::RenameServerFile(*store.session(), temporary_name, final_name);
    if (status != kStatusSuccess) fill = {Step::kRename, status, reason()};
  }
  if (fill.Stopped != Step::kDone && store.session() != nullptr && !store.session()->broken()) {
    (void)postgres::RemoveServerFile(*store.session(), temporary_name);
  }
  return fill;
}

}  // namespace texlista::recordmanager::choice
