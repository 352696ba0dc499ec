// Two workstations on one record server: the real program twice, each with a temporary folder of
// its own as two workstations have, in real terminals (tmux), on the shipped installation's files
// moved to the run's throwaway server. Runs in the record server's test program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "recordmanager/postgres/server_test_util.h"
#include "testing/installation.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"
#include "util/calendar.h"

namespace texlista::startup {
namespace {

namespace server = recordmanager::postgres::testing;
using texlista::testing::Eventually;

class TwoWorkstations : public ::testing::Test {
 protected:
  void SetUp() override {
    TEXLISTA_REQUIRE_RECORD_SERVER();
    if (!texlista::testing::TmuxAvailable()) {
      if (std::getenv("TEXLISTA_REQUIRE_RECORD_SERVER") != nullptr) FAIL() << "tmux is missing";
      GTEST_SKIP() << "tmux is missing";
    }
    ASSERT_TRUE(installation_.Ready());
    // The second workstation's temporary folder starts as the first one's session files.
    std::filesystem::copy(installation_.Tmp(), other_tmp_.Path(),
                          std::filesystem::copy_options::recursive);
    // The installation's record files go to the server under their names; a server that keeps
    // them from an earlier run (TEXLISTA_TEST_RECORD_SERVER) already has them.
    for (const char* file : {"FinquesV.dat", "DepartaV.dat", "Textos.dat"}) {
      const std::string local = Root() + "DADES/" + file;
      if (Recfile("copy '" + local + "' 'server:DADES/" + file + "'") != 0) {
        ASSERT_EQ(Recfile("stat '" + local + "'"), 0) << said_;
      }
      // Nothing local is left for the program to fall back on.
      std::filesystem::remove(local);
    }
  }

  std::string Root() const { return installation_.Root(); }
  std::string Environment(const std::string& tmp) const {
    return "KIVROOT='" + Root() + "' KIVTMP='" + tmp + "' TEXLISTA_RECORD_SERVER='" +
           server::ServerConninfo() + "'";
  }
  // recfile as the first workstation runs it; its exit status, what it said in `said_`.
  int Recfile(const std::string& arguments) {
    const std::string command =
        Environment(installation_.Tmp()) + " '" TEXLISTA_RECFILE "' " + arguments + " 2>&1";
    said_.clear();
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return -1;
    char line[512];
    while (std::fgets(line, sizeof line, out) != nullptr) said_ += line;
    return pclose(out);
  }
  // Runs `command` in a new tmux session `name` in the root, then says how it ended.
  void Start(const std::string& name, const std::string& command) {
    tmux_.Run("new-session -d -x 80 -y 25 -s " + name + " \"cd '" + Root() + "' && " + command +
              "; echo END \\$?; exec sleep 600\"");
  }
  void StartProgram(const std::string& name, const std::string& tmp) {
    Start(name, Environment(tmp) + " '" TEXLISTA_BUILD_ROOT "/texlista'");
  }

  texlista::testing::Installation installation_;
  texlista::testing::TempDir other_tmp_;
  texlista::testing::Tmux tmux_;
  std::string said_;
};

TEST_F(TwoWorkstations, OneSeesTheOthersRecordsAndWaitsForAFileItHolds) {
  // Workstation A loads a department of property 2, of a number of this run's own, so a server
  // kept from an earlier run takes it too. A load holds the file exclusively, so it comes before
  // the programs open it.
  const int department = 100 + getpid() % 900;
  std::string record(64, ' ');
  record.replace(0, 4, util::PackDigits("0002" + std::to_string(10000 + department).substr(1)));
  record.replace(8, 30, "Magatzem de la prova          ");
  record.replace(38, 10, "Local     ");
  {
    std::ofstream input(other_tmp_.Prefix() + "new.seq", std::ios::binary);
    input << "64," << record << "\r\n";
  }
  ASSERT_EQ(Recfile("load '" + Root() + "DADES/DepartaV.dat' '" + other_tmp_.Prefix() + "new.seq'"), 0)
      << said_;

  // Both programs run on the same files; B lists A's department in property 2's pick list.
  const std::string tmp_b = other_tmp_.Prefix();
  StartProgram("a", installation_.Tmp());
  StartProgram("b", tmp_b);
  ASSERT_TRUE(tmux_.ScreenHas("a", "Llistat de textos")) << tmux_.Screen("a");
  ASSERT_TRUE(tmux_.ScreenHas("b", "Llistat de textos")) << tmux_.Screen("b");
  tmux_.Run("send-keys -t b Enter 2 Enter F4");
  ASSERT_TRUE(tmux_.ScreenHas("b", "Nom del departament")) << tmux_.Screen("b");
  EXPECT_TRUE(tmux_.ScreenHas("b", "001  Local 1")) << tmux_.Screen("b");
  EXPECT_TRUE(tmux_.ScreenHas("b", std::to_string(department) + "  Magatzem de la prova"))
      << tmux_.Screen("b");
  tmux_.Run("kill-session -t b");
  tmux_.Run("send-keys -t a Escape");
  ASSERT_TRUE(tmux_.ScreenHas("a", "END 0")) << tmux_.Screen("a");

  // A holds the texts file; B, started meanwhile, waits for it, and starts once it is released.
  Start("h", Environment(installation_.Tmp()) + " '" TEXLISTA_RECFILE "' hold '" + Root() +
                 "DADES/Textos.dat' --seconds 5");
  ASSERT_TRUE(tmux_.ScreenHas("h", "holding")) << tmux_.Screen("h");
  StartProgram("c", tmp_b);
  // B's screen is read before A's, so a form shown while "released" is not yet said was shown
  // while the file was held.
  const auto started = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - started < std::chrono::seconds(15)) {
    const std::string b_screen = tmux_.Screen("c");
    if (tmux_.Screen("h").find("released") != std::string::npos) break;
    EXPECT_EQ(b_screen.find("Llistat de textos"), std::string::npos)
        << "started while the file was held\n" << b_screen;
    usleep(200 * 1000);
  }
  ASSERT_TRUE(tmux_.ScreenHas("h", "END 0")) << tmux_.Screen("h");
  EXPECT_TRUE(tmux_.ScreenHas("c", "Llistat de textos")) << tmux_.Screen("c");
  tmux_.Run("send-keys -t c Escape");
  EXPECT_TRUE(tmux_.ScreenHas("c", "END 0")) << tmux_.Screen("c");
}

}  // namespace
}  // namespace texlista::startup
