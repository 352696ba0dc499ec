#include "startup/hand_off.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/temp_dir.h"

namespace texlista::startup {
namespace {

forms::FormDefinition TwoScreens() {
  forms::FormDefinition form;
  form.MaxFieldCount = 3;
  form.Screens.resize(2);
  for (auto& screen : form.Screens) screen.Fields.resize(3);
  form.Screens[0].FieldCount = 2;
  form.Screens[1].FieldCount = 1;
  form.Screens[0].Fields[0].Value = "050124  ";
  form.Screens[0].Fields[1].Value = "1  ";
  form.Screens[0].Fields[2].Value = "not on screen";  // above FieldCount: not written
  form.Screens[1].Fields[0].Value.assign(1, 'S');
  return form;
}

TEST(HandOff, CriteriaFileHoldsEveryValueInFullWidth) {
  testing::TempDir tmp;
  ASSERT_TRUE(WriteCriteriaFile(TwoScreens(), tmp.Prefix()));
  EXPECT_EQ(tmp.Read("pent.tmp"), "050124  \r\n1  \r\nS\r\n");
}

TEST(HandOff, FindsTheListingProgramInAnyLetterCase) {
  testing::TempDir exe;
  EXPECT_FALSE(FindListingProgram(exe.Prefix()));
  exe.Write("teximpra", "#!/bin/sh\nexit 7\n");
  EXPECT_FALSE(FindListingProgram(exe.Prefix()));  // not executable
  chmod((exe.path() / "teximpra").c_str(), 0755);
  auto found = FindListingProgram(exe.Prefix());
  ASSERT_TRUE(found);
  EXPECT_EQ(RunChildProgram(*found), 7);
  EXPECT_EQ(RunChildProgram((exe.path() / "missing").string()), -1);
}

}  // namespace
}  // namespace texlista::startup
