// Where the system's paths meet the host's file system.
//
// The system writes paths as the suite always has: code page 850 text with "\" between the parts
// (FORMS\TEXLISTA.PNL), built by plain concatenation onto directory prefixes that end in a
// separator. On the host, "\" and "/" both separate parts, names are UTF-8, and letter case
// matters. HostPath bridges the two: it converts the name, turns every "\" into "/" and, when the
// path does not exist as written, looks each part up without regard to letter case, so an
// installation copied from a case-blind file system keeps working.
//
// Everything else here is a small, whole-file operation: the system opens and closes its text and
// scratch files inside the operation that uses them. A failure's reason is the system's words for
// why (code page 850); the caller, who knows what the file is for, names it.
#ifndef TEXLISTA_PLATFORM_FILES_H_
#define TEXLISTA_PLATFORM_FILES_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/status.h"

namespace texlista::platform {

// True for the characters that separate the parts of a system path.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The host path for a system path (code page 850, "\" or "/" separators). When the path does not
// exist as written, every part that does not exist is replaced by the one entry of its folder
// whose name differs only in letter case (the first in name order when several do); a part with
// no such entry, and everything after it, stays as written, so a file about to be created keeps
// the name the system gave it.
std::filesystem::path HostPath(std::string_view system_path);

// `host_path` made absolute against the current folder, with its "." and ".." parts resolved by
// their names alone: the disk is not asked, so no link is followed and a missing part is no
// matter. Every spelling of one path gives the same text (the current folder is taken as it is).
std::filesystem::path LexicallyAbsolute(const std::filesystem::path& host_path);

// The whole content of a file, or why it cannot be opened or read. Files larger than
// `limit` bytes are read up to the limit only: no text file of the system comes near it, and a
// runaway file must not take the memory of the machine.
inline constexpr std::size_t kReadLimit = std::size_t{256} << 20;
util::Result<std::string> ReadFile(std::string_view system_path, std::size_t limit = kReadLimit);

// Opens the file for reading and writing, creating it empty when missing, and closes it again.
util::Status TouchFile(std::string_view system_path);

// Replaces the file's content through a ReplacingFile (replacing_file.h): a reader sees the old
// content or the new, never half of it, and on a failure the old content is left as it was.
util::Status ReplaceFile(std::string_view system_path, std::string_view content);

bool FileExists(std::string_view system_path);
util::Status RemoveFile(std::string_view system_path);

// Makes `system_path` the process's current directory.
util::Status ChangeDirectory(std::string_view system_path);

}  // namespace texlista::platform

#endif  // TEXLISTA_PLATFORM_FILES_H_
