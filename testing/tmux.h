// A tmux server of a test's own, for running a program on a real terminal and reading its screen
// back as a person would see it. Every command is bounded in time, so a hung server cannot hang
// the test; the server and its socket go when the object dies.
#ifndef TEXLISTA_TESTING_TMUX_H_
#define TEXLISTA_TESTING_TMUX_H_

#include <functional>
#include <string>

namespace texlista::testing {

bool TmuxAvailable();

class Tmux {
 public:
  Tmux();
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs a tmux command and returns its output.
  std::string Run(const std::string& arguments) const;
  // A format of the session's pane (display-message -p), without its line end.
  std::string Format(const std::string& session, const std::string& format) const;
  std::string Screen(const std::string& session) const;

  // Waits until the pane shows `text` / a match of the regular expression `pattern`.
  bool ScreenHas(const std::string& session, const std::string& text) const;
  bool ScreenMatches(const std::string& session, const std::string& pattern) const;

 private:
  std::string socket_;
};

// Polls `condition` until it holds or a generous time (for sanitizer builds on busy machines)
// has passed.
bool Eventually(const std::function<bool()>& condition);

// Polls `condition` until it holds, or until `hopeless` says it never will (the program that was
// to bring it about has ended). No time limit of its own: a slow machine makes the wait longer,
// never a failure; a wait that never ends is ended by the test runner's timeout.
bool WaitUntil(const std::function<bool()>& condition, const std::function<bool()>& hopeless);

}  // namespace texlista::testing

#endif  // TEXLISTA_TESTING_TMUX_H_
