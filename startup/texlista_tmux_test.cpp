// The real program on the shipped installation, in a real terminal (tmux), typed at as an
// operator would: a date, a reversed range, a letter without its text, a confirmation, and the
// hand-off to a stand-in listing program that records what it was given.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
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
    ASSERT_TRUE(tmux_.ScreenHas("p", "Llistat de textos")) << tmux_.Screen("p");
  }
  void Keys(const std::string& keys) { tmux_.Run("send-keys -t p " + keys); }
  bool Shows(const std::string& text) { return tmux_.ScreenHas("p", text); }
  std::string Screen() { return tmux_.Screen("p"); }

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

// The pid of the program: the one child of the pane's shell.
int ProgramPid(const Tmux& tmux) {
  const std::string shell = tmux.Format("p", "#{pane_pid}");
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  int pid = 0;
  children >> pid;
  return pid;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Ended by a signal with a pop-up open, the program leaves the session's window stack as it found
// it: removed when it was empty, byte for byte the same when an earlier program had windows open.
TEST_F(TexlistaInTmux, ASignalTakesTheOpenWindowsOffTheSharedStack) {
  struct Case {
    const char* Name;
    int Signal;
    bool EarlierWindows;
  } cases[] = {{"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, true}};
  const std::filesystem::path stack_file = installation_.Tmp() + "WinPush.tmp";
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
    Keys("M-c");
    ASSERT_TRUE(Shows("DL DT DC DJ DV DS DG")) << Screen();
    ASSERT_GT(ReadWhole(stack_file).value_or("").size(), before.value_or("").size());
    const int pid = ProgramPid(tmux_);
    ASSERT_GT(pid, 0);
    kill(pid, c.Signal);
    EXPECT_TRUE(Shows("END " + std::to_string(128 + c.Signal))) << Screen();
    EXPECT_EQ(ReadWhole(stack_file), before);
    tmux_.Run("kill-session -t p");
  }
}

}  // namespace
}  // namespace texlista::startup
