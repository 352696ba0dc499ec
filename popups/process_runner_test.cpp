#include "popups/process_runner.h"

#include <gtest/gtest.h>

namespace texlista::popups {
namespace {

TEST(PosixProcessRunnerTest, RunsWithoutAShellAndGivesTheExitCode) {
  PosixProcessRunner runner;
  EXPECT_TRUE(runner.CanRun("sh"));
  EXPECT_FALSE(runner.CanRun("texlista-no-such-program"));
  EXPECT_FALSE(runner.CanRun(""));
  EXPECT_EQ(runner.Run("sh", {"-c", "exit 3"}), 3);
  // An argument is one argument, shell characters and all: `test` sees a single string.
  EXPECT_EQ(runner.Run("test", {"a; exit 7"}), 0);
  EXPECT_EQ(runner.Run("texlista-no-such-program", {}), kNotStarted);
}

}  // namespace
}  // namespace texlista::popups
