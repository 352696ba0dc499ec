#include "popups/process_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_dir.h"

namespace texlista::popups {
namespace {

TEST(PosixProcessRunnerTest, RunsWithoutAShellAndGivesTheExitCode) {
  platform::FixedEnvironment environment{{"PATH", "/usr/bin:/bin"}};
  PosixProcessRunner runner(environment);
  EXPECT_TRUE(runner.CanRun("sh"));
  EXPECT_FALSE(runner.CanRun("texlista-no-such-program"));
  EXPECT_FALSE(runner.CanRun(""));
  EXPECT_EQ(runner.Run("sh", {"-c", "exit 3"}), 3);
  // An argument is one argument, shell characters and all: `test` sees a single string.
  EXPECT_EQ(runner.Run("test", {"a; exit 7"}), 0);
  EXPECT_EQ(runner.Run("texlista-no-such-program", {}), kNotStarted);
}

// A bare name is looked for in the session's PATH, not the process's; unset, in the usual folders.
TEST(PosixProcessRunnerTest, LooksForABareNameInTheEnvironmentsPath) {
  testing::TempDir bin;
  bin.Write("docrun-here", "#!/bin/sh\n");
  chmod((bin.Path() / "docrun-here").c_str(), 0755);
  struct Case {
    std::string Path;
    std::string_view Program;
    bool Found;
  } cases[] = {
      {"/nowhere:" + bin.Path().string(), "docrun-here", true},
      {"/usr/bin:/bin", "docrun-here", false},
      {"", "sh", true},  // unset: /usr/bin:/bin
      {"/nowhere", "sh", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path + " " + std::string(c.Program));
    platform::FixedEnvironment environment;
    if (!c.Path.empty()) environment.Set("PATH", c.Path);
    EXPECT_EQ(PosixProcessRunner(environment).CanRun(c.Program), c.Found);
  }
}

}  // namespace
}  // namespace texlista::popups
