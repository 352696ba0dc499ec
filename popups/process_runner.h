// Running another program and waiting for it to end: the help's way out to the document starter
// or the desktop's opener. An interface, so that tests see the command lines without starting
// anything.
//
// Programs are started directly, never through a shell: what is passed as an argument stays one
// argument whatever characters it holds.
#ifndef TEXLISTA_POPUPS_PROCESS_RUNNER_H_
#define TEXLISTA_POPUPS_PROCESS_RUNNER_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace texlista::popups {

inline constexpr int kNotStarted = -1;

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // True when `program` (a name looked up in PATH, or a path) can be started.
  virtual bool CanRun(std::string_view program) const = 0;
  // Starts `program` with `arguments` (host texts, UTF-8) and waits until it ends. Returns its
  // exit code, or kNotStarted when it could not be started or did not exit normally.
  virtual int Run(std::string_view program, const std::vector<std::string>& arguments) = 0;
};

// Runs programs with posix_spawnp and waitpid; the child inherits the terminal. A bare name is
// looked for in the folders of `environment`'s PATH (/usr/bin:/bin when it is unset); the
// environment must outlive the runner.
class PosixProcessRunner final : public ProcessRunner {
 public:
  explicit PosixProcessRunner(const platform::Environment& environment)
      : environment_(environment) {}
  bool CanRun(std::string_view program) const override;
  int Run(std::string_view program, const std::vector<std::string>& arguments) override;

 private:
  const platform::Environment& environment_;
};

}  // namespace texlista::popups

#endif  // TEXLISTA_POPUPS_PROCESS_RUNNER_H_
