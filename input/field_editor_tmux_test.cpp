// Types real keys into the field demo running in tmux and reads the screen back: the whole road
// from the terminal's bytes through the decoder, the key reader and the editor to the cells.
#include <gtest/gtest.h>

#include <string>

#include "testing/tmux.h"

namespace texlista::input {
namespace {

using testing::Tmux;

class FieldDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is missing";
    tmux_.Run("new-session -d -x 80 -y 25 -s f \"'" TEXLISTA_FIELD_DEMO
              "'; echo END \\$?; exec sleep 600\"");
    ASSERT_TRUE(tmux_.ScreenHas("f", "READY")) << tmux_.Screen("f");
  }
  void Keys(const std::string& keys) { tmux_.Run("send-keys -t f " + keys); }
  bool Shows(const std::string& text) { return tmux_.ScreenHas("f", text); }

  Tmux tmux_;
};

TEST_F(FieldDemo, TypesMovesAndEndsWithRealKeys) {
  Keys("-l 'Maria'");
  Keys("Home");
  Keys("-l 'X'");  // overwrite state: replaces the M
  Keys("F5");
  EXPECT_TRUE(Shows("KEY 16128 FIELD 1 NAME [Xaria               ]")) << tmux_.Screen("f");
  // Alt+X reaches the field as the extended key, with no pop-up behind it here.
  Keys("M-x");
  EXPECT_TRUE(Shows("KEY 11520 FIELD 1")) << tmux_.Screen("f");
  // End goes after "Xaria"; two Lefts reach the second a; Backspace takes the r before it.
  Keys("End Left Left BSpace Enter");  // Enter comes back as Enter: End is not listed
  EXPECT_TRUE(Shows("KEY 13 FIELD 1 NAME [Xaia                ] KIND [C] CURSOR 3"))
      << tmux_.Screen("f");
}

TEST_F(FieldDemo, OptionFieldSteppedWithArrowsAndLetters) {
  Keys("Down");
  EXPECT_TRUE(Shows("KEY 20480 FIELD 1")) << tmux_.Screen("f");
  EXPECT_TRUE(Shows("\u25c4Carta  \u25ba")) << tmux_.Screen("f");
  Keys("Right");
  EXPECT_TRUE(Shows("\u25c4Annex  \u25ba")) << tmux_.Screen("f");
  Keys("-l 'i'");
  EXPECT_TRUE(Shows("\u25c4Informe\u25ba")) << tmux_.Screen("f");
  Keys("Up");
  EXPECT_TRUE(Shows("KEY 18432 FIELD 2 NAME [                    ] KIND [I]")) << tmux_.Screen("f");
}

TEST_F(FieldDemo, MouseReleaseMovesTheCursorInTheField) {
  Keys("-l 'abcdef'");
  // An SGR press and release of the left button on row 5, column 23: the fourth character.
  Keys("-H 1b 5b 3c 30 3b 32 33 3b 35 4d");
  Keys("-H 1b 5b 3c 30 3b 32 33 3b 35 6d");
  Keys("-l 'Z'");
  Keys("F5");
  EXPECT_TRUE(Shows("NAME [abcZef")) << tmux_.Screen("f");
  // A release outside the field ends the edit with -(column * 100 + row).
  Keys("-H 1b 5b 3c 30 3b 36 30 3b 31 35 4d");
  Keys("-H 1b 5b 3c 30 3b 36 30 3b 31 35 6d");
  EXPECT_TRUE(Shows("KEY -6015 FIELD 1")) << tmux_.Screen("f");
  Keys("Escape");
  EXPECT_TRUE(Shows("END 0")) << tmux_.Screen("f");
}

}  // namespace
}  // namespace texlista::input
