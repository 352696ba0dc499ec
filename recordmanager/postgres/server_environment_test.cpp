// Starts the run's record server before the first test and removes it after the last.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "recordmanager/postgres/server_test_util.h"

namespace texlista::recordmanager::postgres::testing {
namespace {

// A gtest global environment gives the whole run one record server. If TEXLISTA_TEST_RECORD_SERVER
// is set, SetUp uses it; otherwise it starts a server in a new temporary folder with the script
// and takes the connection string from the script's output. TearDown stops only a server the run
// started.
std::string conninfo;
std::string why;
std::string folder;  // of the server this run started; empty when it started none

std::string Script() { return std::string(TEXLISTA_SOURCE_ROOT) + "/scripts/record-server.sh"; }

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A given server leaves folder empty, so TearDown never stops it.
    if (const char* given = std::getenv("TEXLISTA_TEST_RECORD_SERVER"); given != nullptr && *given) {
      conninfo = given;
      return;
    }
    char name[] = "/tmp/texlista-record-server-XXXXXX";
    if (mkdtemp(name) == nullptr) {
      why = "no temporary folder";
      return;
    }
    folder = name;
    const std::string errors = folder + ".err";
    FILE* out = popen((Script() + " start " + folder + " 2>" + errors).c_str(), "r");
    char line[1024];
    std::string text;
    while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) text += line;
    const int status = out == nullptr ? -1 : pclose(out);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // On failure the script's stderr becomes why and the half-started server is stopped. The run
    // fails only under TEXLISTA_REQUIRE_RECORD_SERVER.
    if (status != 0 || text.empty()) {
      std::ifstream in(errors);
      std::stringstream reason;
      reason << in.rdbuf();
      why = reason.str().empty() ? "scripts/record-server.sh failed" : reason.str();
      std::remove(errors.c_str());
      std::system((Script() + " stop " + folder + " >/dev/null 2>&1").c_str());
      folder.clear();
      if (std::getenv("TEXLISTA_REQUIRE_RECORD_SERVER") != nullptr) FAIL() << why;
      return;
    }
    std::remove(errors.c_str());
    conninfo = text;
  }
  void TearDown() override {
    if (!folder.empty()) std::system((Script() + " stop " + folder + " >/dev/null 2>&1").c_str());
  }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

const std::string& ServerConninfo() { return conninfo; }
const std::string& WhyNoServer() { return why; }

std::string UniqueName(const std::string& stem) {
  // The counter keeps names apart within a process and the pid keeps them apart across processes:
  // the third call from pid 42 with "X" gives TESTS/42/3/X.
  static int counter = 0;
  return "TESTS/" + std::to_string(getpid()) + "/" + std::to_string(++counter) + "/" + stem;
}

}  // namespace texlista::recordmanager::postgres::testing
