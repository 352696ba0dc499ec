#include "browse/browse_scratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "platform/files.h"

namespace texlista::browse {
namespace {

void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

uint32_t Get32(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The host path of the open list's file, prepared for a signal handler: it only reads plain
// static storage, after the flag says the path is complete.
char g_open_path[4096] = {};
const BrowseScratch* g_open_by = nullptr;
volatile sig_atomic_t g_open_ready = 0;

}  // namespace

void RemoveOpenBrowseFileNow() {
  if (!g_open_ready) return;
  g_open_ready = 0;
  const int saved_errno = errno;
  unlink(g_open_path);
  errno = saved_errno;
}

void BrowseScratch::NoteOpenFile() {
  g_open_ready = 0;
  const std::string host = platform::HostPath(path_).string();
  if (host.size() >= sizeof g_open_path) return;  // no name to remove: nothing to do
  std::memcpy(g_open_path, host.c_str(), host.size() + 1);
  g_open_by = this;
  g_open_ready = 1;
}

void BrowseScratch::ForgetOpenFile() {
  if (g_open_by != this) return;
  g_open_ready = 0;
  g_open_by = nullptr;
}

void BrowseScratch::Create() {
  Remove();
  bytes_.clear();
  const std::filesystem::path host = platform::HostPath(path_);
  // Noted before it is made, so that no moment leaves a made file that an ending would not remove.
  NoteOpenFile();
  fd_ = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  open_ = true;  // even unwritable, a file of that name may have been left: it goes at the end
}

void BrowseScratch::OpenPrepared() {
  Remove();
  util::Result<std::string> prepared = platform::ReadFile(path_);
  bytes_ = prepared.ok() ? std::move(*prepared) : std::string();
  open_ = true;
  NoteOpenFile();
}

void BrowseScratch::Remove() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // A scratch file that cannot be removed is overwritten by the next list.
  if (open_) (void)platform::RemoveFile(path_);
  open_ = false;
  // Only now: an ending before this point removes the file itself.
  ForgetOpenFile();
}

bool BrowseScratch::Read(int64_t position, BrowseEntry& entry) const {
  if (position < 1) return false;
  const auto at = static_cast<std::size_t>(position - 1);
  if (at + kEntryHeadSize > bytes_.size()) return false;
  const std::size_t length = static_cast<uint8_t>(bytes_[at + 8]) |
                             static_cast<std::size_t>(static_cast<uint8_t>(bytes_[at + 9])) << 8;
  if (at + kEntryHeadSize + length > bytes_.size()) return false;
  entry.Previous = Get32(bytes_, at);
  entry.RecordPosition = Get32(bytes_, at + 4);
  entry.Text.assign(bytes_, at + kEntryHeadSize, length);
  return true;
}

int64_t BrowseScratch::Append(const BrowseEntry& entry) {
  const int64_t position = End();
  const std::size_t length = std::min<std::size_t>(entry.Text.size(), 0xFFFF);
  std::string record;
  record.reserve(kEntryHeadSize + length);
  Put32(record, entry.Previous);
  Put32(record, entry.RecordPosition);
  record.push_back(static_cast<char>(length & 0xFF));
  record.push_back(static_cast<char>(length >> 8));
  record.append(entry.Text, 0, length);
  if (fd_ >= 0 && ::pwrite(fd_, record.data(), record.size(), position - 1) !=
                      static_cast<ssize_t>(record.size())) {
    // The shared copy is lost, not the list: it goes on from memory.
    ::close(fd_);
    fd_ = -1;
  }
  bytes_ += record;
  return position;
}

}  // namespace texlista::browse
