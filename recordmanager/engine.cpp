// RecordManagerCall: the table of open files of this process and the dispatch of operations.
//
// A position block holds kBlockMagic in bytes 0-3 and the handle id in bytes 4-7; ids are never
// reused within a process, so a block left over from a Close or a Reset finds nothing and gets 3.
// The handle keeps the block's connection, its lock descriptor and its current record: the key
// number and key column of the record last read (the seek point for Get Next and Get Previous),
// and whether that record is still current (a Delete keeps the seek point, not the record).
#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/files.h"
#include "recordmanager/database.h"
#include "recordmanager/engine_internal.h"
#include "recordmanager/locks.h"
#include "recordmanager/record_manager_call.h"

namespace texlista::recordmanager {
namespace {

constexpr uint32_t kBlockMagic = 0x31424D52;  // "RMB1"

struct Table {
  std::mutex mutex;
  uint32_t next_id = 1;
  std::unordered_map<uint32_t, std::unique_ptr<Handle>> handles;
};

Table& TheTable() {
  static Table* table = [] {
    auto* t = new Table;
    // A child of fork() shares its parent's lock descriptions and must not use its connections:
    // it starts with no open files, and the parent's stay untouched.
    pthread_atfork(nullptr, nullptr, [] {
      Table& table = TheTable();
      for (auto& [id, handle] : table.handles) {
        handle->db.Abandon();
        handle->locks.Abandon();
        handle.release();  // deliberately leaked: its destructor would close the parent's state
      }
      table.handles.clear();
    });
    return t;
  }();
  return *table;
}

Handle* Find(Table& table, const void* block) {
  if (block == nullptr) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(block);
  if (Load32(bytes) != kBlockMagic) return nullptr;
  auto found = table.handles.find(Load32(bytes + 4));
  return found == table.handles.end() ? nullptr : found->second.get();
}

std::string PathFromKey(const void* key, uint8_t length) {
  if (key == nullptr) return {};
  std::string path(static_cast<const char*>(key), length);
  return path.substr(0, path.find('\0'));
}

int16_t Open(Table& table, void* block, const Call& call) {
  const int8_t mode = call.key_number;
  if (mode != kOpenNormal && mode != kOpenReadOnly && mode != kOpenExclusive && mode != -1 &&
      mode != -3) {
    return kStatusInvalidKeyNumber;
  }
  const std::string system_path = PathFromKey(call.key, call.key_length);
  if (system_path.empty()) return kStatusFileNotFound;
  const std::filesystem::path path = platform::HostPath(system_path);
  struct stat info {};
  // Looked up, never opened: opening would create the missing file.
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? kStatusFileNotFound
           : errno == EACCES                   ? kStatusAccessDenied
                                               : kStatusIoError;
  }
  if (!S_ISREG(info.st_mode)) return kStatusNotARecordFile;

  auto handle = std::make_unique<Handle>();
  const bool exclusive = mode == kOpenExclusive;
  if (!handle->locks.Open(path)) return kStatusAccessDenied;
  if (exclusive && !handle->locks.writable()) return kStatusAccessDenied;
  if (!handle->locks.LockGate(exclusive)) return kStatusFileInUse;
  int16_t status = handle->db.Open(path, mode == kOpenReadOnly);
  if (status != kStatusSuccess) return status;
  std::string given;
  if (call.data != nullptr && call.data_length != nullptr) {
    given.assign(static_cast<const char*>(call.data), *call.data_length);
    given = given.substr(0, given.find('\0'));
  }
  if (!handle->db.owner().empty() && given != handle->db.owner()) return kStatusWrongOwner;
  handle->read_only = mode == kOpenReadOnly || !handle->db.writable();

  const uint32_t id = table.next_id++;
  table.handles.emplace(id, std::move(handle));
  auto* bytes = static_cast<uint8_t*>(block);
  std::memset(bytes, 0, kPositionBlockSize);
  Store32(bytes, kBlockMagic);
  Store32(bytes + 4, id);
  if (call.data_length != nullptr) *call.data_length = 0;
  return kStatusSuccess;
}

int16_t Create(Table&, const Call& call) {
  if (call.key_number != 0 && call.key_number != -1) return kStatusInvalidKeyNumber;
  if (call.data == nullptr || call.data_length == nullptr) return kStatusCreateFailed;
  FileSpecification file_spec;
  int16_t status = ParseSpecification(
      std::string_view(static_cast<const char*>(call.data), *call.data_length), &file_spec);
  if (status != kStatusSuccess) return status;
  const std::string system_path = PathFromKey(call.key, call.key_length);
  if (system_path.empty()) return kStatusCreateFailed;
  const std::filesystem::path path = platform::HostPath(system_path);
  const bool replace = call.key_number == 0;
  std::error_code error;
  if (!replace && std::filesystem::exists(path, error)) return kStatusFileExists;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (!std::filesystem::is_directory(folder, error)) return kStatusCreateFailed;
  // Replacing a file someone has open would pull it from under them: the gate says whether
  // anyone does.
  LockFile locks;
  if (!locks.Open(path)) return kStatusCreateFailed;
  if (!locks.LockGate(true)) return kStatusFileInUse;
  return CreateRecordFile(path, file_spec, replace);
}

}  // namespace

int16_t Dispatch(int16_t operation, void* block, const Call& call) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.mutex);
  switch (operation) {
    case kOpOpen: return Open(table, block, call);
    case kOpCreate: return Create(table, call);
    case kOpReset:
      table.handles.clear();
      return kStatusSuccess;
    default: break;
  }
  const bool biased = operation >= kLockBias;
  const int16_t base = biased ? static_cast<int16_t>(operation - kLockBias) : operation;
  if (biased && !((base >= kOpGetEqual && base <= kOpGetLast) || base == kOpGetDirect)) {
    return kStatusInvalidOperation;
  }
  if (!IsKnownOperation(base)) return kStatusInvalidOperation;
  Handle* handle = Find(table, block);
  if (handle == nullptr) return kStatusFileNotOpen;
  if (base == kOpClose) {
    table.handles.erase(Load32(static_cast<uint8_t*>(block) + 4));
    std::memset(block, 0, kPositionBlockSize);
    return kStatusSuccess;
  }
  return Operate(*handle, base, biased, call);
}

int16_t RecordManagerCall(int16_t operation, void* position_block, void* data_buffer,
                          uint32_t* data_length, void* key_buffer, uint8_t key_length,
                          int8_t key_number) {
  return Dispatch(operation, position_block,
                  Call{data_buffer, data_length, key_buffer, key_length, key_number});
}

}  // namespace texlista::recordmanager
