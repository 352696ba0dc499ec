/*
 * Each Tmux has a socket name of its own, and Run sends every command to that socket through a
 * shell. Screen, Format and the ScreenHas and ScreenMatches waits are all built on Run. Eventually
 * polls against a fixed 30-second deadline, and WaitUntil has no deadline beyond its hopeless
 * check.
 */
#include "testing/tmux.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <thread>

namespace texlista::testing {

bool TmuxAvailable() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

Tmux::Tmux() {
  // The counter gives each object in the process its own socket name: the second one made in
  // process 4321 is texlista-test-4321-2.
  static int servers = 0;
  socket_ = "texlista-test-" + std::to_string(getpid()) + "-" + std::to_string(++servers);
}

Tmux::~Tmux() {
  // The server leaves its socket behind; it is asked where that is while it still runs.
  std::string socket_path = Run("display-message -p '#{socket_path}'");
  while (!socket_path.empty() && socket_path.back() == '\n') socket_path.pop_back();
  Run("kill-server");
  if (!socket_path.empty()) std::remove(socket_path.c_str());
}

std::string Tmux::Run(const std::string& arguments) const {
  // env -u TMUX keeps a surrounding tmux session from taking the command, timeout 20 bounds each
  // call, and -f /dev/null skips any user configuration. If popen fails, the output is empty.
  const std::string command = "env -u TMUX LC_ALL=C.UTF-8 timeout 20 tmux -u -L " + socket_ +
                              " -f /dev/null " + arguments + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

std::string Tmux::Format(const std::string& session, const std::string& format) const {
  std::string value = Run("display-message -p -t " + session + " '" + format + "'");
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

std::string Tmux::Screen(const std::string& session) const {
  return Run("capture-pane -p -t " + session);
}

bool Tmux::ScreenHas(const std::string& session, const std::string& text) const {
  return Eventually([&] { return Screen(session).find(text) != std::string::npos; });
}

bool Tmux::ScreenMatches(const std::string& session, const std::string& pattern) const {
  return Eventually([&] { return std::regex_search(Screen(session), std::regex(pattern)); });
}

bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // After the deadline the condition is checked one last time, so a condition that came true
  // during the final sleep still counts.
  return condition();
}

bool WaitUntil(const std::function<bool()>& condition, const std::function<bool()>& hopeless) {
  for (;;) {
    if (condition()) return true;
    if (hopeless()) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace texlista::testing
