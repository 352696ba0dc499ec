// Starting a child program and waiting for it: the one way the system runs another program (the
// suite's listing program, the help's document starter).
//
// Programs are started directly, never through a shell: each argument stays one argument
// whatever characters it holds, and a file that is not a program for this system is refused
// rather than run as a script. The child inherits the environment and the terminal.
#ifndef TEXLISTA_PLATFORM_PROCESS_H_
#define TEXLISTA_PLATFORM_PROCESS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "util/status.h"

namespace texlista::platform {

// How a child program ended.
struct ChildEnd {
  int ExitCode = 0;  // when it exited
  int Signal = 0;    // the signal that ended it; 0 when it exited

  // With ChildErrors::kPassedOnAndKept: the last bytes (at most kKeptErrorBytes) the child wrote
  // to its standard error, as written.
  std::string ErrorTail;

  bool Exited() const { return Signal == 0; }
  // As a shell reports it: the exit code, or 128 + the signal.
  int ShellStatus() const { return Exited() ? ExitCode : 128 + Signal; }
};

inline constexpr std::size_t kKeptErrorBytes = 4096;

enum class ChildErrors {
  kInherited,       // the child writes to this process's standard error itself
  // The child's standard error is a pipe: what it writes is passed on to this process's standard
  // error as it comes, and its end kept in ChildEnd::ErrorTail, so the caller can say why it failed.
  kPassedOnAndKept,
};

enum class ProgramLookup {
  kAsGiven,     // `program` is a path (a bare name is a file of the current directory)
  kSearchPath,  // a name without "/" is looked up in PATH
};

// Starts `program` (a host path or name, UTF-8) with `arguments` and waits until it ends. A
// failure to start says why in the reason (code page 850; the caller names the program). With
// kPassedOnAndKept the wait ends when the child has ended, even if a program it started still
// holds its standard error.
util::Result<ChildEnd> RunProgram(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  ProgramLookup lookup,
                                  ChildErrors errors = ChildErrors::kInherited);

}  // namespace texlista::platform

#endif  // TEXLISTA_PLATFORM_PROCESS_H_
