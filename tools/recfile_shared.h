// What the data utility's commands share: how a failure is told, how a file name and an owner
// reach the record manager, and the transaction calls. For the files of the utility only.
#ifndef TEXLISTA_TOOLS_RECFILE_SHARED_H_
#define TEXLISTA_TOOLS_RECFILE_SHARED_H_

#include <cstdint>
#include <optional>
#include <string>

#include "tools/recfile.h"
#include "tools/record_file.h"

namespace texlista::tools {

// Writes "recfile: MESSAGE" to the error stream; returns kExitFailed.
int Fail(RecfileIo& io, const std::string& message);

// The file name and owner as the record manager takes them.
struct Target {
  std::string Path;
  std::string Owner;
};
// Empty, with the reason told, when either cannot be given in code page 850.
std::optional<Target> ToTarget(RecfileIo& io, const std::string& file, const std::string& owner);

// Tells why `file` could not be opened; returns kExitFailed.
int OpenFailed(RecfileIo& io, const std::string& file, int16_t status);

// The reason of the last failed system call.
std::string ErrnoText();

// Begin, End or Abort Transaction on `file`.
int16_t Transaction(RecordFile& file, int16_t operation);

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_RECFILE_SHARED_H_
