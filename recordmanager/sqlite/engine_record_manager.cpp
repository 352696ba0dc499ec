#include "recordmanager/sqlite/engine_record_manager.h"

#include <pthread.h>

#include <memory>

#include "recordmanager/engine.h"
#include "recordmanager/sqlite/sqlite_locks.h"
#include "recordmanager/sqlite/sqlite_store.h"

namespace texlista::recordmanager::sqlite {
namespace {

Engine& TheEngine() {
  static Engine* engine = [] {
    // Never destroyed: a record file may still be in use while static objects go.
    auto* created = new Engine([] { return std::make_unique<SqliteStore>(); },
                               [](RecordStore&) { return std::make_unique<LockFile>(); });
    // A child of fork() shares its parent's lock descriptions and must not use its connections.
    pthread_atfork([] { TheEngine().HoldForFork(); }, [] { TheEngine().ReleaseAfterFork(); },
                   [] {
                     TheEngine().ForgetAfterFork();
                     TheEngine().ReleaseAfterFork();
                   });
    return created;
  }();
  return *engine;
}

}  // namespace

int16_t RecordManagerCall(int16_t operation, void* position_block, void* data_buffer,
                          uint32_t* data_length, void* key_buffer, uint8_t key_length,
                          int8_t key_number) {
  return TheEngine().Call(operation, position_block, data_buffer, data_length, key_buffer,
                          key_length, key_number);
}

}  // namespace texlista::recordmanager::sqlite
