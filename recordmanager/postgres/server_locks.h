// Locks between position blocks and between workstations, held as the server's advisory locks on
// the session of one position block. Session-level: a transaction that rolls back keeps them, and
// the end of the session (Close, Reset, the end or the death of the process, a workstation that
// vanishes) drops them all.
//
//   gate    one bigint: kLockSpace << 32 | file id; shared by every open, exclusive for an
//           exclusive open and for Create replacing the file
//   record  two int4: (file id, position as a signed 32-bit number), one per position block
//
// Each position block has its own session, so two blocks of one process conflict exactly as two
// workstations do. Nothing here ever waits for a lock.
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_LOCKS_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_LOCKS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "recordmanager/postgres/session.h"

namespace texlista::recordmanager::postgres {

// "TLRM": keeps our gate keys apart from other users of single-bigint advisory locks.
inline constexpr int64_t kLockSpace = 0x544C524D;
inline int64_t GateKey(int32_t file_id) { return (kLockSpace << 32) | static_cast<uint32_t>(file_id); }

class ServerLocks {
 public:
  explicit ServerLocks(Session* session) : session_(session) {}
  ServerLocks(const ServerLocks&) = delete;
  ServerLocks& operator=(const ServerLocks&) = delete;

  // Finds the file `name` in the catalogue: 0, 12 when it is not there, or the server's failure.
  int16_t Open(std::string_view name);
  // Releases every lock of this block (the session's end would too).
  void Close();
  int32_t file_id() const { return file_id_; }

  // False when another session holds the gate in a conflicting way (or the server failed).
  bool LockGate(bool exclusive);
  void UnlockGate();

  // Locks the record at `position` for this block, replacing its earlier record lock. False, with
  // the earlier lock kept, when another session holds that record.
  bool LockRecord(uint32_t position);
  void UnlockRecord();
  uint32_t locked_record() const { return locked_; }
  // Advisory locks need no write permission.
  bool writable() const { return true; }

  // True when another session holds the record at `position`.
  bool LockedElsewhere(uint32_t position) const;

  void Abandon() { session_ = nullptr; }

 private:
  Session* session_;
  int32_t file_id_ = 0;
  int gate_ = 0;  // 0 none, 1 shared, 2 exclusive
  uint32_t locked_ = 0;
};

}  // namespace texlista::recordmanager::postgres

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_LOCKS_H_
