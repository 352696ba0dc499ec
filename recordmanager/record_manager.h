// The record manager as the record layer sees it: one call, behind an interface so that tests
// can record the exact calls or answer them from a script. The program's real record manager is
// the engine (engine.h) over SQLite (sqlite/engine_record_manager.h); start-up hands it down.
#ifndef TEXLISTA_RECORDMANAGER_RECORD_MANAGER_H_
#define TEXLISTA_RECORDMANAGER_RECORD_MANAGER_H_

#include <cstdint>

namespace texlista::recordmanager {

class RecordManager {
 public:
  virtual ~RecordManager() = default;
  // The protocol's call (protocol.h): operation, position block, data buffer with its length in
  // and out, key buffer (255 bytes on reads), key length, key number. Returns the status.
  virtual int16_t Call(int16_t operation, void* position_block, void* data_buffer,
                       uint32_t* data_length, void* key_buffer, uint8_t key_length,
                       int8_t key_number) = 0;
};

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_RECORD_MANAGER_H_
