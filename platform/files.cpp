/*
 * Maps the program's paths, written in code page 850 with backslashes, onto host paths and runs
 * file operations on them through POSIX calls. HostPath converts to UTF-8, turns backslashes into
 * slashes and, when the path does not exist as written, looks up each missing part without regard
 * to case. Failures come back as Status values carrying strerror's text in code page 850.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/replacing_file.h"
#include "util/cp850.h"
#include "util/text.h"

namespace texlista::platform {
namespace fs = std::filesystem;

namespace {

// This uses lstat, so a dangling symbolic link still counts as present and is kept as written.
bool Exists(const fs::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Letter case is compared on the code page 850 form of the names, so that accented capitals
// match their small letters as the rest of the system sees them.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && util::FoldText(a) == util::FoldText(b);
}

// Of several entries that fold to the same name, the byte-wise smallest wins, so directory order
// does not matter; a read error midway keeps the best found so far.
std::optional<fs::path> FindIgnoringCase(const fs::path& folder, const std::string& part) {
  std::error_code error;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
  if (error) return std::nullopt;
  std::optional<std::string> best;
  const std::string wanted = util::FromUtf8(part);
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::string name = it->path().filename().string();
    if (SameIgnoringCase(util::FromUtf8(name), wanted) && (!best || name < *best)) best = name;
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

int OpenHost(std::string_view system_path, int flags, mode_t mode = 0) {
  fs::path host = HostPath(system_path);
  int fd;
  do {
    // Retried while a signal interrupts the open.
    fd = ::open(host.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

util::Status Failed(int error) { return util::Status::Failure(util::FromUtf8(std::strerror(error))); }

}  // namespace

fs::path HostPath(std::string_view system_path) {
  std::string utf8 = util::ToUtf8(system_path);
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  fs::path written(utf8);
  if (utf8.empty() || Exists(written)) return written;

  // Walk the parts, keeping those that exist and looking up the others without regard to case.
  fs::path resolved = written.has_root_directory() ? written.root_path() : fs::path();
  bool matching = true;
  for (const fs::path& part : written.relative_path()) {
    const std::string name = part.string();
    if (name.empty()) continue;
    fs::path next = resolved / part;
    // Once a part is not found, matching stops and the rest is appended as written; "." and ".."
    // are never looked up. Example: "dades/textos" beside a folder DADES holding Textos resolves
    // to DADES/Textos.
    if (matching && !Exists(next) && name != "." && name != "..") {
      if (auto found = FindIgnoringCase(resolved, name)) {
        next = *found;
      } else {
        matching = false;
      }
    }
    resolved = std::move(next);
  }
  // Keep a trailing separator: the caller wrote a folder.
  if (IsPathSeparator(utf8.back())) resolved /= "";
  return resolved;
}

fs::path LexicallyAbsolute(const fs::path& host_path) {
  std::error_code error;
  fs::path absolute = fs::absolute(host_path, error);
  if (error) absolute = host_path;
  fs::path normal = absolute.lexically_normal();
  // "/a/b/" and "/a/b" name the same folder; only a bare root keeps its separator.
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

util::Result<std::string> ReadFile(std::string_view system_path, std::size_t limit) {
  int fd = OpenHost(system_path, O_RDONLY);
  if (fd < 0) return Failed(errno);
  std::string content;
  struct stat info;
  // The size only reserves space; reading runs to end of file or to `limit`, so a file without a
  // size is read too.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    content.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), limit));
  }
  char buffer[65536];
  int error = 0;
  while (content.size() < limit) {
    // Never asks for more than is left under `limit`, so a longer file is cut at `limit` bytes
    // with no error.
    ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - content.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (error != 0) return Failed(error);
  return content;
}

util::Status TouchFile(std::string_view system_path) {
  int fd = OpenHost(system_path, O_RDWR | O_CREAT, 0666);
  if (fd < 0) return Failed(errno);
  ::close(fd);
  return util::Status::Ok();
}

util::Status ReplaceFile(std::string_view system_path, std::string_view content) {
  util::Result<ReplacingFile> file = ReplacingFile::Start(HostPath(system_path));
  if (!file.ok()) return file.status();
  util::Status written = file->Write(content);
  // Commits only after the whole content was written; a failed write returns its own status.
  return written.ok() ? file->Commit() : written;
}

bool FileExists(std::string_view system_path) {
  struct stat info;
  return ::stat(HostPath(system_path).c_str(), &info) == 0;
}

util::Status RemoveFile(std::string_view system_path) {
  return ::unlink(HostPath(system_path).c_str()) == 0 ? util::Status::Ok() : Failed(errno);
}

util::Status ChangeDirectory(std::string_view system_path) {
  return ::chdir(HostPath(system_path).c_str()) == 0 ? util::Status::Ok() : Failed(errno);
}

}  // namespace texlista::platform
