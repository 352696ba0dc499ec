#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/cp850.h"

extern char** environ;

namespace texlista::platform {
namespace {

util::Status Failed(int error) { return util::Status::Failure(util::FromUtf8(std::strerror(error))); }

}  // namespace

util::Result<ChildEnd> RunProgram(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  ProgramLookup lookup) {
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.push_back(program);
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  // A program that cannot be run (no permission, not a program for this system) is an error of
  // its own, not a child that ends at once.
  const int error =
      lookup == ProgramLookup::kSearchPath
          ? ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ)
          : ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) return Failed(error);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Failed(errno);
  }
  ChildEnd end;
  if (WIFEXITED(status)) {
    end.ExitCode = WEXITSTATUS(status);
  } else {
    end.Signal = WTERMSIG(status);
  }
  return end;
}

}  // namespace texlista::platform
