/*
 * Start forks the child onto a new pseudo terminal and keeps the master side. Write and
 * ReadUntilQuiet talk to the child through that descriptor, and Wait or the destructor reaps it.
 * Only Wait sets ended_. The destructor reads ended_ to decide whether the child still has to be
 * killed and reaped, so no child is waited for twice.
 */
#include "testing/pty_child.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace texlista::testing {
namespace {

int MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
}

}  // namespace

std::unique_ptr<PtyChild> PtyChild::Start(const std::function<int()>& body, int rows,
                                          int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return nullptr;
  // The child leaves through _exit with body's result, so it never returns into the parent's code
  // copied by the fork, and that code never runs a second time.
  if (pid == 0) _exit(body());
  return std::unique_ptr<PtyChild>(new PtyChild(pid, master));
}

PtyChild::~PtyChild() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
}

void PtyChild::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EINTR) {
      return;
    }
  }
}

std::string PtyChild::ReadUntilQuiet(int quiet_ms, int limit_ms) const {
  std::string got;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Each poll waits for the smaller of quiet_ms and the time left. With quiet_ms 200 and 50 ms
    // left it waits at most 50 ms, and once nothing is left the bytes read so far are returned.
    const int left = limit_ms - MillisecondsSince(start);
    if (left <= 0) return got;
    pollfd fd{master_, POLLIN, 0};
    const int ready = poll(&fd, 1, std::min(quiet_ms, left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return got;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got;  // the child closed its terminal (EIO)
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

int PtyChild::Wait(int limit_ms) {
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (MillisecondsSince(start) > limit_ms) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ended_ = true;
      return kKilled;
    }
    // Draining the master while waiting keeps a child that is still writing from blocking on a
    // full terminal buffer before it can exit.
    ReadUntilQuiet(10, 50);
  }
  ended_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace texlista::testing
