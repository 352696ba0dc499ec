// The layer check, run on small trees of its own: it must pass a downward include and fail an
// upward one, naming the file and the layers.
#include <cstdio>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace texlista {
namespace {

// Layers, bottom row first: low/, then high/, then high/nested/; a file may include from its own
// layer or from any earlier row.
constexpr char kReadme[] =
    "| folder | what it holds |\n"
    "|---|---|\n"
    "| `low/` | the bottom |\n"
    "| `high/` | above it |\n"
    "| `high/nested/` | above both |\n";

struct CheckResult {
  int ExitCode = -1;
  std::string Output;
};

CheckResult RunCheck(const testing::TempDir& tree) {
  // Single quotes keep a tree path with blanks as one argument; 2>&1 brings the script's messages
  // into Output.
  std::string command = std::string("bash ") + TEXLISTA_SOURCE_ROOT + "/scripts/check-layers.sh '" +
                        tree.Path().string() + "' 2>&1";
  CheckResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.Output += buffer;
  int status = pclose(pipe);
  // -1 stays when popen fails or the shell ended other than by exiting.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(CheckLayersTest, PassesIncludesOfOwnAndLowerLayers) {
  testing::TempDir tree;
  tree.Write("README.md", kReadme);
  tree.Write("low/a.h", "#include <vector>\n");
  // high/b.h is never written, yet a pass is expected from the include lines alone.
  tree.Write("high/b.cpp", "#include \"high/b.h\"\n#include \"low/a.h\"\n");
  tree.Write("high/nested/c.cpp", "#include \"high/b.h\"\n");
  CheckResult result = RunCheck(tree);
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
}

TEST(CheckLayersTest, FailsAnUpwardIncludeAndNamesIt) {
  testing::TempDir tree;
  tree.Write("README.md", kReadme);
  // The second include has blanks around '#' and must still be caught.
  tree.Write("low/a.cpp", "#include \"low/a.h\"\n  #  include \"high/nested/c.h\"\n");
  tree.Write("high/b.h", "#include \"high/nested/c.h\"\n");
  // Tests reach any layer.
  tree.Write("low/a_test.cpp", "#include \"high/b.h\"\n");
  CheckResult result = RunCheck(tree);
  EXPECT_EQ(result.ExitCode, 1);
  // The message gives the file, the included header, the header's layer and the file's layer.
  EXPECT_NE(result.Output.find("low/a.cpp: includes high/nested/c.h, of high/nested/, above low/"),
            std::string::npos)
      << result.Output;
  EXPECT_NE(result.Output.find("high/b.h: includes high/nested/c.h"), std::string::npos)
      << result.Output;
  // The upward include in a_test.cpp must not be reported.
  EXPECT_EQ(result.Output.find("a_test.cpp"), std::string::npos) << result.Output;
}

}  // namespace
}  // namespace texlista
