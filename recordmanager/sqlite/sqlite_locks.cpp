#include "recordmanager/sqlite/sqlite_locks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace texlista::recordmanager::sqlite {
namespace {

bool SetLock(int fd, short type, int64_t offset) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  lock.l_pid = 0;  // required by open-file-description locks
  int result;
  do {
    result = fcntl(fd, F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

int64_t RecordOffset(uint32_t position) { return kRecordLockBase + int64_t{position}; }

}  // namespace

LockFile::~LockFile() { Close(); }

std::filesystem::path LockFile::PathFor(const std::filesystem::path& database) {
  std::filesystem::path lock = database;
  lock += "-lock";
  return lock;
}

bool LockFile::Open(const std::filesystem::path& database) {
  Close();
  const std::string path = PathFor(database).string();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // A record file on a read-only share: shared locks still work on a read-only descriptor.
  writable_ = fd_ >= 0;
  if (fd_ >= 0) return true;
  const bool folder_refuses = errno == EACCES || errno == EROFS;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0 || !folder_refuses || errno != ENOENT) return fd_ >= 0;
  // No lock file, and this user cannot make one (read-only media, a folder shared read-only):
  // nobody holds a lock on the file now, and this block can only read it (Writable is false).
  // Its locks are taken on a file of the process's own, which conflicts with nothing and leaves
  // nothing behind; a writer that makes the lock file later does not see them.
  fd_ = ::memfd_create("texlista-lock", MFD_CLOEXEC);
  return fd_ >= 0;
}

void LockFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  locked_ = 0;
}

bool LockFile::LockGate(bool exclusive) { return SetLock(fd_, exclusive ? F_WRLCK : F_RDLCK, 0); }

bool LockFile::LockRecord(uint32_t position) {
  if (position == locked_) return true;
  if (!SetLock(fd_, F_WRLCK, RecordOffset(position))) return false;
  UnlockRecord();
  locked_ = position;
  return true;
}

void LockFile::UnlockRecord() {
  if (locked_ != 0) SetLock(fd_, F_UNLCK, RecordOffset(locked_));
  locked_ = 0;
}

bool LockFile::LockedElsewhere(uint32_t position) const {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = RecordOffset(position);
  lock.l_len = 1;
  if (fcntl(fd_, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

}  // namespace texlista::recordmanager::sqlite
