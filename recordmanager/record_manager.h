// The record manager as the record layer sees it: one call, behind an interface so that tests
// can record the exact calls or answer them from a script. The program's real record manager is
// the engine (engine.h) over the storage the installation chose (choice/engine_choice.h: SQLite
// on the workstation, or a record server); start-up hands it down.
#ifndef TEXLISTA_RECORDMANAGER_RECORD_MANAGER_H_
#define TEXLISTA_RECORDMANAGER_RECORD_MANAGER_H_

#include <cstdint>
#include <string>

namespace texlista::recordmanager {

// A status of the protocol (protocol.h) with the reason that came with it, in the words of
// whatever keeps the files (a record server's own, UTF-8): the number stays the system's, the
// words go into the operator's message beside it. Reason is empty when there is nothing to add.
struct ReasonedStatus {
  int16_t Code = 0;
  std::string Reason;
};

class RecordManager {
 public:
  virtual ~RecordManager() = default;
  // The protocol's call (protocol.h): operation, position block, data buffer with its length in
  // and out, key buffer (255 bytes on reads), key length, key number. Returns the status.
  virtual int16_t Call(int16_t operation, void* position_block, void* data_buffer,
                       uint32_t* data_length, void* key_buffer, uint8_t key_length,
                       int8_t key_number) = 0;
  // Why the last call that failed did, in the words of whatever keeps the files (a record
  // server's own reason, UTF-8), for the operator's message beside the status. Empty when there
  // is nothing to add to the status, or the last call succeeded.
  virtual std::string LastError() const { return {}; }
};

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_RECORD_MANAGER_H_
