// What the console writes to put the terminal back, read byte by byte from a pseudo-terminal.
//
// A terminal's final state can hide a missing reset (a multiplexer may drop several mouse modes on
// one of them), so these tests read the bytes themselves: every mode the console switched away
// from the terminal's default while it ran must be switched back by what is written on the way
// out, whichever way out it is.
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "terminal/terminal_console.h"
#include "terminal/tty_guard.h"
#include "testing/pty_child.h"

namespace texlista::terminal {
namespace {

// Written by the test between the console's work and its way out.
constexpr std::string_view kMarker = "<<restore-follows>>";

// Private modes that terminals have on until told otherwise: auto-wrap and the visible cursor.
bool DefaultOn(int mode) { return mode == 7 || mode == 25; }

// What a stretch of output does to the terminal: the last value written for each private mode
// (CSI ? n h / l, several modes in one sequence included), how far the kitty keyboard protocol
// was pushed (CSI > flags u) and popped (CSI < u), and the cursor-style sequences written.
struct ModeWrites {
  std::map<int, std::vector<bool>> Modes;  // every value written, in order
  int Pushes = 0;
  int Pops = 0;
  std::vector<std::string> CursorStyles;  // xterm's CSI n SP q and the Linux console's CSI ? n c
};

ModeWrites ReadModeWrites(const std::string& bytes) {
  ModeWrites writes;
  static const std::regex kSequence("\x1b\\[([?<>]?)([0-9;]*)( ?[hlucq])");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), kSequence);
       it != std::sregex_iterator(); ++it) {
    const std::string prefix = (*it)[1], params = (*it)[2], final = (*it)[3];
    if (prefix == "?" && (final == "h" || final == "l")) {
      std::size_t start = 0;
      while (start <= params.size()) {
        const std::size_t end = std::min(params.find(';', start), params.size());
        if (end > start) writes.Modes[std::stoi(params.substr(start, end - start))].push_back(final == "h");
        start = end + 1;
      }
    } else if (prefix == ">" && final == "u") {
      ++writes.Pushes;
    } else if (prefix == "<" && final == "u") {
      ++writes.Pops;
    } else if ((prefix.empty() && final == " q") || (prefix == "?" && final == "c")) {
      writes.CursorStyles.push_back(params);
    }
  }
  return writes;
}

// What the restore leaves undone of what the run did; empty when it undoes everything.
std::vector<std::string> LeftUndone(const std::string& run, const std::string& restore) {
  const ModeWrites done = ReadModeWrites(run);
  const ModeWrites undone = ReadModeWrites(restore);
  std::vector<std::string> missing;
  for (const auto& [mode, values] : done.Modes) {
    bool changed = false;
    for (bool value : values) changed = changed || value != DefaultOn(mode);
    if (!changed) continue;
    const auto back = undone.Modes.find(mode);
    if (back == undone.Modes.end() || back->second.back() != DefaultOn(mode)) {
      missing.push_back("mode " + std::to_string(mode));
    }
  }
  if (undone.Pops < done.Pushes) missing.push_back("keyboard protocol");
  const bool styled = !done.CursorStyles.empty();
  if (styled && (undone.CursorStyles.empty() || undone.CursorStyles.back() != "0")) {
    missing.push_back("cursor style");
  }
  return missing;
}

TEST(ModeWritesTest, ReadsWhatASequenceSwitches) {
  EXPECT_EQ(LeftUndone("\x1b[?1000;1006h\x1b[?7l\x1b[>27u\x1b[3 q",
                       "\x1b[?1000l\x1b[?1006l\x1b[?7h\x1b[<u\x1b[0 q"),
            std::vector<std::string>{});
  EXPECT_EQ(LeftUndone("\x1b[?1000;1006h\x1b[?7l\x1b[>27u\x1b[?2c", "\x1b[?1000l\x1b[?6c"),
            (std::vector<std::string>{"mode 7", "mode 1006", "keyboard protocol", "cursor style"}));
  // A mode only ever written at its default was never switched on.
  EXPECT_EQ(LeftUndone("\x1b[?1003l\x1b[?25h", ""), std::vector<std::string>{});
}

enum class WayOut { kRelease, kExit, kSignal, kHangUp, kFault, kAbort };

// What the emulated terminal answers to the request for the cursor's look.
struct CursorAnswer {
  std::string Now;    // at once
  std::string Later;  // after the console stopped waiting
};

// The console's whole life in a child on a pseudo-terminal: start, draw, the cursor in each of
// `cursor_shapes` (by default the Insert lock's and then overwrite's) and then hidden, mouse
// movement, the keyboard protocol once the terminal answers its query; then the marker, then
// `way_out`. The first key the child takes must be the test's 'g'. The emulated terminal sends
// the release of Esc under the keyboard protocol as the reset arrives, as kitty does for the
// key that ended the program; after a release, the child checks that none of it is left for the
// shell. Returns every byte the child wrote to the terminal.
std::string RunConsole(const std::string& term, WayOut way_out, const CursorAnswer& answer = {},
                       const std::vector<int>& cursor_shapes = {10, 90}) {
  auto child = testing::PtyChild::Start([&]() -> int {
    // A way out by signal needs the signal's default, whatever the test was started with.
    signal(SIGHUP, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    auto opened = TerminalConsole::Open(term);
    if (!opened.ok()) _exit(91);
    TerminalConsole& console = **opened;
    console.ClearScreen();
    console.Print(std::string(400, 'x'));
    for (const int shape : cursor_shapes) {
      console.SetCursorShape(shape);
      console.Flush();
    }
    console.SetCursorShape(0);
    console.SetMouseReporting(console::kMousePress | console::kMouseRelease | console::kMouseMove);
    // Until the test's key, which follows the terminal's answer to the protocol query.
    for (int waits = 0; waits < 100; ++waits) {
      console.WaitForInput(100);
      const console::InputEvent event = console.NextInputEvent();
      if (event.Kind == console::InputEvent::Type::kKey) {
        if (event.Key.Character != 'g') _exit(94);  // an answer taken for keys
        break;
      }
    }
    console.Flush();
    // The child's standard output is its terminal.
    if (write(STDOUT_FILENO, kMarker.data(), kMarker.size()) !=
        static_cast<ssize_t>(kMarker.size())) {
      _exit(92);
    }
    switch (way_out) {
      case WayOut::kRelease: {
        opened->reset();
        int unread = 0;
        if (ioctl(STDIN_FILENO, FIONREAD, &unread) != 0 || unread != 0) _exit(95);
        _exit(0);
      }
      case WayOut::kExit:
        std::exit(3);
      case WayOut::kSignal:
        raise(SIGTERM);
        break;
      case WayOut::kHangUp:
        raise(SIGHUP);
        break;
      case WayOut::kFault: {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
        break;
      }
      case WayOut::kAbort:
        std::abort();
    }
    return 93;
  });
  if (child == nullptr) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  const int master = child->MasterDescriptor();

  std::string output;
  bool answered = false;
  bool style_asked = false;
  bool released = false;
  bool drained = false;
  char buffer[4096];
  for (int polls = 0; polls < 200; ++polls) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 100) < 0) break;
    if ((fd.revents & POLLIN) != 0) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // every end of the slave is closed
      output.append(buffer, static_cast<std::size_t>(got));
    } else if ((fd.revents & (POLLHUP | POLLERR)) != 0) {
      break;
    }
    if (!style_asked && output.find("\x1bP$q q\x1b\\") != std::string::npos) {
      style_asked = true;
      if (!answer.Now.empty()) {
        EXPECT_EQ(write(master, answer.Now.data(), answer.Now.size()),
                  static_cast<ssize_t>(answer.Now.size()));
      }
      if (!answer.Later.empty()) {
        usleep((TerminalConsole::kStartAnswersWaitMs + 100) * 1000);
        EXPECT_EQ(write(master, answer.Later.data(), answer.Later.size()),
                  static_cast<ssize_t>(answer.Later.size()));
      }
    }
    // The terminal answers the protocol query, if one was asked, then sends the key that lets
    // the child go on.
    if (!answered && output.find("\x1b[?1049h") != std::string::npos) {
      const std::string_view reply = "\x1b[?27ug";
      answered = write(master, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
    } else if (!answered && output.find("\x1b[?7l") != std::string::npos) {
      answered = write(master, "g", 1) == 1;
    }
    const std::size_t marker = output.find(kMarker);
    if (marker == std::string::npos) continue;
    const std::string_view restore = std::string_view(output).substr(marker);
    if (!released && restore.find('\x18') != std::string_view::npos) {
      const std::string_view release = "\x1b[27;1:3u";
      released = write(master, release.data(), release.size()) ==
                 static_cast<ssize_t>(release.size());
    }
    if (released && !drained && restore.find(kDeviceAttributesQuery) != std::string_view::npos) {
      const std::string_view attributes = "\x1b[?62;c";
      drained = write(master, attributes.data(), attributes.size()) ==
                static_cast<ssize_t>(attributes.size());
    }
  }
  const int code = child->Wait(5000);
  if (code == testing::PtyChild::kKilled) {
    ADD_FAILURE() << "the child did not end";
  } else if (code == 95) {
    ADD_FAILURE() << "what the terminal sent last is left for the shell to read";
  } else if (code >= 90) {
    ADD_FAILURE() << "the child stopped short of its way out: " << code;
  }
  return output;
}

TEST(TtyGuardTest, EveryWayOutSwitchesOffWhatTheConsoleSwitchedOn) {
  const struct {
    const char* Name;
    WayOut Exit;
  } ways[] = {
      {"release", WayOut::kRelease}, {"exit", WayOut::kExit},   {"sigterm", WayOut::kSignal},
      {"sighup", WayOut::kHangUp},   {"fault", WayOut::kFault}, {"abort", WayOut::kAbort},
  };
  for (const char* term : {"xterm-256color", "linux"}) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(term) + ", " + way.Name);
      const std::string output = RunConsole(term, way.Exit);
      const std::size_t marker = output.find(kMarker);
      ASSERT_NE(marker, std::string::npos) << output;
      const std::string run = output.substr(0, marker);
      const std::string restore = output.substr(marker + kMarker.size());
      // The run did switch modes: otherwise there would be nothing to check.
      const ModeWrites done = ReadModeWrites(run);
      EXPECT_TRUE(done.Modes.contains(1003) && done.Modes.contains(7)) << run;
      if (std::string_view(term) != "linux") {
        EXPECT_EQ(done.Pushes, 1) << "the keyboard protocol was not switched on";
        EXPECT_TRUE(done.Modes.contains(2026) && done.Modes.contains(1049)) << run;
      }
      EXPECT_EQ(LeftUndone(run, restore), std::vector<std::string>{}) << restore;
      // Written once: a second reset after the first would find a shell's screen.
      EXPECT_EQ(restore.find('\x18', 1), std::string::npos) << restore;
    }
  }
}

// The cursor's look is put back as the terminal said it was, or to the default when it did not
// say and the program changed it; a look the program never changed is left alone. An answer that
// comes too late is not taken for keys.
TEST(TtyGuardTest, TheCursorLooksAtTheEndAsItDidAtTheStart) {
  const std::string kDeviceAttributes = "\x1b[?62;22c";
  const struct {
    const char* Name;
    CursorAnswer Answer;
    std::vector<int> Shapes;
    std::vector<std::string> StylesRestored;
  } cases[] = {
      {"steady bar", {"\x1bP1$r6 q\x1b\\" + kDeviceAttributes, ""}, {10, 90}, {"6"}},
      {"valid answer flagged 0", {"\x1bP0$r2 q\x1b\\" + kDeviceAttributes, ""}, {10, 90}, {"2"}},
      {"no answer", {kDeviceAttributes, ""}, {10, 90}, {"0"}},
      {"request refused", {"\x1bP0$r\x1b\\" + kDeviceAttributes, ""}, {10, 90}, {"0"}},
      {"silent terminal", {"", ""}, {10, 90}, {"0"}},
      {"late answer", {kDeviceAttributes, "\x1bP1$r2 q\x1b\\"}, {10, 90}, {"2"}},
      {"never shown, no answer", {kDeviceAttributes, ""}, {}, {}},
      {"never shown, answered", {"\x1bP1$r4 q\x1b\\" + kDeviceAttributes, ""}, {}, {}},
      // Overwrite mode only: the terminal's own look is left alone, answered or not.
      {"overwrite only, no answer", {kDeviceAttributes, ""}, {90, 99}, {}},
      {"overwrite only, answered", {"\x1bP1$r5 q\x1b\\" + kDeviceAttributes, ""}, {99}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string output =
        RunConsole("xterm-256color", WayOut::kRelease, c.Answer, c.Shapes);
    const std::size_t marker = output.find(kMarker);
    ASSERT_NE(marker, std::string::npos) << output;
    EXPECT_EQ(ReadModeWrites(output.substr(marker)).CursorStyles, c.StylesRestored);
    EXPECT_EQ(ReadModeWrites(output.substr(0, marker)).CursorStyles.empty(),
              c.StylesRestored.empty());
  }
}

// kitty keeps a cursor of its own on the alternate screen: the look is asked for before it.
TEST(TtyGuardTest, TheCursorsLookIsAskedForBeforeTheAlternateScreen) {
  const std::string output = RunConsole("xterm-256color", WayOut::kRelease);
  const std::size_t asked = output.find("\x1bP$q q\x1b\\");
  ASSERT_NE(asked, std::string::npos) << output;
  EXPECT_LT(asked, output.find("\x1b[?1049h"));
}

}  // namespace
}  // namespace texlista::terminal
