/*
 * Writes a file's new content through a 64 KiB buffer into a temporary named after the target and
 * the process id, then on Commit flushes, syncs, closes and renames it over the target. A device
 * or pipe is instead opened and written in place. Start picks the mode and opens the file, Write
 * and Flush fill it, and Commit or the destructor ends it. Commit closes the descriptor, so any
 * Write after it fails with EBADF.
 */
#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "util/cp850.h"

namespace texlista::platform {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

util::Status Failed(int error) { return util::Status::Failure(util::FromUtf8(std::strerror(error))); }

}  // namespace

util::Result<ReplacingFile> ReplacingFile::Start(const std::filesystem::path& target) {
  struct stat info {};
  // Direct only when the target exists and is neither a regular file nor a folder. A missing
  // target, a file or a folder all take the temporary, so a folder in the way fails later at the
  // rename with nothing changed.
  const bool direct = ::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
                      !S_ISDIR(info.st_mode);
  std::filesystem::path temporary = target;
  // Appending the process id, as in pent.tmp.new-4711, keeps two processes replacing one file from
  // sharing a temporary.
  if (!direct) temporary += ".new-" + std::to_string(::getpid());
  int fd;
  do {
    fd = ::open(temporary.c_str(),
                O_WRONLY | O_CLOEXEC | (direct ? 0 : O_CREAT | O_TRUNC), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(errno);
  return ReplacingFile(fd, target, std::move(temporary), direct);
}

ReplacingFile::ReplacingFile(int fd, std::filesystem::path target, std::filesystem::path temporary,
                             bool direct)
    : fd_(fd), target_(std::move(target)), temporary_(std::move(temporary)), direct_(direct) {
  buffer_.reserve(kBufferBytes);
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      direct_(other.direct_),
      committed_(std::exchange(other.committed_, true)),
      buffer_(std::move(other.buffer_)) {}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !direct_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

util::Status ReplacingFile::Flush() {
  std::string_view bytes = buffer_;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Failed(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  buffer_.clear();
  return util::Status::Ok();
}

util::Status ReplacingFile::Write(std::string_view bytes) {
  if (fd_ < 0) return Failed(EBADF);
  buffer_.append(bytes);
  if (buffer_.size() < kBufferBytes) return util::Status::Ok();
  return Flush();
}

util::Status ReplacingFile::Commit() {
  if (fd_ < 0) return Failed(EBADF);
  util::Status status = Flush();
  // A full disk may only show when the data is written out, at the sync or the close.
  int error = 0;
  if (status.ok() && !direct_ && ::fsync(fd_) != 0) error = errno;
  // The close runs even when the flush or sync failed, and the first error found is the one
  // reported; a failed Commit leaves committed_ false, so the destructor removes the temporary.
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (status.ok() && error == 0 && !direct_ &&
      ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = errno;
  }
  if (status.ok() && error != 0) status = Failed(error);
  if (status.ok()) committed_ = true;
  return status;
}

}  // namespace texlista::platform
