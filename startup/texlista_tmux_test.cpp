// The real program on the shipped installation, in a real terminal (tmux), typed at as an
// operator would: a date, a reversed range, a letter without its text, a confirmation, and the
// hand-off to a stand-in listing program that records what it was given.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "console/memory_console.h"
#include "console/window_stack.h"
#include "testing/installation.h"
#include "testing/tmux.h"

namespace texlista::startup {
namespace {

using testing::Tmux;

// The working date of the prepared installation (today) as the operator types it: ddmmyy.
std::string TodayAsTyped() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year % 100);
  return text;
}

// The pid of the program: the one child of the pane's shell.
int ProgramPid(const Tmux& tmux) {
  const std::string shell = tmux.Format("p", "#{pane_pid}");
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  int pid = 0;
  children >> pid;
  return pid;
}

// The processor time a process has used so far, in clock ticks; -1 when there is no such process.
long CpuTicks(int pid) {
  if (pid <= 0) return -1;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // The fields after the command's name, which is in parentheses and may hold blanks.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k >= 14) ticks += std::stol(field);  // utime and stime
  }
  return ticks;
}

class TexlistaInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is missing";
    ASSERT_TRUE(installation_.Ready());
  }

  // Starts the program; `exe_dir` is where it looks for the listing program.
  void Start(const std::string& exe_dir) {
    const std::string command = "cd '" + installation_.Root() + "' && KIVROOT='" +
                                installation_.Root() + "' KIVTMP='" + installation_.Tmp() +
                                "' KIVEXE='" + exe_dir + "' '" TEXLISTA_BUILD_ROOT
                                "/texlista'; echo END \\$?; exec sleep 600";
    tmux_.Run("new-session -d -x 80 -y 25 -s p \"" + command + "\"");
    // However long a busy machine takes to start it; only a program that ended will not show it.
    ASSERT_TRUE(ShowsWhileRunning("Llistat de textos")) << Screen();
  }
  void Keys(const std::string& keys) { tmux_.Run("send-keys -t p " + keys); }
  bool Shows(const std::string& text) { return tmux_.ScreenHas("p", text); }
  std::string Screen() { return tmux_.Screen("p"); }
  // Waits for `text` for as long as the program may still show it: it has not ended (its end
  // shows "END" and its exit code) and it is not stalled, waiting for keys with its screen and its
  // processor time unchanged for a minute. A slow machine makes the wait longer, never a failure.
  bool ShowsWhileRunning(const std::string& text) {
    return UntilShown([&](const std::string& screen) { return screen.find(text) != std::string::npos; });
  }
  bool UntilShown(const std::function<bool(const std::string&)>& shown) {
    std::string screen = Screen();
    std::string seen;
    long cpu = -1;
    auto last_change = std::chrono::steady_clock::now();
    return testing::WaitUntil(
        [&] {
          screen = Screen();
          return shown(screen);
        },
        [&] {
          if (screen.find("END ") != std::string::npos) return true;
          const long now_cpu = CpuTicks(ProgramPid(tmux_));
          if (screen != seen || now_cpu != cpu) {
            seen = screen;
            cpu = now_cpu;
            last_change = std::chrono::steady_clock::now();
            return false;
          }
          return std::chrono::steady_clock::now() - last_change > std::chrono::minutes(1);
        });
  }

  testing::Installation installation_;
  Tmux tmux_;
};

TEST_F(TexlistaInTmux, CriteriaAreCheckedConfirmedAndHandedToTheListingProgram) {
  // The stand-in listing program keeps a copy of the criteria it was given.
  const std::string exe_dir = installation_.Root() + "bin/";
  std::filesystem::create_directories(exe_dir);
  const std::string got = installation_.Root() + "got.txt";
  {
    std::ofstream script(exe_dir + "TEXIMPRA");
    script << "#!/bin/sh\ncp \"$KIVTMP/pent.tmp\" '" << got << "'\n";
  }
  chmod((exe_dir + "TEXIMPRA").c_str(), 0755);
  Start(exe_dir);

  // The date, then a range whose lower end lies above its upper end: 5.10 to 5.3.
  Keys("-l 050124");
  Keys("Enter 5 Enter 1 0 Enter 5 Enter 3 Enter");
  Keys("NPage Enter");
  // Kept on screen 1, back on its first field (the date as typed), with the range as typed; no
  // confirmation is asked.
  EXPECT_TRUE(Shows("Data del llistat .............: 050124")) << Screen();
  EXPECT_TRUE(Shows("Des de la finca ..............:   5")) << Screen();
  EXPECT_EQ(Screen().find("Confirmeu"), std::string::npos) << Screen();

  // Upper department 20 (field 5), then the letter variant with no text: the message box.
  Keys("Down Down Down Down 2 0 Enter");
  Keys("Down Down C");  // field 8: the variant, by its first letter
  EXPECT_TRUE(Shows("Carta circular")) << Screen();
  Keys("NPage Enter");  // the letter continues to the confirmation screen first
  EXPECT_TRUE(Shows("Confirmeu el llistat")) << Screen();
  Keys("Enter");
  EXPECT_TRUE(Shows("HEU D'INDICAR UN NOM DE TEXT")) << Screen();
  Keys("Space");
  EXPECT_TRUE(testing::Eventually([&] { return Screen().find("HEU D'INDICAR") == std::string::npos; }))
      << Screen();

  // The index variant needs no text: confirm, and the listing program gets the criteria.
  Keys("PPage Down Down Down Down Down Down Down I");
  EXPECT_TRUE(Shows("ndex de textos")) << Screen();
  Keys("NPage Enter");
  EXPECT_TRUE(Shows("Confirmeu el llistat")) << Screen();
  Keys("S Enter");
  ASSERT_TRUE(testing::Eventually([&] { return std::filesystem::exists(got); })) << Screen();
  std::ifstream copy(got, std::ios::binary);
  std::string criteria((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
  EXPECT_EQ(criteria.substr(0, 12), "050124    \r\n");
  EXPECT_NE(criteria.find("5  \r\n10 \r\n5  \r\n20 \r\n"), std::string::npos) << criteria;

  // Screen 1 again, values kept; Esc on its first field ends the program with 0.
  EXPECT_TRUE(Shows("Data del llistat .............: 050124")) << Screen();
  EXPECT_TRUE(Shows("i el departament .....:  20")) << Screen();
  Keys("Escape");
  EXPECT_TRUE(Shows("END 0")) << Screen();
}

// A listing program that fails made no listing: the operator is told how it ended and what it
// wrote last to its standard error, and the run ends with 6.
TEST_F(TexlistaInTmux, AFailingListingProgramIsToldWithWhatItSaid) {
  const std::string exe_dir = installation_.Root() + "bin/";
  std::filesystem::create_directories(exe_dir);
  {
    std::ofstream script(exe_dir + "TEXIMPRA");
    script << "#!/bin/sh\necho 'TEXIMPRA: reading the criteria' >&2\n"
              "echo 'TEXIMPRA: cannot open printer LP1' >&2\nexit 3\n";
  }
  chmod((exe_dir + "TEXIMPRA").c_str(), 0755);
  Start(exe_dir);
  Keys("NPage Enter");
  ASSERT_TRUE(ShowsWhileRunning("Confirmeu el llistat")) << Screen();
  Keys("S Enter");
  // The box wraps the program's name and how it ended where the folder's length puts them; the
  // lines of standard error stand one a row under them.
  const auto squeezed = [](const std::string& text) {
    std::string kept;
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (text.compare(at, 3, "\u2502") == 0) {
        at += 2;
      } else if (text[at] != ' ' && text[at] != '\n') {
        kept += text[at];
      }
    }
    return kept;
  };
  ASSERT_TRUE(UntilShown([&](const std::string& screen) {
    return squeezed(screen).find("HAACABATAMBELCODI3") != std::string::npos;
  })) << Screen();
  EXPECT_TRUE(Shows("\u2502 TEXIMPRA: reading the criteria ")) << Screen();
  EXPECT_TRUE(Shows("\u2502 TEXIMPRA: cannot open printer LP1 ")) << Screen();
  Keys("Space");
  ASSERT_TRUE(UntilShown(
      [](const std::string& screen) { return screen.find("TEXIMPRA:") == std::string::npos; }))
      << Screen();
  Keys("Escape");
  EXPECT_TRUE(Shows("END 6")) << Screen();
  EXPECT_TRUE(Shows("texlista: EL PROGRAMA")) << Screen();
}

TEST_F(TexlistaInTmux, PopUpsTypeIntoTheFieldAndHelpRestoresTheScreen) {
  Start(installation_.Root());
  // The calendar opens on the working date (today); F picks it into the date field.
  Keys("M-c");
  EXPECT_TRUE(Shows("DL DT DC DJ DV DS DG")) << Screen();
  Keys("F");
  EXPECT_TRUE(testing::Eventually([&] { return Screen().find("DL DT DC") == std::string::npos; }))
      << Screen();
  // The calculator: 100 + 50 = and F types the result, in hundredths, where the cursor was.
  Keys("Home M-x");
  EXPECT_TRUE(Shows("\u2514")) << Screen();  // the calculator's bottom corner
  Keys("-l '100+50='");
  EXPECT_TRUE(Shows("150")) << Screen();
  Keys("F");
  EXPECT_TRUE(Shows("Data del llistat .............: 15000")) << Screen();
  // F1 shows the help over the screen; Esc puts the screen back. The field is edited again from
  // its stored value: what was typed before F1 is dropped.
  Keys("F1");
  EXPECT_TRUE(Shows("ELS CAMPS")) << Screen();
  EXPECT_EQ(Screen().find("als llogaters"), std::string::npos) << Screen();
  Keys("Escape");
  EXPECT_TRUE(Shows("als llogaters ........: No")) << Screen();
  EXPECT_EQ(Screen().find("ELS CAMPS"), std::string::npos) << Screen();
  EXPECT_TRUE(Shows("Data del llistat .............: " + TodayAsTyped())) << Screen();
  Keys("Escape");
  EXPECT_TRUE(Shows("END 0")) << Screen();
}

std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Ended by a signal with a pop-up or a pick list open, the program leaves the session's scratch
// files as it found them: the window stack removed when it was empty, byte for byte the same when
// an earlier program had windows open, and no Browse.tmp. Every wait is for what the step needs,
// however long a busy machine takes to get there.
TEST_F(TexlistaInTmux, ASignalLeavesTheSessionsScratchFilesAsItFoundThem) {
  struct Case {
    const char* Name;
    int Signal;
    bool EarlierWindows;
    bool List;  // the property pick list, else the calendar
  } cases[] = {
      {"SIGTERM, calendar", SIGTERM, false, false},
      {"SIGHUP, calendar", SIGHUP, true, false},
      {"SIGTERM, pick list", SIGTERM, false, true},
      {"SIGINT, pick list", SIGINT, true, true},
      {"SIGQUIT, pick list", SIGQUIT, false, true},
  };
  const std::filesystem::path stack_file = installation_.Tmp() + "WinPush.tmp";
  const std::filesystem::path browse_file = installation_.Tmp() + "Browse.tmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(stack_file);
    if (c.EarlierWindows) {
      console::MemoryConsole console;
      console::WindowStack earlier(console, installation_.Tmp());
      earlier.PushWindow(2, 2, 6, 30);
    }
    const std::optional<std::string> before = ReadWhole(stack_file);

    Start(installation_.Root());
    Keys(c.List ? "Down F4" : "M-c");
    ASSERT_TRUE(ShowsWhileRunning(c.List ? "Edifici Les Heures" : "DL DT DC DJ DV DS DG"))
        << Screen();
    ASSERT_GT(ReadWhole(stack_file).value_or("").size(), before.value_or("").size());
    ASSERT_EQ(std::filesystem::exists(browse_file), c.List);
    const int pid = ProgramPid(tmux_);
    ASSERT_GT(pid, 0);
    kill(pid, c.Signal);
    // The shell says how the program ended once it has: the wait is for that, not for a time.
    EXPECT_TRUE(ShowsWhileRunning("END " + std::to_string(128 + c.Signal))) << Screen();
    EXPECT_EQ(ReadWhole(stack_file), before);
    EXPECT_FALSE(std::filesystem::exists(browse_file));
    tmux_.Run("kill-session -t p");
  }
}

}  // namespace
}  // namespace texlista::startup
