// A child process on a pseudo terminal of its own, for tests and benchmarks that drive the
// terminal console with bytes and read back, byte for byte, what it writes. The child's
// controlling terminal is the new pseudo terminal, so /dev/tty there is it; the parent holds the
// other side. Every read is bounded in time, and the child is killed if it is still running when
// the object dies.
#ifndef TEXLISTA_TESTING_PTY_CHILD_H_
#define TEXLISTA_TESTING_PTY_CHILD_H_

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace texlista::testing {

class PtyChild {
 public:
  // Runs `body` in a child on a new pseudo terminal of `rows` by `columns`; the child ends with
  // body's return value (without unwinding into the caller's code). Nothing when no pseudo
  // terminal could be had.
  static std::unique_ptr<PtyChild> Start(const std::function<int()>& body, int rows = 25,
                                         int columns = 80);
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  ~PtyChild();

  // What the operator types: bytes the child reads from its terminal.
  void Write(std::string_view bytes) const;
  // What the child wrote to its terminal, read until it has written nothing for `quiet_ms`, or
  // `limit_ms` have passed, or it closed the terminal.
  std::string ReadUntilQuiet(int quiet_ms, int limit_ms = 10000) const;
  // Waits up to `limit_ms` for the child to end, reading (and dropping) what it still writes;
  // its exit code, -1 when a signal ended it, or kKilled when it had to be killed.
  static constexpr int kKilled = -2;
  int Wait(int limit_ms = 10000);

  int MasterDescriptor() const { return master_; }

 private:
  PtyChild(pid_t pid, int master) : pid_(pid), master_(master) {}

  pid_t pid_;
  int master_;
  bool ended_ = false;
};

}  // namespace texlista::testing

#endif  // TEXLISTA_TESTING_PTY_CHILD_H_
