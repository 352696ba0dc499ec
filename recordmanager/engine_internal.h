// What engine.cpp (the table of open files) and operations.cpp (the operations on one open
// file) share. Not part of the interface.
#ifndef TEXLISTA_RECORDMANAGER_ENGINE_INTERNAL_H_
#define TEXLISTA_RECORDMANAGER_ENGINE_INTERNAL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "recordmanager/storage.h"

namespace texlista::recordmanager {

// The caller's buffers, as the call received them; any pointer may be null.
struct CallBuffers {
  void* Data;
  uint32_t* DataLength;
  void* Key;
  uint8_t KeyLength;
  int8_t KeyNumber;
};

// One open position block.
struct Handle {
  std::unique_ptr<RecordStore> Store;
  std::unique_ptr<RecordLocks> Locks;
  bool ReadOnly = false;
  int KeyNumber = -1;  // key of the last successful read; -1 before any
  std::string Cursor;  // that record's cursor: where Get Next and Get Previous start
  uint32_t Position = 0;
  bool HasCurrent = false;  // false after a Delete of the current record, cursor kept
  StoredRecord Found;       // reused between calls
};

bool IsKnownOperation(int16_t operation);

// Every operation on an open file except Open, Create, Close and Reset. `biased`: the lock bias
// was added to `operation`.
int16_t Operate(Handle& handle, int16_t operation, bool biased, const CallBuffers& call);

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_ENGINE_INTERNAL_H_
