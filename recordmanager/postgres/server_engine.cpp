#include "recordmanager/postgres/server_engine.h"

#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/files.h"
#include "recordmanager/postgres/server_locks.h"
#include "recordmanager/postgres/server_setting.h"
#include "recordmanager/postgres/session.h"
#include "recordmanager/postgres/server_store.h"
#include "recordmanager/sqlite/sqlite_locks.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "recordmanager/sqlite/sqlite_store.h"

namespace texlista::recordmanager::postgres {
namespace {

// A store that becomes, at the first path it is given, the server's or the local one.
class RoutedStore final : public RecordStore {
 public:
  RoutedStore(const std::string& conninfo, const std::string& root) : conninfo_(conninfo), root_(root) {}

  int16_t Probe(const std::filesystem::path& path) override { return For(path).Probe(path); }
  int16_t ProbeCreate(const std::filesystem::path& path, bool replace) override {
    return For(path).ProbeCreate(path, replace);
  }
  int16_t Create(const std::filesystem::path& path, const FileSpecification& file,
                 bool replace) override {
    return For(path).Create(path, file, replace);
  }
  int16_t Open(const std::filesystem::path& path, bool read_only) override {
    return For(path).Open(path, read_only);
  }
  void Abandon() override {
    if (inner_ != nullptr) inner_->Abandon();
  }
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

  // The server store, when this one went to the server.
  ServerStore* server() const { return server_; }

 private:
  RecordStore& For(const std::filesystem::path& path) {
    if (inner_ == nullptr) {
      std::string name;
      if (ServerName(root_, path.string(), &name)) {
        auto server = std::make_unique<ServerStore>(conninfo_, root_);
        server_ = server.get();
        inner_ = std::move(server);
      } else {
        inner_ = std::make_unique<sqlite::SqliteStore>();
      }
    }
    return *inner_;
  }

  const std::string& conninfo_;
  const std::string& root_;
  std::unique_ptr<RecordStore> inner_;
  ServerStore* server_ = nullptr;
};

// The locks that go with a RoutedStore: on its server session, or the local lock file.
class RoutedLocks final : public RecordLocks {
 public:
  explicit RoutedLocks(RoutedStore& store) : store_(&store) {}

  bool Open(const std::filesystem::path& path) override {
    if (inner_ == nullptr) {
      if (store_->server() != nullptr) {
        inner_ = std::make_unique<ServerLocks>(*store_->server());
      } else {
        inner_ = std::make_unique<sqlite::LockFile>();
      }
    }
    return inner_->Open(path);
  }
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

struct Setting {
  std::string Conninfo;
  std::string Root;
};

// The server engines of the process, for the child of a fork() to forget.
std::mutex engines_mutex;
std::set<Engine*>& Engines() {
  static auto* engines = new std::set<Engine*>;
  return *engines;
}

class ServerRecordManager final : public RecordManager {
 public:
  explicit ServerRecordManager(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {
    static const bool registered = [] {
      // A block gives its session back while its engine is held: the engines first, then the
      // kept sessions, before fork().
      Session::SetUpKeptSessions();
      // The list and every engine are held across fork(), so the child finds none halfway.
      pthread_atfork(
          [] {
            engines_mutex.lock();
            for (Engine* engine : Engines()) engine->HoldForFork();
          },
          [] {
            for (Engine* engine : Engines()) engine->ReleaseAfterFork();
            engines_mutex.unlock();
          },
          [] {
            for (Engine* engine : Engines()) {
              engine->ForgetAfterFork();
              engine->ReleaseAfterFork();
            }
            engines_mutex.unlock();
          });
      return true;
    }();
    (void)registered;
    std::lock_guard<std::mutex> guard(engines_mutex);
    Engines().insert(engine_.get());
  }
  ~ServerRecordManager() override {
    std::lock_guard<std::mutex> guard(engines_mutex);
    Engines().erase(engine_.get());
  }
  int16_t Call(int16_t operation, void* position_block, void* data_buffer, uint32_t* data_length,
               void* key_buffer, uint8_t key_length, int8_t key_number) override {
    // The server's reason is noted per thread; only one given during this call is this call's.
    NoteServerError({});
    const int16_t status = engine_->Call(operation, position_block, data_buffer, data_length,
                                         key_buffer, key_length, key_number);
    last_error_ = status == kStatusSuccess ? std::string() : LastServerError();
    return status;
  }
  std::string LastError() const override { return last_error_; }

 private:
  std::unique_ptr<Engine> engine_;
  std::string last_error_;
};

}  // namespace

std::unique_ptr<RecordManager> ChooseRecordManager(std::string_view root) {
  const std::string conninfo = RecordServerSetting(std::getenv(kServerVariable), root);
  if (conninfo.empty()) return std::make_unique<sqlite::EngineRecordManager>();
  // The engine meets paths as the host names them.
  return std::make_unique<ServerRecordManager>(
      MakeServerEngine(conninfo, platform::HostPath(root).string()));
}

std::unique_ptr<Engine> MakeServerEngine(const std::string& conninfo, const std::string& root) {
  auto setting = std::make_shared<Setting>(Setting{conninfo, root});
  return std::make_unique<Engine>(
      [setting] { return std::make_unique<RoutedStore>(setting->Conninfo, setting->Root); },
      // The engine gives the locks the store the first factory made for the same block.
      [](RecordStore& store) { return std::make_unique<RoutedLocks>(static_cast<RoutedStore&>(store)); });
}

}  // namespace texlista::recordmanager::postgres
