// The table of open position blocks and the operations that are not on one open file: Open,
// Create, Close, Reset.
//
// A position block holds kBlockMagic in bytes 0-3 and the handle id in bytes 4-7; ids are never
// reused within an engine, so a block left over from a Close or a Reset finds nothing and gets 3.
// The handle keeps the block's store, its locks and its current record: the key number and
// cursor of the record last read (the seek point for Get Next and Get Previous), and whether that
// record is still current (a Delete keeps the seek point, not the record).
#include "recordmanager/engine.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/files.h"
#include "recordmanager/engine_internal.h"
#include "recordmanager/protocol.h"

namespace texlista::recordmanager {

struct Engine::Table {
  StoreFactory NewStore;
  LocksFactory NewLocks;
  std::mutex Mutex;
  uint32_t NextId = 1;
  std::unordered_map<uint32_t, std::unique_ptr<Handle>> Handles;
};

namespace {

constexpr uint32_t kBlockMagic = 0x31424D52;  // "RMB1"

std::string PathFromKey(const void* key, uint8_t length) {
  if (key == nullptr) return {};
  std::string path(static_cast<const char*>(key), length);
  return path.substr(0, path.find('\0'));
}

Handle* FindHandle(Engine::Table& table, const void* block) {
  if (block == nullptr) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(block);
  if (Load32(bytes) != kBlockMagic) return nullptr;
  auto found = table.Handles.find(Load32(bytes + 4));
  return found == table.Handles.end() ? nullptr : found->second.get();
}

int16_t Open(Engine::Table& table, void* block, const CallBuffers& call) {
  const int8_t mode = call.KeyNumber;
  if (mode != kOpenNormal && mode != kOpenReadOnly && mode != kOpenExclusive && mode != -1 &&
      mode != -3) {
    return kStatusInvalidKeyNumber;
  }
  const std::string system_path = PathFromKey(call.Key, call.KeyLength);
  if (system_path.empty()) return kStatusFileNotFound;
  const std::filesystem::path path = platform::HostPath(system_path);

  auto handle = std::make_unique<Handle>();
  handle->Store = table.NewStore();
  handle->Locks = table.NewLocks(*handle->Store);
  // Looked at before the locks: taking them must not conjure up a missing file.
  int16_t status = handle->Store->Probe(path);
  if (status != kStatusSuccess) return status;
  const bool exclusive = mode == kOpenExclusive;
  if (!handle->Locks->Open(path)) return kStatusAccessDenied;
  if (exclusive && !handle->Locks->Writable()) return kStatusAccessDenied;
  if (!handle->Locks->LockGate(exclusive)) return kStatusFileInUse;
  status = handle->Store->Open(path, mode == kOpenReadOnly);
  if (status != kStatusSuccess) return status;
  std::string given;
  if (call.Data != nullptr && call.DataLength != nullptr) {
    given.assign(static_cast<const char*>(call.Data), *call.DataLength);
    given = given.substr(0, given.find('\0'));
  }
  const std::string& owner = handle->Store->Owner();
  if (!owner.empty() && given != owner) return kStatusWrongOwner;
  handle->ReadOnly = mode == kOpenReadOnly || !handle->Store->Writable();

  const uint32_t id = table.NextId++;
  table.Handles.emplace(id, std::move(handle));
  auto* bytes = static_cast<uint8_t*>(block);
  std::memset(bytes, 0, kPositionBlockSize);
  Store32(bytes, kBlockMagic);
  Store32(bytes + 4, id);
  if (call.DataLength != nullptr) *call.DataLength = 0;
  return kStatusSuccess;
}

int16_t Create(Engine::Table& table, const CallBuffers& call) {
  if (call.KeyNumber != 0 && call.KeyNumber != -1) return kStatusInvalidKeyNumber;
  if (call.Data == nullptr || call.DataLength == nullptr) return kStatusCreateFailed;
  FileSpecification file;
  int16_t status = DecodeSpecification(
      std::string_view(static_cast<const char*>(call.Data), *call.DataLength), &file);
  if (status != kStatusSuccess) return status;
  const std::string system_path = PathFromKey(call.Key, call.KeyLength);
  if (system_path.empty()) return kStatusCreateFailed;
  const std::filesystem::path path = platform::HostPath(system_path);
  const bool replace = call.KeyNumber == 0;
  std::unique_ptr<RecordStore> store = table.NewStore();
  status = store->ProbeCreate(path, replace);
  if (status != kStatusSuccess) return status;
  // Replacing a file someone has open would pull it from under them: the gate says whether
  // anyone does.
  std::unique_ptr<RecordLocks> locks = table.NewLocks(*store);
  if (!locks->Open(path)) return kStatusCreateFailed;
  if (!locks->LockGate(true)) return kStatusFileInUse;
  return store->Create(path, file, replace);
}

}  // namespace

Engine::Engine(StoreFactory new_store, LocksFactory new_locks) : table_(std::make_unique<Table>()) {
  table_->NewStore = std::move(new_store);
  table_->NewLocks = std::move(new_locks);
}

Engine::~Engine() = default;

void Engine::HoldForFork() { table_->Mutex.lock(); }

void Engine::ReleaseAfterFork() { table_->Mutex.unlock(); }

void Engine::ForgetAfterFork() {
  for (auto& [id, handle] : table_->Handles) {
    handle->Store->Abandon();
    handle->Locks->Abandon();
  }
  table_->Handles.clear();
}

int16_t Engine::Call(int16_t operation, void* block, void* data_buffer, uint32_t* data_length,
                     void* key_buffer, uint8_t key_length, int8_t key_number) {
  const CallBuffers call{data_buffer, data_length, key_buffer, key_length, key_number};
  Table& table = *table_;
  std::lock_guard<std::mutex> guard(table.Mutex);
  switch (operation) {
    case kOpOpen: return Open(table, block, call);
    case kOpCreate: return Create(table, call);
    case kOpReset:
      table.Handles.clear();
      return kStatusSuccess;
    default: break;
  }
  const bool biased = operation >= kLockBias;
  const int16_t base = biased ? static_cast<int16_t>(operation - kLockBias) : operation;
  if (biased && !((base >= kOpGetEqual && base <= kOpGetLast) || base == kOpGetDirect)) {
    return kStatusInvalidOperation;
  }
  if (!IsKnownOperation(base)) return kStatusInvalidOperation;
  Handle* handle = FindHandle(table, block);
  if (handle == nullptr) return kStatusFileNotOpen;
  if (base == kOpClose) {
    table.Handles.erase(Load32(static_cast<uint8_t*>(block) + 4));
    std::memset(block, 0, kPositionBlockSize);
    return kStatusSuccess;
  }
  return Operate(*handle, base, biased, call);
}

}  // namespace texlista::recordmanager
