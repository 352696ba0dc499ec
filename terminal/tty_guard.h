// Puts the terminal into the console's modes and puts it back on every way out of the process.
//
// Taking the terminal over saves its modes, switches it to raw mode (no echo, no line editing,
// no signals from keys: Ctrl+C and Ctrl+Z reach the program as keys, no output processing) and
// writes the dialect's start queries and its setup. From then on the terminal is put back (the
// saved modes and the dialect's reset, written as one block) by:
//   - ReleaseTerminal(), called by the console's destructor;
//   - the exit hooks (atexit, at_quick_exit), for a std::exit from deep inside the program;
//   - SIGINT, SIGTERM, SIGHUP, SIGQUIT and the crashes SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT:
//     the handler restores, puts back the disposition it found and lets the signal take its
//     course (a fault runs again into the previous handler, a sent signal is raised again);
//   - SIGTSTP: restores and stops; SIGCONT sets the modes again and asks for a full repaint.
// A signal that was ignored when the terminal was taken over stays ignored. On the ending signals
// and in the exit hooks, the cleanup set by SetEndingCleanup() runs first.
//
// Outside signal handlers (ReleaseTerminal, LendTerminal, the exit hooks) the saved modes come
// back only once the terminal has answered a request written after the reset: what it sent before
// (the release of the key that ended the program, under the kitty keyboard protocol; a click) is
// read and dropped, so the shell does not take it for typed text. At most 200 ms.
//
// The handlers only use async-signal-safe calls (write, tcsetattr, sigaction, sigprocmask,
// raise) on state prepared beforehand. SIGWINCH and SIGCONT also write a byte to a self-pipe,
// whose read end the console polls beside the terminal, so a wait wakes up for them.
//
// Process-wide: one terminal at a time. Not for use from several threads.
#ifndef TEXLISTA_TERMINAL_TTY_GUARD_H_
#define TEXLISTA_TERMINAL_TTY_GUARD_H_

#include <string_view>

#include "terminal/dialect.h"
#include "util/status.h"

namespace texlista::terminal {

// Takes the terminal open on `fd` over. On failure the terminal is untouched. A second take-over
// while one holds fails.
util::Status TakeOverTerminal(int fd, const Dialect& dialect);

// `cleanup` runs when the process ends without unwinding while the terminal is taken over: in
// the handler of an ending signal, and in the exit hooks. It must be async-signal-safe and may
// run more than once. nullptr removes it.
void SetEndingCleanup(void (*cleanup)());

// Adds `sequence` to what puts the terminal back (the cursor's look as it was found); empty
// adds nothing. At most 32 bytes; longer is refused and adds nothing.
void SetRestoreAddition(std::string_view sequence);

// Puts the terminal back and removes the handlers. Does nothing when none is taken over.
void ReleaseTerminal();

// Puts the terminal back at once (modes and reset), keeping the handlers. Safe in a signal
// handler and from an exit path; does nothing when the terminal is already back.
void RestoreTerminalNow();

// Puts the terminal back for a child program, keeping the handlers, with the drain above.
void LendTerminal();

// Sets the console's modes again after RestoreTerminalNow() (a child program had the terminal);
// the next TakeSignalNews() reports it as a continue, so the console repaints everything.
void ResumeTerminal();

// The read end of the self-pipe, to poll for readability; -1 when no terminal is taken over.
int SignalWakeDescriptor();

// What the signals reported since the last call, each at most once; empties the self-pipe.
struct SignalNews {
  bool Resized = false;    // SIGWINCH: the terminal's size may have changed
  bool Continued = false;  // SIGCONT: the modes were set again; the screen needs a full repaint
};
SignalNews TakeSignalNews();

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_TTY_GUARD_H_
