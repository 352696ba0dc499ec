#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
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

// Reads what the child writes to `from` until it ends, passing it on to standard error and
// keeping the last kKeptErrorBytes in `kept`; returns the child's wait status. A grandchild that
// keeps the pipe open does not hold the wait: once the child has ended, what is there is read
// and the rest left.
util::Result<int> PassOnErrorsUntilEnd(pid_t child, int from, std::string& kept) {
  const auto take = [&kept](const char* bytes, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
      const ssize_t written = ::write(STDERR_FILENO, bytes + done, count - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;  // our own standard error is gone: the bytes are still kept
      done += static_cast<std::size_t>(written);
    }
    kept.append(bytes, count);
    if (kept.size() > kKeptErrorBytes) kept.erase(0, kept.size() - kKeptErrorBytes);
  };
  bool open = true;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, open ? WNOHANG : 0);
    if (ended < 0 && errno != EINTR) return Failed(errno);
    const bool child_ended = ended == child;
    pollfd ready{from, POLLIN, 0};
    // Once the child has ended only what is already in the pipe is read.
    while (open && ::poll(&ready, 1, child_ended ? 0 : 100) > 0) {
      char buffer[1024];
      const ssize_t got = ::read(from, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        open = false;
        break;
      }
      take(buffer, static_cast<std::size_t>(got));
      if (!child_ended) break;  // back to see whether it ended
    }
    if (child_ended) return status;
  }
}

}  // namespace

util::Result<ChildEnd> RunProgram(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  ProgramLookup lookup, ChildErrors errors) {
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.push_back(program);
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe_ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (errors == ChildErrors::kPassedOnAndKept) {
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
      const int error = errno;
      posix_spawn_file_actions_destroy(&actions);
      return Failed(error);
    }
    // The copy on 2 does not keep close-on-exec; both pipe ends do.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  }
  pid_t child = 0;
  // A program that cannot be run (no permission, not a program for this system) is an error of
  // its own, not a child that ends at once.
  const int error =
      lookup == ProgramLookup::kSearchPath
          ? ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ)
          : ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
  ChildEnd end;
  int status = 0;
  if (error != 0) {
    if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
    return Failed(error);
  }
  if (pipe_ends[0] >= 0) {
    util::Result<int> waited = PassOnErrorsUntilEnd(child, pipe_ends[0], end.ErrorTail);
    ::close(pipe_ends[0]);
    if (!waited.ok()) return waited.status();
    status = *waited;
  } else {
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return Failed(errno);
    }
  }
  if (WIFEXITED(status)) {
    end.ExitCode = WEXITSTATUS(status);
  } else {
    end.Signal = WTERMSIG(status);
  }
  return end;
}

}  // namespace texlista::platform
