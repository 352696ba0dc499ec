// F4 in the real program on the shipped installation, in a real terminal: the departments of the
// property typed above the field, and the pick stored into it.
#include <gtest/gtest.h>

#include <string>

#include "testing/installation.h"
#include "testing/tmux.h"

namespace texlista::browse {
namespace {

TEST(BrowseInTmux, DepartmentListShowsThePropertysDepartmentsAndStoresThePick) {
  if (!texlista::testing::TmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  texlista::testing::Installation installation;
  ASSERT_TRUE(installation.Ready());
  texlista::testing::Tmux tmux;
  const std::string command = "cd '" + installation.Root() + "' && KIVROOT='" +
                              installation.Root() + "' KIVTMP='" + installation.Tmp() +
                              "' '" TEXLISTA_BUILD_ROOT "/texlista'; exec sleep 600";
  tmux.Run("new-session -d -x 80 -y 25 -s p \"" + command + "\"");
  ASSERT_TRUE(tmux.ScreenHas("p", "Llistat de textos")) << tmux.Screen("p");

  // Property 2 on field 2, then F4 on the department field below it.
  tmux.Run("send-keys -t p Enter 2 Enter F4");
  ASSERT_TRUE(tmux.ScreenHas("p", "Nom del departament")) << tmux.Screen("p");
  const std::string list = tmux.Screen("p");
  EXPECT_NE(list.find("001  Local 1"), std::string::npos) << list;
  EXPECT_NE(list.find("007  \u00c0tic"), std::string::npos) << list;
  // Property 1's departments come before, property 5's after: neither is listed.
  EXPECT_EQ(list.find("Pis 1r     "), std::string::npos) << list;
  EXPECT_EQ(list.find("008  "), std::string::npos) << list;
  tmux.Run("send-keys -t p Down Enter");
  EXPECT_TRUE(tmux.ScreenHas("p", "i el departament .....:   2")) << tmux.Screen("p");
  EXPECT_EQ(tmux.Screen("p").find("Nom del departament"), std::string::npos) << tmux.Screen("p");
}

// Esc in the list brings back the field with the screen's keys: F5, which the screen does not
// list, is ignored there instead of ending the field and leaving the screen.
TEST(BrowseInTmux, AfterEscInTheListTheFieldIgnoresKeysTheScreenDoesNotList) {
  if (!texlista::testing::TmuxAvailable()) GTEST_SKIP() << "tmux is missing";
  texlista::testing::Installation installation;
  ASSERT_TRUE(installation.Ready());
  texlista::testing::Tmux tmux;
  const std::string command = "cd '" + installation.Root() + "' && KIVROOT='" +
                              installation.Root() + "' KIVTMP='" + installation.Tmp() +
                              "' '" TEXLISTA_BUILD_ROOT "/texlista'; exec sleep 600";
  tmux.Run("new-session -d -x 80 -y 25 -s p \"" + command + "\"");
  ASSERT_TRUE(tmux.ScreenHas("p", "Llistat de textos")) << tmux.Screen("p");

  tmux.Run("send-keys -t p Enter 2 Enter F4");
  ASSERT_TRUE(tmux.ScreenHas("p", "Nom del departament")) << tmux.Screen("p");
  tmux.Run("send-keys -t p Escape");
  ASSERT_TRUE(texlista::testing::Eventually([&] {
    return tmux.Screen("p").find("Nom del departament") == std::string::npos;
  })) << tmux.Screen("p");
  tmux.Run("send-keys -t p F5 C-b 3 Enter");
  EXPECT_TRUE(tmux.ScreenHas("p", "i el departament .....:   3")) << tmux.Screen("p");
}

}  // namespace
}  // namespace texlista::browse
