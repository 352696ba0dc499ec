/*
 * Answers the runner interface on POSIX. CanRun checks a program without starting it, and looks a
 * bare name up in the folders of the runner's own environment's PATH. Run starts the program
 * through the platform layer and turns any failure to start, or any abnormal end, into
 * kNotStarted.
 */
#include "popups/process_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/process.h"
#include "util/cp850.h"

namespace texlista::popups {
namespace {

// Passes only for a regular file this process may execute, so a directory with its x bit set fails
// the S_ISREG test.
bool IsExecutableFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool PosixProcessRunner::CanRun(std::string_view program) const {
  if (program.empty()) return false;
  const std::string name(program);
  if (name.find('/') != std::string::npos) return IsExecutableFile(name);
  std::string path = util::ToUtf8(environment_.Get("PATH"));
  if (path.empty()) path = "/usr/bin:/bin";
  std::string_view folders = path;
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    // An empty PATH entry, from a leading, doubled or trailing colon, stands for the current
    // folder, so "/a::/b" also tries "./name".
    if (IsExecutableFile((folder.empty() ? std::string(".") : std::string(folder)) + "/" + name)) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    folders.remove_prefix(colon + 1);
  }
}

int PosixProcessRunner::Run(std::string_view program, const std::vector<std::string>& arguments) {
  const util::Result<platform::ChildEnd> run =
      platform::RunProgram(std::string(program), arguments, platform::ProgramLookup::kSearchPath);
  return run.ok() && run->Exited() ? run->ExitCode : kNotStarted;
}

}  // namespace texlista::popups
