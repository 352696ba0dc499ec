// Locks between position blocks and between workstations, held as the server's advisory locks on
// the session of one position block (its ServerStore's). Session-level: a transaction that rolls
// back keeps them, and the end of the session (Close, Reset, the end or the death of the process,
// a workstation that vanishes) drops them all.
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
#include <filesystem>

#include "recordmanager/postgres/server_store.h"
#include "recordmanager/storage.h"

namespace texlista::recordmanager::postgres {

// "TLRM": keeps our gate keys apart from other users of single-bigint advisory locks.
inline constexpr int64_t kLockSpace = 0x544C524D;
inline int64_t GateKey(int32_t file_id) { return (kLockSpace << 32) | static_cast<uint32_t>(file_id); }

class ServerLocks final : public RecordLocks {
 public:
  // The locks of the file `store` has probed, on its session.
  explicit ServerLocks(ServerStore& store) : store_(&store) {}
  ServerLocks(const ServerLocks&) = delete;
  ServerLocks& operator=(const ServerLocks&) = delete;

  // False when the store has no session. A file the server does not have yet (a Create) has no
  // gate: nobody can have it open.
  bool Open(const std::filesystem::path& path) override;
  // Advisory locks need no write permission.
  bool Writable() const override { return true; }
  void Abandon() override { store_ = nullptr; }

  bool LockGate(bool exclusive) override;
  bool LockRecord(uint32_t position) override;
  void UnlockRecord() override;
  uint32_t LockedRecord() const override { return locked_; }
  bool LockedElsewhere(uint32_t position) const override;

 private:
  ServerConnection* session() const { return store_ == nullptr ? nullptr : store_->session(); }

  ServerStore* store_;
  int32_t file_id_ = 0;
  uint32_t locked_ = 0;
};

}  // namespace texlista::recordmanager::postgres

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_LOCKS_H_
