#include "recordmanager/postgres/server_engine.h"

#include <pthread.h>

#include <mutex>
#include <set>

#include "recordmanager/postgres/server_locks.h"
#include "recordmanager/postgres/server_store.h"
#include "recordmanager/postgres/server_connection.h"

namespace texlista::recordmanager::postgres {
namespace {

// The server engines of the process, for the child of a fork() to forget.
std::mutex engines_mutex;
std::set<Engine*>& Engines() {
  static auto* engines = new std::set<Engine*>;
  return *engines;
}

class ServerEngineManager final : public RecordManager {
 public:
  explicit ServerEngineManager(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {
    static const bool registered = [] {
      // A block gives its session back while its engine is held: the engines first, then the
      // kept sessions, before fork().
      ServerConnection::SetUpKeptSessions();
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
  ~ServerEngineManager() override {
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

std::unique_ptr<RecordStore> NewServerStore(const std::string& conninfo, const std::string& root) {
  return std::make_unique<ServerStore>(conninfo, root);
}

std::unique_ptr<RecordLocks> NewServerLocks(RecordStore& server_store) {
  return std::make_unique<ServerLocks>(static_cast<ServerStore&>(server_store));
}

std::unique_ptr<RecordManager> ServerRecordManager(std::unique_ptr<Engine> engine) {
  return std::make_unique<ServerEngineManager>(std::move(engine));
}

}  // namespace texlista::recordmanager::postgres
