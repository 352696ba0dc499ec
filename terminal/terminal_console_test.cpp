// Runs the console demo on a real terminal, tmux, and checks what it draws and that the terminal
// is put back on every way out. Skipped where tmux is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "terminal/terminal_console.h"
#include "testing/tmux.h"

namespace texlista::terminal {
namespace {

using testing::Eventually;
using testing::Tmux;

// The pane's modes that a program may switch on and must switch off again.
constexpr const char* kModes =
    "alt=#{alternate_on} cursor=#{cursor_flag} wrap=#{wrap_flag} "
    "mouse=#{mouse_standard_flag}#{mouse_any_flag}#{mouse_sgr_flag}";
constexpr const char* kRunningModes = "alt=1 cursor=1 wrap=0 mouse=111";
constexpr const char* kRestoredModes = "alt=0 cursor=1 wrap=1 mouse=000";

// Runs the demo in a new session, from a shell that stays to report how it ended and then reads
// a line, which works only if the terminal is back in its normal modes. Returns the demo's pid.
int StartDemo(const Tmux& tmux, const std::string& session, int rows = 25) {
  const std::string script =
      "'" TEXLISTA_CONSOLE_DEMO "'" +
      std::string("; echo END \\$?; read line; echo GOT \\$line; exec sleep 600");
  tmux.Run("new-session -d -x 80 -y " + std::to_string(rows) + " -s " + session + " \"" + script +
           "\"");
  std::smatch ready;
  std::string screen;
  const bool started = Eventually([&] {
    screen = tmux.Run("capture-pane -p -t " + session);
    return std::regex_search(screen, ready, std::regex("READY ([0-9]+)"));
  });
  EXPECT_TRUE(started) << screen;
  return started ? std::stoi(ready[1]) : 0;
}

bool ScreenHas(const Tmux& tmux, const std::string& session, const std::string& text) {
  return tmux.ScreenHas(session, text);
}

bool ScreenMatches(const Tmux& tmux, const std::string& session, const std::string& pattern) {
  return tmux.ScreenMatches(session, pattern);
}

// A terminal that cannot move its cursor is refused before anything is written to it.
TEST(TerminalConsoleTest, RefusesATerminalWithoutCursorMovement) {
  for (const char* term : {"dumb", ""}) {
    auto opened = TerminalConsole::Open(term);
    ASSERT_FALSE(opened.ok()) << term;
    EXPECT_EQ(opened.status().reason().rfind(std::string("TERM=") + term + ": ", 0), 0u)
        << opened.status().reason();
  }
}

TEST(TerminalConsoleTmuxTest, DrawsTheScreenAndTakesKeys) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Tmux tmux;
  if (StartDemo(tmux, "draw") == 0) return;
  EXPECT_EQ(tmux.Format("draw", kModes), kRunningModes);
  EXPECT_EQ(tmux.Format("draw", "#{cursor_y},#{cursor_x}"), "21,29");

  const std::string screen = tmux.Run("capture-pane -p -t draw");
  EXPECT_EQ(screen.find("╔═══"), 0u) << screen;
  EXPECT_NE(screen.find("texlista ► consola ◄"), std::string::npos);
  EXPECT_NE(screen.find("┌────┐  ☺☻♥♦♣♠ ↑↓→←"), std::string::npos);
  // White on PC blue: the frame is drawn with SGR background 44.
  const std::string coloured = tmux.Run("capture-pane -p -e -t draw");
  EXPECT_TRUE(std::regex_search(coloured, std::regex("\x1b\\[([0-9]+;)*44(;[0-9]+)*m")));

  tmux.Run("send-keys -t draw 'é'");
  EXPECT_TRUE(ScreenHas(tmux, "draw", "key char 130 scan 0x00"));
  tmux.Run("send-keys -t draw C-c");  // a key like any other, not a signal
  EXPECT_TRUE(ScreenHas(tmux, "draw", "key char   3 scan 0x2E state 0x0008"));
  EXPECT_EQ(tmux.Format("draw", "#{pane_dead}"), "0");
}

// A left click at row 5, column 10 of the terminal, as the terminal reports it (SGR), in hex.
constexpr const char* kClickAt5And10 =
    "1b 5b 3c 30 3b 31 30 3b 35 4d 1b 5b 3c 30 3b 31 30 3b 35 6d";

// At 80 by 24 the program is usable: the view shows rows 1 to 24 while the work is above the last
// row, and rows 2 to 25 while a window on the last rows is open; clicks land on the row shown.
TEST(TerminalConsoleTmuxTest, At80x24TheViewFollowsTheWorkAndClicksLandWhereTheyPoint) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Tmux tmux;
  if (StartDemo(tmux, "view", 24) == 0) return;
  EXPECT_EQ(tmux.Run("capture-pane -p -t view").find("╔═══"), 0u);
  EXPECT_EQ(tmux.Format("view", "#{cursor_y},#{cursor_x}"), "21,29");
  tmux.Run(std::string("send-keys -t view -H ") + kClickAt5And10);
  EXPECT_TRUE(ScreenHas(tmux, "view", "mouse row  5 column 10")) << tmux.Screen("view");

  tmux.Run("send-keys -t view w");
  ASSERT_TRUE(ScreenHas(tmux, "view", "═ finestra avall ═")) << tmux.Screen("view");
  const std::string moved = tmux.Run("capture-pane -p -t view");
  EXPECT_TRUE(moved.starts_with("║")) << moved;  // row 2 at the top
  EXPECT_NE(moved.find("\n╚═"), std::string::npos) << moved;  // row 25 at the bottom
  EXPECT_EQ(moved.find("╔"), std::string::npos) << moved;
  EXPECT_EQ(tmux.Format("view", "#{cursor_y}"), "20");  // row 22 of the console
  tmux.Run(std::string("send-keys -t view -H ") + kClickAt5And10);
  EXPECT_TRUE(ScreenHas(tmux, "view", "mouse row  6 column 10")) << tmux.Screen("view");

  tmux.Run("send-keys -t view w");
  EXPECT_TRUE(ScreenMatches(tmux, "view", "^╔═══")) << tmux.Screen("view");
  tmux.Run("send-keys -t view b");
  EXPECT_TRUE(ScreenHas(tmux, "view", "key char  98")) << tmux.Screen("view");
}

// While the terminal is too small the console shows only a notice, so what is typed then cannot
// be meant for the screen behind it: no key comes out until the terminal is large enough again.
TEST(TerminalConsoleTmuxTest, KeysTypedWhileTheTerminalIsTooSmallAreIgnored) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  Tmux tmux;
  if (StartDemo(tmux, "small") == 0) return;
  // One row short of the view.
  tmux.Run("resize-window -t small -x 80 -y 23");
  ASSERT_TRUE(ScreenHas(tmux, "small", "Terminal 80x23: cal un mínim de 80x24"))
      << tmux.Run("capture-pane -p -t small");
  tmux.Run("send-keys -t small a");
  tmux.Run("send-keys -t small -l x");
  tmux.Run(std::string("send-keys -t small -H ") + kClickAt5And10);
  tmux.Run("send-keys -t small Escape");  // would end the demo if it were taken
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.Run("resize-window -t small -x 80 -y 25");
  ASSERT_TRUE(ScreenHas(tmux, "small", "READY")) << tmux.Run("capture-pane -p -t small");
  const std::string screen = tmux.Run("capture-pane -p -t small");
  EXPECT_EQ(screen.find("key char  97"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("key char 120"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("mouse row"), std::string::npos) << screen;
  EXPECT_EQ(tmux.Format("small", "#{pane_dead}"), "0");
  EXPECT_EQ(screen.find("END"), std::string::npos) << screen;
  // Large enough again: keys count.
  tmux.Run("send-keys -t small b");
  EXPECT_TRUE(ScreenHas(tmux, "small", "key char  98")) << tmux.Run("capture-pane -p -t small");
}

// GNU screen holds a lone Esc back until the next key while a program has mouse reporting on,
// whatever its maptimeout: under screen the console does without the mouse, so Esc acts on its
// own. Screen's default configuration: the machine's, none of the operator's.
TEST(TerminalConsoleTmuxTest, EscActsOnItsOwnInsideGnuScreen) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  if (std::system("command -v screen > /dev/null 2>&1") != 0) GTEST_SKIP() << "screen is missing";
  Tmux tmux;
  const std::string script = "SCREENRC=/dev/null screen -q '" TEXLISTA_CONSOLE_DEMO
                             "'; echo END \\$?; exec sleep 600";
  tmux.Run("new-session -d -x 80 -y 25 -s scr \"" + script + "\"");
  ASSERT_TRUE(ScreenMatches(tmux, "scr", "READY [0-9]+")) << tmux.Screen("scr");
  tmux.Run("send-keys -t scr Escape");
  EXPECT_TRUE(ScreenHas(tmux, "scr", "END 0")) << tmux.Screen("scr");
}

TEST(TerminalConsoleTmuxTest, PutsTheTerminalBackOnEveryWayOut) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  struct Case {
    const char* Name;
    std::function<void(const Tmux&, const std::string&, int)> end;
    const char* Report;  // what the shell says of the end
  } cases[] = {
      {"esc",
       [](const Tmux& t, const std::string& s, int) { t.Run("send-keys -t " + s + " Escape"); },
       "END 0"},
      {"exit", [](const Tmux& t, const std::string& s, int) { t.Run("send-keys -t " + s + " x"); },
       "END 3"},
      {"sigterm", [](const Tmux&, const std::string&, int pid) { kill(pid, SIGTERM); }, "END 143"},
      // A segmentation fault, or the abort a sanitizer turns it into.
      {"crash", [](const Tmux& t, const std::string& s, int) { t.Run("send-keys -t " + s + " !"); },
       "END 13[49]"},
  };
  Tmux tmux;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int pid = StartDemo(tmux, c.Name);
    if (pid == 0) return;
    ASSERT_EQ(tmux.Format(c.Name, kModes), kRunningModes);
    c.end(tmux, c.Name, pid);
    ASSERT_TRUE(ScreenMatches(tmux, c.Name, c.Report))
        << tmux.Run(std::string("capture-pane -p -t ") + c.Name);
    EXPECT_EQ(tmux.Format(c.Name, kModes), kRestoredModes);
    // Line editing and echo are back: the shell reads a whole line, and sees it typed.
    tmux.Run(std::string("send-keys -t ") + c.Name + " 'typed' Enter");
    EXPECT_TRUE(ScreenHas(tmux, c.Name, "GOT typed"))
        << tmux.Run(std::string("capture-pane -p -t ") + c.Name);
    EXPECT_NE(tmux.Run(std::string("capture-pane -p -t ") + c.Name).find("\ntyped\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace texlista::terminal
