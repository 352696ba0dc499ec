#include "terminal/tty_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "terminal/input_decoder.h"

namespace texlista::terminal {
namespace {

// Everything the handlers touch is prepared before they are installed and lives in plain
// static storage, so a handler never allocates or locks.
struct GuardState {
  int Fd = -1;
  termios Saved{};
  termios Raw{};
  char Setup[64] = {};
  std::size_t SetupLength = 0;
  // The dialect's reset and the addition after it, in two copies: a handler uses the one
  // g_active_reset names while the other is being changed.
  char Reset[2][288] = {};
  std::size_t ResetLength[2] = {};
  std::size_t DialectResetLength = 0;
  int WakeRead = -1;
  int WakeWrite = -1;
  struct sigaction Previous[NSIG] = {};
  bool Installed[NSIG] = {};
};
GuardState g_state;

volatile sig_atomic_t g_taken_over = 0;  // between TakeOverTerminal and ReleaseTerminal
volatile sig_atomic_t g_modes_on = 0;    // the terminal is in the console's modes right now
volatile sig_atomic_t g_reset_written = 0;  // the reset went out; raw mode may still be on
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_active_reset = 0;
constexpr std::size_t kMaxRestoreAddition = 32;
void (*volatile g_ending_cleanup)() = nullptr;

void RunEndingCleanup() {
  void (*cleanup)() = g_ending_cleanup;
  if (cleanup != nullptr) cleanup();
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void WriteAll(int fd, const char* data, std::size_t length) {
  // Bounded, so a terminal that stopped reading cannot hold the process in a handler for ever.
  for (int attempts = 0; length > 0 && attempts < 64; ++attempts) {
    const ssize_t written = write(fd, data, length);
    if (written > 0) {
      data += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

void Wake() {
  if (g_state.WakeWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(g_state.WakeWrite, &byte, 1);
  }
}

void SetModesAgain() {
  if (!g_taken_over || g_modes_on) return;
  tcsetattr(g_state.Fd, TCSANOW, &g_state.Raw);
  WriteAll(g_state.Fd, g_state.Setup, g_state.SetupLength);
  g_reset_written = 0;
  g_modes_on = 1;
}

void WriteResetOnce() {
  if (g_reset_written) return;
  g_reset_written = 1;
  const int active = g_active_reset;
  WriteAll(g_state.Fd, g_state.Reset[active], g_state.ResetLength[active]);
}

// Reads and drops what the terminal sends until it answers the device-attributes request written
// after the reset, or kDrainWaitMs have passed: key releases and clicks still on their way when
// the console stopped reading would otherwise be read by the shell, or the program the terminal
// is lent to, as typed text.
void DrainInput() {
  constexpr int kDrainWaitMs = 200;
  WriteAll(g_state.Fd, kDeviceAttributesQuery.data(), kDeviceAttributesQuery.size());
  InputDecoder decoder;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainWaitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;
    pollfd terminal{g_state.Fd, POLLIN, 0};
    const int ready = poll(&terminal, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (terminal.revents & POLLIN) == 0) return;
    char buffer[512];
    const ssize_t got = read(g_state.Fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    while (auto decoded = decoder.Next(0)) {
      if (decoded->Kind == InputDecoder::Decoded::Type::kDeviceAttributesReply) return;
    }
  }
}

// RestoreTerminalNow() with the drain between the reset and the terminal's own modes: for the
// ways out that are not signal handlers.
void RestoreTerminalDraining() {
  if (!g_modes_on) return;
  const int saved_errno = errno;
  WriteResetOnce();
  DrainInput();
  errno = saved_errno;
  RestoreTerminalNow();
}

bool IsFault(int signal_number) {
  for (int fault : kFaultSignals) {
    if (fault == signal_number) return true;
  }
  return false;
}

void OnEndingSignal(int signal_number, siginfo_t* info, void*) {
  RunEndingCleanup();
  RestoreTerminalNow();
  sigaction(signal_number, &g_state.Previous[signal_number], nullptr);
  // A real fault happens again when the handler returns, now into the previous handler (the
  // default, or a sanitizer's report); a signal that was sent is sent again.
  const bool real_fault = IsFault(signal_number) && info != nullptr && info->si_code > 0;
  if (!real_fault) raise(signal_number);
}

void OnStop(int, siginfo_t*, void*) {
  const int saved_errno = errno;
  RestoreTerminalNow();
  struct sigaction ours;
  sigaction(SIGTSTP, &g_state.Previous[SIGTSTP], &ours);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
  errno = saved_errno;
}

void OnContinue(int, siginfo_t*, void*) {
  const int saved_errno = errno;
  if (g_taken_over) {
    SetModesAgain();
    g_continued = 1;
    Wake();
  }
  errno = saved_errno;
}

void OnResize(int, siginfo_t*, void*) {
  const int saved_errno = errno;
  g_resized = 1;
  Wake();
  errno = saved_errno;
}

void RestoreAtExit() {
  if (g_taken_over) RunEndingCleanup();
  RestoreTerminalDraining();
}

}  // namespace

void ResumeTerminal() {
  if (!g_taken_over) return;
  SetModesAgain();
  g_continued = 1;
  Wake();
}

namespace {

void Install(int signal_number, void (*handler)(int, siginfo_t*, void*), bool keep_ignored) {
  struct sigaction previous;
  if (sigaction(signal_number, nullptr, &previous) != 0) return;
  if (keep_ignored && previous.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  // Nothing else of ours runs in between, so a stop cannot interleave with a crash's restore.
  sigfillset(&action.sa_mask);
  g_state.Previous[signal_number] = previous;
  g_state.Installed[signal_number] = true;
  sigaction(signal_number, &action, nullptr);
}

bool CopyInto(std::string_view text, char* buffer, std::size_t capacity, std::size_t* length) {
  if (text.size() > capacity) return false;
  std::memcpy(buffer, text.data(), text.size());
  *length = text.size();
  return true;
}

termios RawModes(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // read() returns at once with what is there: waiting is done in poll().
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

void LendTerminal() { RestoreTerminalDraining(); }

util::Status TakeOverTerminal(int fd, const Dialect& dialect) {
  if (g_taken_over) return util::Status::Failure("the terminal is already taken over");
  termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    return util::Status::Failure(std::string("cannot read the terminal's modes: ") +
                                 std::strerror(errno));
  }
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    return util::Status::Failure(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  if (!CopyInto(dialect.Setup, g_state.Setup, sizeof g_state.Setup, &g_state.SetupLength) ||
      !CopyInto(dialect.Reset, g_state.Reset[0], sizeof g_state.Reset[0] - kMaxRestoreAddition,
                &g_state.ResetLength[0])) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    return util::Status::Failure("terminal sequences too long");
  }
  g_active_reset = 0;
  g_state.DialectResetLength = g_state.ResetLength[0];
  g_state.Fd = fd;
  g_state.Saved = saved;
  g_state.Raw = RawModes(saved);
  g_state.WakeRead = pipe_ends[0];
  g_state.WakeWrite = pipe_ends[1];
  g_resized = 0;
  g_continued = 0;

  static bool exit_hooks_registered = false;
  if (!exit_hooks_registered) {
    std::atexit(RestoreAtExit);
    std::at_quick_exit(RestoreAtExit);
    exit_hooks_registered = true;
  }
  g_taken_over = 1;
  for (int signal_number : kEndingSignals) {
    Install(signal_number, OnEndingSignal, /*keep_ignored=*/!IsFault(signal_number));
  }
  Install(SIGTSTP, OnStop, /*keep_ignored=*/true);
  Install(SIGCONT, OnContinue, /*keep_ignored=*/false);
  Install(SIGWINCH, OnResize, /*keep_ignored=*/false);
  if (tcsetattr(fd, TCSANOW, &g_state.Raw) != 0) {
    util::Status error = util::Status::Failure(std::string("cannot set the terminal's modes: ") +
                                               std::strerror(errno));
    ReleaseTerminal();
    return error;
  }
  // The requests go before the setup: kitty keeps a cursor of its own on the alternate screen.
  WriteAll(fd, dialect.StartQueries.data(), dialect.StartQueries.size());
  WriteAll(fd, g_state.Setup, g_state.SetupLength);
  g_reset_written = 0;
  g_modes_on = 1;
  return util::Status::Ok();
}

void ReleaseTerminal() {
  if (!g_taken_over) return;
  RestoreTerminalDraining();
  g_taken_over = 0;  // so a SIGCONT from here on leaves the terminal alone
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!g_state.Installed[signal_number]) continue;
    sigaction(signal_number, &g_state.Previous[signal_number], nullptr);
    g_state.Installed[signal_number] = false;
  }
  close(g_state.WakeRead);
  close(g_state.WakeWrite);
  g_state.WakeRead = -1;
  g_state.WakeWrite = -1;
  g_state.Fd = -1;
}

void RestoreTerminalNow() {
  if (!g_modes_on) return;
  g_modes_on = 0;
  const int saved_errno = errno;
  WriteResetOnce();
  tcsetattr(g_state.Fd, TCSANOW, &g_state.Saved);
  errno = saved_errno;
}

void SetRestoreAddition(std::string_view sequence) {
  if (!g_taken_over || sequence.size() > kMaxRestoreAddition) return;
  const int spare = 1 - g_active_reset;
  std::memcpy(g_state.Reset[spare], g_state.Reset[g_active_reset], g_state.DialectResetLength);
  std::memcpy(g_state.Reset[spare] + g_state.DialectResetLength, sequence.data(), sequence.size());
  g_state.ResetLength[spare] = g_state.DialectResetLength + sequence.size();
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the copy is whole before it is used
  g_active_reset = spare;
}

void SetEndingCleanup(void (*cleanup)()) { g_ending_cleanup = cleanup; }

int SignalWakeDescriptor() { return g_taken_over ? g_state.WakeRead : -1; }

SignalNews TakeSignalNews() {
  SignalNews news;
  if (!g_taken_over) return news;
  char drain[64];
  while (read(g_state.WakeRead, drain, sizeof drain) > 0) {
  }
  news.Resized = g_resized != 0;
  news.Continued = g_continued != 0;
  g_resized = 0;
  g_continued = 0;
  return news;
}

}  // namespace texlista::terminal
