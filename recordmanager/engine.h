// The record manager's contract, written once over a storage (storage.h): the table of open
// position blocks, Open and Create with their gate, the reads with their key numbers, current
// record and lock bias, the writes, and the statuses the call gives (engine.md). What the files
// are made of is the storage's business: SQLite on the workstation (recordmanager/sqlite/, which
// also holds the process's one local engine behind RecordManagerCall) or a record server
// (recordmanager/postgres/); recordmanager/choice/ picks the one an installation uses.
//
// Thread safety: Call may come from any thread; calls are serialised.
#ifndef TEXLISTA_RECORDMANAGER_ENGINE_H_
#define TEXLISTA_RECORDMANAGER_ENGINE_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "recordmanager/record_manager.h"
#include "recordmanager/storage.h"

namespace texlista::recordmanager {

class Engine final : public RecordManager {
 public:
  using StoreFactory = std::function<std::unique_ptr<RecordStore>()>;
  // The locks of a block are made for the store made for it just before, and are given it: a
  // storage whose locks live on the store's own connection takes them from there.
  using LocksFactory = std::function<std::unique_ptr<RecordLocks>(RecordStore& store)>;

  Engine(StoreFactory new_store, LocksFactory new_locks);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  int16_t Call(int16_t operation, void* position_block, void* data_buffer, uint32_t* data_length,
               void* key_buffer, uint8_t key_length, int8_t key_number) override;

  // Around fork(), so that no other thread is halfway through a call when the child is made:
  // HoldForFork before it, ReleaseAfterFork after it in both processes (in the child, after
  // ForgetAfterFork).
  void HoldForFork();
  void ReleaseAfterFork();
  // For a child process after fork(): it starts with no open files, and its parent's stay
  // untouched (the stores and locks are abandoned, never closed).
  void ForgetAfterFork();

  struct Table;  // the open blocks; engine.cpp

 private:
  std::unique_ptr<Table> table_;
};

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_ENGINE_H_
