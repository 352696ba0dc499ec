// The operations on one open file: the reads, with their lock bias, and the writes, Stat and
// the transaction operations. engine.cpp has already found the handle.
#include <algorithm>
#include <cstring>

#include "recordmanager/engine_internal.h"
#include "recordmanager/record_manager_call.h"

namespace texlista::recordmanager {
namespace {

uint32_t Capacity(const Call& call) {
  return call.data == nullptr || call.data_length == nullptr ? 0 : *call.data_length;
}

// Copies `bytes` out, truncated to the data buffer: 22 when it did not fit.
int16_t Give(const Call& call, std::string_view bytes) {
  const uint32_t n = std::min<uint32_t>(Capacity(call), static_cast<uint32_t>(bytes.size()));
  if (n > 0) std::memcpy(call.data, bytes.data(), n);
  if (call.data_length != nullptr) *call.data_length = n;
  return n < bytes.size() ? kStatusDataBufferTooShort : kStatusSuccess;
}

void GiveKey(const Call& call, const KeyDefinition& key, std::string_view record) {
  if (call.key == nullptr) return;
  auto* out = static_cast<char*>(call.key);
  for (const Segment& segment : key.segments) {
    std::memcpy(out, record.data() + segment.position - 1, segment.length);
    out += segment.length;
  }
}

bool ValidKey(const Handle& handle, int key) {
  return key >= 0 && key < static_cast<int>(handle.db.file_spec().keys.size());
}

// The record a write brings: exactly one record's bytes.
int16_t RecordOf(const Handle& handle, const Call& call, std::string_view* record) {
  const uint32_t length = handle.db.file_spec().record_length;
  if (Capacity(call) < length) return kStatusDataBufferTooShort;
  // A longer buffer would lose its tail silently.
  if (Capacity(call) > length) return kStatusInvalidRecordLength;
  *record = std::string_view(static_cast<const char*>(call.data), length);
  return kStatusSuccess;
}

int16_t Read(Handle& handle, int16_t operation, bool biased, const Call& call) {
  const FileSpecification& file_spec = handle.db.file_spec();
  const int key = call.key_number;
  Seek seek = Seek::kFirst;
  std::string bound;
  std::string_view from;  // the bound actually sought from
  uint32_t position = 0;
  if (operation == kOpGetNext || operation == kOpGetPrevious) {
    if (handle.key_number < 0) return kStatusNoCurrentRecord;
    if (key != handle.key_number) return kStatusDifferentKeyNumber;
    seek = operation == kOpGetNext ? Seek::kGreater : Seek::kLess;
    from = handle.seek;
  } else {
    if (!ValidKey(handle, key)) return kStatusInvalidKeyNumber;
    const KeyDefinition& definition = file_spec.keys[key];
    if (operation == kOpGetDirect) {
      if (Capacity(call) < 4) return kStatusDataBufferTooShort;
      position = Load32(call.data);
      if (position == 0) return kStatusNoRecordAtPosition;
      seek = Seek::kAt;
    } else if (operation != kOpGetFirst && operation != kOpGetLast) {
      // The whole key is taken from the key buffer, which holds at least the key's length.
      std::string_view raw;
      if (call.key != nullptr) raw = std::string_view(static_cast<const char*>(call.key), definition.length);
      bound = CollationForm(file_spec, definition, raw);
      // Past every duplicate of the value: its column values all lie below this bound.
      if (definition.duplicates && (operation == kOpGetGreater || operation == kOpGetLessOrEqual)) {
        bound = UpperBound(bound);
      }
      from = bound;
    }
    switch (operation) {
      case kOpGetEqual:
      case kOpGetGreaterOrEqual: seek = Seek::kGreaterOrEqual; break;
      case kOpGetGreater: seek = Seek::kGreater; break;
      case kOpGetLess: seek = Seek::kLess; break;
      case kOpGetLessOrEqual: seek = Seek::kLessOrEqual; break;
      case kOpGetLast: seek = Seek::kLast; break;
      default: break;
    }
  }
  Row& row = handle.row;
  int16_t status = handle.db.Find(key, seek, from, position, &row);
  if (operation == kOpGetEqual) {
    if (status == kStatusEndOfFile) return kStatusKeyNotFound;
    if (status == kStatusSuccess && row.key.compare(0, bound.size(), bound) != 0) {
      return kStatusKeyNotFound;
    }
  }
  if (status != kStatusSuccess) return status;
  if (biased) {
    if (!handle.locks.writable()) return kStatusAccessDenied;
    if (!handle.locks.LockRecord(row.position)) return kStatusRecordLocked;
  }
  status = Give(call, row.data);
  GiveKey(call, file_spec.keys[key], row.data);
  handle.key_number = key;
  handle.seek.swap(row.key);
  handle.position = row.position;
  handle.has_current = true;
  return status;
}

int16_t Write(Handle& handle, int16_t operation, const Call& call) {
  if (handle.read_only) return kStatusAccessDenied;
  const FileSpecification& file_spec = handle.db.file_spec();
  if (operation != kOpInsert && !handle.has_current) return kStatusNoCurrentRecord;
  if (operation == kOpInsert && !ValidKey(handle, call.key_number)) return kStatusInvalidKeyNumber;
  std::string_view record;
  if (operation != kOpDelete) {
    const int16_t status = RecordOf(handle, call, &record);
    if (status != kStatusSuccess) return status;
  }
  // Another block's lock guards its record against writes as well as against locked reads.
  if (operation != kOpInsert && handle.locks.LockedElsewhere(handle.position)) {
    return kStatusRecordLocked;
  }
  if (operation == kOpInsert) {
    const int16_t status = handle.db.Insert(record, call.key_number, &handle.row);
    if (status != kStatusSuccess) return status;
    GiveKey(call, file_spec.keys[call.key_number], record);
    handle.key_number = call.key_number;
    handle.seek = handle.row.key;
    handle.position = handle.row.position;
    handle.has_current = true;
    return kStatusSuccess;
  }
  if (operation == kOpUpdate) {
    const int16_t status = handle.db.Update(handle.position, record);
    if (status == kStatusSuccess) {
      handle.seek = KeyColumn(file_spec, file_spec.keys[handle.key_number], record, handle.position);
    }
    return status;
  }
  const int16_t status = handle.db.Delete(handle.position);
  if (status == kStatusSuccess) {
    handle.has_current = false;
    if (handle.locks.locked_record() == handle.position) handle.locks.UnlockRecord();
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

int16_t Operate(Handle& handle, int16_t operation, bool biased, const Call& call) {
  switch (operation) {
    case kOpInsert:
    case kOpUpdate:
    case kOpDelete:
      return Write(handle, operation, call);
    case kOpStat: {
      std::string specification;
      const int16_t status = handle.db.Stat(&specification);
      return status != kStatusSuccess ? status : Give(call, specification);
    }
    case kOpGetPosition: {
      if (!handle.has_current) return kStatusNoCurrentRecord;
      if (Capacity(call) < 4) return kStatusDataBufferTooShort;
      Store32(call.data, handle.position);
      *call.data_length = 4;
      return kStatusSuccess;
    }
    case kOpBeginTransaction:
      return handle.read_only ? int16_t{kStatusAccessDenied} : handle.db.Begin();
    case kOpEndTransaction:
      return handle.db.Commit();
    case kOpAbortTransaction:
      return handle.db.Rollback();
    case kOpUnlock:
      handle.locks.UnlockRecord();
      return kStatusSuccess;
    case kOpSetOwner: {
      if (handle.read_only) return kStatusAccessDenied;
      std::string owner(static_cast<const char*>(call.data), Capacity(call));
      return handle.db.SetOwner(owner.substr(0, owner.find('\0')));
    }
    default:
      return Read(handle, operation, biased, call);
  }
}

}  // namespace texlista::recordmanager
