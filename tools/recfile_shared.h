// What the data utility's commands share: how a failure is worded, how a file name and an owner
// reach the record manager, and the transaction calls. For the files of the utility only.
#ifndef TEXLISTA_TOOLS_RECFILE_SHARED_H_
#define TEXLISTA_TOOLS_RECFILE_SHARED_H_

#include <cstdint>
#include <string>

#include "tools/recfile.h"
#include "tools/record_file.h"
#include "util/status.h"

namespace texlista::tools {

// The file name and owner as the record manager takes them.
struct Target {
  std::string Path;
  std::string Owner;
};
// Fails, saying why, when either cannot be given in code page 850.
util::Result<Target> ToTarget(const std::string& file, const std::string& owner);

// Why `file` could not be opened.
util::Status OpenFailed(const std::string& file, int16_t status);

// "FILE: cannot write: " and the system's reason.
util::Status CannotWrite(const std::string& file, const util::Status& why);

// The reason of the last failed system call.
std::string ErrnoText();

// Begin, End or Abort Transaction on `file`.
int16_t Transaction(RecordFile& file, int16_t operation);

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_RECFILE_SHARED_H_
