// Locks between processes and between position blocks, held as open-file-description locks on a
// companion file beside the record file ("<file>-lock"). SQLite keeps its own locks on the
// database; these never touch it, so neither can disturb the other.
//
// Lock file bytes:
//
//   0                      gate: shared by every open, exclusive for an exclusive open, for
//                          Create replacing the file and for a load
//   kRecordLockBase + p    the record at position p (exclusive, one per position block)
//
// Each LockFile is its own open() of the lock file, so two position blocks of one process
// conflict exactly as two processes do. The kernel drops the locks with the descriptor: Close,
// Reset and the end of the process (a kill included) leave none behind. Never waits.
#ifndef TEXLISTA_RECORDMANAGER_SQLITE_SQLITE_LOCKS_H_
#define TEXLISTA_RECORDMANAGER_SQLITE_SQLITE_LOCKS_H_

#include <cstdint>
#include <filesystem>

#include "recordmanager/storage.h"

namespace texlista::recordmanager::sqlite {

inline constexpr int64_t kRecordLockBase = 16;

class LockFile final : public RecordLocks {
 public:
  LockFile() = default;
  ~LockFile() override;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // The lock file of `database`: "<database>-lock", created when missing. Where it is missing
  // and its folder refuses to hold it, the block's locks are its own (Writable is false). Open is
  // false when it can be neither opened nor created for another reason.
  static std::filesystem::path PathFor(const std::filesystem::path& database);
  bool Open(const std::filesystem::path& database) override;
  void Close();

  bool LockGate(bool exclusive) override;
  bool LockRecord(uint32_t position) override;
  void UnlockRecord() override;
  uint32_t LockedRecord() const override { return locked_; }
  // False when the lock file could be opened for reading only.
  bool Writable() const override { return writable_; }
  bool LockedElsewhere(uint32_t position) const override;

  // The locks belong to the parent's description, and closing a copy would not release them.
  void Abandon() override { fd_ = -1; }

 private:
  int fd_ = -1;
  uint32_t locked_ = 0;  // 0: no record lock
  bool writable_ = false;
};

}  // namespace texlista::recordmanager::sqlite

#endif  // TEXLISTA_RECORDMANAGER_SQLITE_SQLITE_LOCKS_H_
