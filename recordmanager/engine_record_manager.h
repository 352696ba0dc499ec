// The RecordManager interface answered by this engine. Start-up builds one and hands it to
// records::RecordFiles; the record layer itself never names the engine. Header-only, so the
// engine's library does not depend on the record layer's.
#ifndef TEXLISTA_RECORDMANAGER_ENGINE_RECORD_MANAGER_H_
#define TEXLISTA_RECORDMANAGER_ENGINE_RECORD_MANAGER_H_

#include <cstdint>

#include "recordmanager/record_manager_call.h"
#include "recordmanager/record_manager.h"

namespace texlista::recordmanager {

class EngineRecordManager final : public recordmanager::RecordManager {
 public:
  int16_t Call(int16_t operation, void* position_block, void* data_buffer, uint32_t* data_length,
               void* key_buffer, uint8_t key_length, int8_t key_number) override {
    return RecordManagerCall(operation, position_block, data_buffer, data_length, key_buffer,
                             key_length, key_number);
  }
};

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_ENGINE_RECORD_MANAGER_H_
