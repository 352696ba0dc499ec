// What engine.cpp (the table of open files) and operations.cpp (the operations on one open
// file) share. Not part of the interface.
#ifndef TEXLISTA_RECORDMANAGER_ENGINE_INTERNAL_H_
#define TEXLISTA_RECORDMANAGER_ENGINE_INTERNAL_H_

#include <cstdint>
#include <string>

#include "recordmanager/database.h"
#include "recordmanager/locks.h"

namespace texlista::recordmanager {

// The caller's buffers, as RecordManagerCall received them; any pointer may be null.
struct Call {
  void* data;
  uint32_t* data_length;
  void* key;
  uint8_t key_length;
  int8_t key_number;
};

// One open position block.
struct Handle {
  Database db;
  LockFile locks;
  bool read_only = false;
  int key_number = -1;  // key of the last successful read; -1 before any
  std::string seek;     // that record's key column: where Get Next and Get Previous start
  uint32_t position = 0;
  bool has_current = false;  // false after a Delete of the current record, seek kept
  Row row;                   // reused between calls
};

bool IsKnownOperation(int16_t operation);

// Every operation on an open file except Open, Create, Close and Reset. `biased`: the lock bias
// was added to `operation`.
int16_t Operate(Handle& handle, int16_t operation, bool biased, const Call& call);

int16_t Dispatch(int16_t operation, void* block, const Call& call);

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_ENGINE_INTERNAL_H_
