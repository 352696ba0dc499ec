#include "startup/program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace texlista::startup {
namespace {

TEST(Program, RunsFromTheRootFolderAndEndsWithZero) {
  testing::TempDir root;
  auto previous = std::filesystem::current_path();
  platform::FixedEnvironment env{{"KIVROOT", root.Prefix()}, {"KIVTMP", root.Prefix()}};
  util::FixedClock clock({2024, 1, 5});
  EXPECT_EQ(RunProgram(env, clock), 0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(root.path()));
  std::filesystem::current_path(previous);
}

TEST(Program, WithoutARootStaysInTheStartingFolder) {
  auto previous = std::filesystem::current_path();
  platform::FixedEnvironment env;
  util::FixedClock clock({2024, 1, 5});
  EXPECT_EQ(RunProgram(env, clock), 0);
  EXPECT_EQ(std::filesystem::current_path(), previous);
}

}  // namespace
}  // namespace texlista::startup
