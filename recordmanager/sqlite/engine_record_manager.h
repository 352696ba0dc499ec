// The program's record manager: the process's one engine (recordmanager/engine.h) over the
// SQLite storage of this folder, reached through RecordManagerCall or, for the record layer,
// through the RecordManager interface (EngineRecordManager). The engine choice
// (recordmanager/choice/) gives one of those to an installation without a record server; the
// record layer itself never names the engine.
#ifndef TEXLISTA_RECORDMANAGER_SQLITE_ENGINE_RECORD_MANAGER_H_
#define TEXLISTA_RECORDMANAGER_SQLITE_ENGINE_RECORD_MANAGER_H_

#include <cstdint>

#include "recordmanager/record_manager.h"

namespace texlista::recordmanager::sqlite {

// The call of the record manager (recordmanager/protocol.h), answered by the process's engine.
// A child process after fork() starts with no open files; its parent's stay untouched.
int16_t RecordManagerCall(int16_t operation, void* position_block, void* data_buffer,
                          uint32_t* data_length, void* key_buffer, uint8_t key_length,
                          int8_t key_number);

class EngineRecordManager final : public RecordManager {
 public:
  int16_t Call(int16_t operation, void* position_block, void* data_buffer, uint32_t* data_length,
               void* key_buffer, uint8_t key_length, int8_t key_number) override {
    return RecordManagerCall(operation, position_block, data_buffer, data_length, key_buffer,
                             key_length, key_number);
  }
};

}  // namespace texlista::recordmanager::sqlite

#endif  // TEXLISTA_RECORDMANAGER_SQLITE_ENGINE_RECORD_MANAGER_H_
