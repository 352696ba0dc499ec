#include "startup/hand_off.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

extern char** environ;

namespace texlista::startup {

std::string CriteriaFileContent(const forms::FormDefinition& form) {
  std::string content;
  for (int s = 1; s <= form.ScreenCount(); ++s) {
    const forms::Screen& screen = form.GetScreen(s);
    for (int j = 1; j <= screen.FieldCount; ++j) {
      content += form.GetField(s, j).Value;
      content += "\r\n";
    }
  }
  return content;
}

bool WriteCriteriaFile(const forms::FormDefinition& form, std::string_view tmp_dir) {
  return platform::ReplaceFile(std::string(tmp_dir) + "pent.tmp", CriteriaFileContent(form));
}

std::optional<std::string> FindListingProgram(std::string_view exe_dir) {
  for (const char* name : {"TEXIMPRA.EXE", "TEXIMPRA"}) {
    const std::string path = platform::HostPath(std::string(exe_dir) + name).string();
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(path.c_str(), X_OK) == 0) {
      return path;
    }
  }
  return std::nullopt;
}

int RunChildProgram(const std::string& host_path) {
  std::string argument0 = host_path;
  char* argv[] = {argument0.data(), nullptr};
  pid_t child;
  if (posix_spawn(&child, host_path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace texlista::startup
