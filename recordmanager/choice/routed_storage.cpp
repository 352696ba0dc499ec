/*
 * Builds the engine for an installation with a record server. Each RoutedStore decides at its
 * first path, by the module's Name test against the root, whether it wraps a server store or a
 * local SQLite store, and then forwards every later call to that inner store. RoutedLocks waits
 * until its own Open to ask the store for the matching kind of locks. One Setting is shared by
 * every store the engine's factory makes.
 */
#include "recordmanager/choice/routed_storage.h"

#include "platform/files.h"
#include "recordmanager/sqlite/sqlite_locks.h"
#include "recordmanager/sqlite/sqlite_store.h"

namespace texlista::recordmanager::choice {
namespace {

// Made once by MakeRoutedEngine and held through a shared_ptr by the factory and by each store, so
// it lives as long as any of them.
struct Setting {
  const ServerModule* Server;
  std::string Conninfo;
  std::string Root;
};

class RoutedStore final : public RecordStore {
 public:
  explicit RoutedStore(std::shared_ptr<const Setting> setting) : setting_(std::move(setting)) {}

  // Every spelling of a path under the root ("T/../T/X.DAT", "./X.DAT", a relative path from
  // inside it) reaches the file the plain spelling names, on the server as on the disk.
  int16_t Probe(const std::filesystem::path& path) override {
    const auto normal = platform::LexicallyAbsolute(path);
    return For(normal).Probe(normal);
  }
  int16_t ProbeCreate(const std::filesystem::path& path, bool replace) override {
    const auto normal = platform::LexicallyAbsolute(path);
    return For(normal).ProbeCreate(normal, replace);
  }
  int16_t Create(const std::filesystem::path& path, const FileSpecification& file,
                 bool replace) override {
    const auto normal = platform::LexicallyAbsolute(path);
    return For(normal).Create(normal, file, replace);
  }
  int16_t Open(const std::filesystem::path& path, bool read_only) override {
    const auto normal = platform::LexicallyAbsolute(path);
    return For(normal).Open(normal, read_only);
  }
  // Tolerates a store that was never given a path.
  void Abandon() override {
    if (inner_ != nullptr) inner_->Abandon();
  }
  // These forwarders dereference inner_ unchecked, so one of the four path calls above must have
  // run first.
  const FileSpecification& Specification() const override { return inner_->Specification(); }
  const std::string& Owner() const override { return inner_->Owner(); }
  bool Writable() const override { return inner_->Writable(); }
  int16_t Find(int key, Seek seek, std::string_view value, uint32_t position,
               StoredRecord* found) override {
    return inner_->Find(key, seek, value, position, found);
  }
  int16_t Insert(std::string_view record, int key, StoredRecord* inserted) override {
    return inner_->Insert(record, key, inserted);
  }
  int16_t Update(uint32_t position, std::string_view record, int key, std::string* cursor) override {
    return inner_->Update(position, record, key, cursor);
  }
  int16_t Delete(uint32_t position) override { return inner_->Delete(position); }
  int16_t SetOwner(std::string_view owner) override { return inner_->SetOwner(owner); }
  int16_t Begin() override { return inner_->Begin(); }
  int16_t Commit() override { return inner_->Commit(); }
  int16_t Rollback() override { return inner_->Rollback(); }
  int16_t Stat(std::string* out) override { return inner_->Stat(out); }
  void PrepareLockedRead() override { inner_->PrepareLockedRead(); }

  // The locks for this block's file: on the server store's session, or the local lock file.
  // REQUIRES: a path was given.
  std::unique_ptr<RecordLocks> NewLocks() {
    // Reached from RoutedLocks::Open only once routed() holds, so inner_ and on_server_ are set
    // here.
    if (on_server_) return setting_->Server->NewLocks(*inner_);
    return std::make_unique<sqlite::LockFile>();
  }
  bool routed() const { return inner_ != nullptr; }

 private:
  RecordStore& For(const std::filesystem::path& path) {
    // Only the first path decides: later paths reach the same inner store, whatever they name.
    if (inner_ == nullptr) {
      std::string name;
      // on_server_ is fixed together with inner_, so NewLocks later picks locks of the same kind
      // as the store.
      on_server_ = setting_->Server->Name(setting_->Root, path.string(), &name);
      inner_ = on_server_ ? setting_->Server->NewStore(setting_->Conninfo, setting_->Root)
                          : std::make_unique<sqlite::SqliteStore>();
    }
    return *inner_;
  }

  std::shared_ptr<const Setting> setting_;
  std::unique_ptr<RecordStore> inner_;
  bool on_server_ = false;
};

// The locks that go with a RoutedStore, made at their Open, once the store has its path.
class RoutedLocks final : public RecordLocks {
 public:
  explicit RoutedLocks(RoutedStore& store) : store_(&store) {}

  bool Open(const std::filesystem::path& path) override {
    if (inner_ == nullptr) {
      // A lock Open before the store has a path fails instead of guessing the kind of locks, so
      // the store must be given its path first.
      if (!store_->routed()) return false;
      inner_ = store_->NewLocks();
    }
    // The path is made lexically absolute just as the store's paths are, so locks and store name
    // the same file.
    return inner_->Open(platform::LexicallyAbsolute(path));
  }
  // Until Open has made inner_, every query answers false or 0 and every command does nothing.
  bool Writable() const override { return inner_ != nullptr && inner_->Writable(); }
  void Abandon() override {
    if (inner_ != nullptr) inner_->Abandon();
  }
  bool LockGate(bool exclusive) override { return inner_ != nullptr && inner_->LockGate(exclusive); }
  bool LockRecord(uint32_t position) override { return inner_ != nullptr && inner_->LockRecord(position); }
  void UnlockRecord() override {
    if (inner_ != nullptr) inner_->UnlockRecord();
  }
  uint32_t LockedRecord() const override { return inner_ == nullptr ? 0 : inner_->LockedRecord(); }
  bool LockedElsewhere(uint32_t position) const override {
    return inner_ != nullptr && inner_->LockedElsewhere(position);
  }

 private:
  RoutedStore* store_;
  std::unique_ptr<RecordLocks> inner_;
};

}  // namespace

std::unique_ptr<Engine> MakeRoutedEngine(const ServerModule& server, const std::string& conninfo,
                                         const std::string& root) {
  // One Setting serves all the stores this engine makes, and the lambda's copy of the shared_ptr
  // keeps it alive.
  auto setting = std::make_shared<const Setting>(Setting{&server, conninfo, root});
  return std::make_unique<Engine>(
      [setting] { return std::make_unique<RoutedStore>(setting); },
      // The engine gives the locks the store the first factory made for the same block.
      [](RecordStore& store) { return std::make_unique<RoutedLocks>(static_cast<RoutedStore&>(store)); });
}

std::unique_ptr<Engine> MakeRoutedEngine(const std::string& conninfo, const std::string& root) {
  const util::Result<const ServerModule*> server = LoadServerModule(platform::ProcessEnvironment());
  // A failed load gives null, and its reason is dropped.
  if (!server.ok()) return nullptr;
  return MakeRoutedEngine(**server, conninfo, root);
}

}  // namespace texlista::recordmanager::choice
