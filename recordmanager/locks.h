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
#ifndef TEXLISTA_RECORDMANAGER_LOCKS_H_
#define TEXLISTA_RECORDMANAGER_LOCKS_H_

#include <cstdint>
#include <filesystem>

namespace texlista::recordmanager {

inline constexpr int64_t kRecordLockBase = 16;

class LockFile {
 public:
  LockFile() = default;
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // The lock file of `database`: "<database>-lock", created when missing. False when it can be
  // neither opened nor created.
  static std::filesystem::path PathFor(const std::filesystem::path& database);
  bool Open(const std::filesystem::path& database);
  void Close();

  // False when another description holds the gate in a conflicting way.
  bool LockGate(bool exclusive);
  void UnlockGate();

  // Locks the record at `position` for this description, replacing its earlier record lock.
  // False, with the earlier lock kept, when another description holds that record.
  bool LockRecord(uint32_t position);
  void UnlockRecord();
  uint32_t locked_record() const { return locked_; }
  // False when the lock file could be opened for reading only: exclusive locks are then refused.
  bool writable() const { return writable_; }

  // True when another description holds the record at `position`.
  bool LockedElsewhere(uint32_t position) const;

  // Forgets the descriptor without closing it. For a child process after fork(): the locks
  // belong to the parent's description and closing a copy would not release them anyway.
  void Abandon() { fd_ = -1; }

 private:
  int fd_ = -1;
  uint32_t locked_ = 0;  // 0: no record lock
  bool writable_ = false;
};

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_LOCKS_H_
