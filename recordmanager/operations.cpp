// The operations on one open file: the reads, with their lock bias, and the writes, Stat and
// the transaction operations. engine.cpp has already found the handle.
#include <algorithm>
#include <cstring>
#include <utility>

#include "recordmanager/engine_internal.h"
#include "recordmanager/protocol.h"

namespace texlista::recordmanager {
namespace {

uint32_t Capacity(const CallBuffers& call) {
  return call.Data == nullptr || call.DataLength == nullptr ? 0 : *call.DataLength;
}

// Copies `bytes` out, truncated to the data buffer: 22 when it did not fit.
int16_t Give(const CallBuffers& call, std::string_view bytes) {
  const uint32_t n = std::min<uint32_t>(Capacity(call), static_cast<uint32_t>(bytes.size()));
  if (n > 0) std::memcpy(call.Data, bytes.data(), n);
  if (call.DataLength != nullptr) *call.DataLength = n;
  return n < bytes.size() ? kStatusDataBufferTooShort : kStatusSuccess;
}

void GiveKey(const CallBuffers& call, const KeyDefinition& key, std::string_view record) {
  if (call.Key == nullptr) return;
  auto* out = static_cast<char*>(call.Key);
  for (const Segment& segment : key.Segments) {
    std::memcpy(out, record.data() + segment.Position - 1, segment.Length);
    out += segment.Length;
  }
}

bool ValidKey(const Handle& handle, int key) {
  return key >= 0 && key < static_cast<int>(handle.Store->Specification().Keys.size());
}

// The record a write brings: exactly one record's bytes.
int16_t RecordOf(const Handle& handle, const CallBuffers& call, std::string_view* record) {
  const uint32_t length = handle.Store->Specification().RecordLength;
  if (Capacity(call) < length) return kStatusDataBufferTooShort;
  // A longer buffer would lose its tail silently.
  if (Capacity(call) > length) return kStatusInvalidRecordLength;
  *record = std::string_view(static_cast<const char*>(call.Data), length);
  return kStatusSuccess;
}

Seek ValueSeek(int16_t operation) {
  switch (operation) {
    case kOpGetEqual: return Seek::kEqual;
    case kOpGetGreater: return Seek::kAfter;
    case kOpGetGreaterOrEqual: return Seek::kAtOrAfter;
    case kOpGetLess: return Seek::kBefore;
    case kOpGetLessOrEqual: return Seek::kAtOrBefore;
    case kOpGetLast: return Seek::kLast;
    default: return Seek::kFirst;
  }
}

// A locked read whose record moved this many times in a row before it could lock it gives 84:
// others are rewriting that part of the file faster than it can be read.
constexpr int kLockedSeeks = 8;

// A read with the lock bias: the seek finds the record, its lock is taken, and the record is read
// again under the lock. What the seek read may have changed before the lock was had (another
// workstation's write in between), and giving those bytes would let the caller write over that
// change. When the record no longer stands where the seek found it (deleted, or moved along the
// key), the seek runs again. A failure after a lock was taken leaves the block holding none.
int16_t LockedFind(Handle& handle, int key, Seek seek, std::string_view from, uint32_t position,
                   StoredRecord* found) {
  // Once this call holds a lock, a failure gives it up: the block must not keep a record it
  // did not read. Before, a refused lock leaves the block's earlier one in place.
  bool locked = false;
  auto fail = [&](int16_t status) {
    if (locked) handle.Locks->UnlockRecord();
    return status;
  };
  for (int seeks = 0; seeks < kLockedSeeks; ++seeks) {
    handle.Store->PrepareLockedRead();
    int16_t status = handle.Store->Find(key, seek, from, position, found);
    if (status != kStatusSuccess) return fail(status);
    if (!handle.Locks->Writable()) return fail(kStatusAccessDenied);
    if (!handle.Locks->LockRecord(found->Position)) return fail(kStatusRecordLocked);
    locked = true;
    StoredRecord now;
    handle.Store->PrepareLockedRead();
    status = handle.Store->Find(key, Seek::kAt, {}, found->Position, &now);
    // A read by position wants that record whatever became of its key.
    if (status == kStatusSuccess && (seek == Seek::kAt || now.Cursor == found->Cursor)) {
      *found = std::move(now);
      return kStatusSuccess;
    }
    if (status != kStatusSuccess && (status != kStatusNoRecordAtPosition || seek == Seek::kAt)) {
      return fail(status);
    }
  }
  return fail(kStatusRecordLocked);
}

int16_t Read(Handle& handle, int16_t operation, bool biased, const CallBuffers& call) {
  const FileSpecification& file = handle.Store->Specification();
  const int key = call.KeyNumber;
  Seek seek = Seek::kFirst;
  std::string value;
  std::string_view from;  // the value or cursor sought from
  uint32_t position = 0;
  if (operation == kOpGetNext || operation == kOpGetPrevious) {
    if (handle.KeyNumber < 0) return kStatusNoCurrentRecord;
    if (key != handle.KeyNumber) return kStatusDifferentKeyNumber;
    seek = operation == kOpGetNext ? Seek::kNext : Seek::kPrevious;
    from = handle.Cursor;
  } else {
    if (!ValidKey(handle, key)) return kStatusInvalidKeyNumber;
    const KeyDefinition& definition = file.Keys[key];
    if (operation == kOpGetDirect) {
      if (Capacity(call) < 4) return kStatusDataBufferTooShort;
      position = Load32(call.Data);
      if (position == 0) return kStatusNoRecordAtPosition;
      seek = Seek::kAt;
    } else {
      seek = ValueSeek(operation);
      if (operation != kOpGetFirst && operation != kOpGetLast) {
        // The whole key is taken from the key buffer, which holds at least the key's length.
        std::string raw(definition.Length, '\0');
        if (call.Key != nullptr) std::memcpy(raw.data(), call.Key, definition.Length);
        value = CollationForm(file, definition, std::move(raw));
        from = value;
      }
    }
  }
  StoredRecord& found = handle.Found;
  int16_t status = biased ? LockedFind(handle, key, seek, from, position, &found)
                          : handle.Store->Find(key, seek, from, position, &found);
  if (operation == kOpGetEqual && status == kStatusEndOfFile) return kStatusKeyNotFound;
  if (status != kStatusSuccess) return status;
  status = Give(call, found.Data);
  GiveKey(call, file.Keys[key], found.Data);
  handle.KeyNumber = key;
  handle.Cursor.swap(found.Cursor);
  handle.Position = found.Position;
  handle.HasCurrent = true;
  return status;
}

int16_t Write(Handle& handle, int16_t operation, const CallBuffers& call) {
  if (handle.ReadOnly) return kStatusAccessDenied;
  const FileSpecification& file = handle.Store->Specification();
  if (operation != kOpInsert && !handle.HasCurrent) return kStatusNoCurrentRecord;
  if (operation == kOpInsert && !ValidKey(handle, call.KeyNumber)) return kStatusInvalidKeyNumber;
  std::string_view record;
  if (operation != kOpDelete) {
    const int16_t status = RecordOf(handle, call, &record);
    if (status != kStatusSuccess) return status;
  }
  // Another block's lock guards its record against writes as well as against locked reads.
  if (operation != kOpInsert && handle.Locks->LockedElsewhere(handle.Position)) {
    return kStatusRecordLocked;
  }
  if (operation == kOpInsert) {
    const int16_t status = handle.Store->Insert(record, call.KeyNumber, &handle.Found);
    if (status != kStatusSuccess) return status;
    GiveKey(call, file.Keys[call.KeyNumber], record);
    handle.KeyNumber = call.KeyNumber;
    handle.Cursor = handle.Found.Cursor;
    handle.Position = handle.Found.Position;
    handle.HasCurrent = true;
    return kStatusSuccess;
  }
  if (operation == kOpUpdate) {
    std::string cursor;
    const int16_t status = handle.Store->Update(handle.Position, record, handle.KeyNumber, &cursor);
    if (status == kStatusSuccess) handle.Cursor.swap(cursor);
    return status;
  }
  const int16_t status = handle.Store->Delete(handle.Position);
  if (status == kStatusSuccess) {
    handle.HasCurrent = false;
    if (handle.Locks->LockedRecord() == handle.Position) handle.Locks->UnlockRecord();
  }
  return status;
}

}  // namespace

bool IsKnownOperation(int16_t operation) {
  switch (operation) {
    case kOpClose: case kOpInsert: case kOpUpdate: case kOpDelete: case kOpGetEqual:
    case kOpGetNext: case kOpGetPrevious: case kOpGetGreater: case kOpGetGreaterOrEqual:
    case kOpGetLess: case kOpGetLessOrEqual: case kOpGetFirst: case kOpGetLast: case kOpStat:
    case kOpBeginTransaction: case kOpEndTransaction: case kOpAbortTransaction:
    case kOpGetPosition: case kOpGetDirect: case kOpUnlock: case kOpSetOwner:
      return true;
    default:
      return false;
  }
}

int16_t Operate(Handle& handle, int16_t operation, bool biased, const CallBuffers& call) {
  switch (operation) {
    case kOpInsert:
    case kOpUpdate:
    case kOpDelete:
      return Write(handle, operation, call);
    case kOpStat: {
      std::string specification;
      const int16_t status = handle.Store->Stat(&specification);
      return status != kStatusSuccess ? status : Give(call, specification);
    }
    case kOpGetPosition: {
      if (!handle.HasCurrent) return kStatusNoCurrentRecord;
      if (Capacity(call) < 4) return kStatusDataBufferTooShort;
      Store32(call.Data, handle.Position);
      *call.DataLength = 4;
      return kStatusSuccess;
    }
    case kOpBeginTransaction:
      return handle.ReadOnly ? int16_t{kStatusAccessDenied} : handle.Store->Begin();
    case kOpEndTransaction:
      return handle.Store->Commit();
    case kOpAbortTransaction:
      return handle.Store->Rollback();
    case kOpUnlock:
      handle.Locks->UnlockRecord();
      return kStatusSuccess;
    case kOpSetOwner: {
      if (handle.ReadOnly) return kStatusAccessDenied;
      std::string owner(static_cast<const char*>(call.Data), Capacity(call));
      return handle.Store->SetOwner(owner.substr(0, owner.find('\0')));
    }
    default:
      return Read(handle, operation, biased, call);
  }
}

}  // namespace texlista::recordmanager
