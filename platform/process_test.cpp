#include "platform/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace texlista::platform {
namespace {

TEST(RunProgramTest, GivesHowTheChildEndedOrWhyItDidNotStart) {
  auto exited = RunProgram("sh", {"-c", "exit 3"}, ProgramLookup::kSearchPath);
  ASSERT_TRUE(exited.ok());
  EXPECT_TRUE(exited->Exited());
  EXPECT_EQ(exited->ShellStatus(), 3);

  auto killed = RunProgram("/bin/sh", {"-c", "kill -TERM $$"}, ProgramLookup::kAsGiven);
  ASSERT_TRUE(killed.ok());
  EXPECT_FALSE(killed->Exited());
  EXPECT_EQ(killed->ShellStatus(), 128 + SIGTERM);

  // An argument is one argument, shell characters and all.
  auto one = RunProgram("test", {"a; exit 7"}, ProgramLookup::kSearchPath);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->ShellStatus(), 0);

  // A bare name is not looked up in PATH unless asked.
  auto missing = RunProgram("sh", {}, ProgramLookup::kAsGiven);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().reason(), std::strerror(ENOENT));
}

}  // namespace
}  // namespace texlista::platform
