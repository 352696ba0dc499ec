// A file's new content, written under a temporary name beside it and put in its place only when
// complete: a reader sees the old content or the new, never half of it, and a failure or a
// process that dies leaves the old content (and, at worst, the temporary of a killed process).
// The new content reaches the disk before it takes the name, so a crash just after cannot leave
// the name on an empty file. The one way the system replaces a file (ReplaceFile in files.h uses
// it). A device or a pipe (/dev/stdout) has nothing to replace and is written in place.
#ifndef TEXLISTA_PLATFORM_REPLACING_FILE_H_
#define TEXLISTA_PLATFORM_REPLACING_FILE_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "util/status.h"

namespace texlista::platform {

class ReplacingFile {
 public:
  // Starts the new content of the file at `target` (a host path). The reason of a failure is the
  // system's words for why; the caller names the file.
  static util::Result<ReplacingFile> Start(const std::filesystem::path& target);
  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Without a Commit, the temporary goes and the old content stays.
  ~ReplacingFile();

  // Adds `bytes` to the new content (buffered).
  util::Status Write(std::string_view bytes);
  // Writes out the rest, puts it on the disk and gives it the target's name.
  util::Status Commit();

 private:
  ReplacingFile(int fd, std::filesystem::path target, std::filesystem::path temporary, bool direct);
  util::Status Flush();

  int fd_ = -1;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  bool direct_ = false;
  bool committed_ = false;
  std::string buffer_;
};

}  // namespace texlista::platform

#endif  // TEXLISTA_PLATFORM_REPLACING_FILE_H_
