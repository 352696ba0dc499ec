/*
 * Checks WrapText against a table of cases, and MessageBox on an in-memory console. The box tests
 * cover where the frame lands for a given row, how long messages break, boxes near the bottom or
 * taller than the console, and the colour and window depth left afterwards. Rows are read back as
 * UTF-8, so the frame compares as box-drawing text.
 */
#include "console/message_box.h"

#include <gtest/gtest.h>

#include <string>

#include "console/memory_console.h"
#include "session/session_settings.h"
#include "testing/temp_dir.h"
#include "util/cp850.h"

namespace texlista::console {
namespace {

TEST(WrapTextTest, LinesAreBrokenBetweenWordsAndFilledByTheAlignment) {
  const std::string x70(70, 'x');
  const std::string x71(71, 'x');
  struct Case {
    std::string Text;
    int16_t Indent;
    int16_t Width;
    std::string_view Alignment;
    std::string Expected;
  };
  // In the last case, indent 5 and width 3 give the first line room max(1, 3 - 5) = 1. That line
  // is five blanks and "a", already past 3 and so left unfilled; the next line has room 3 and
  // takes "bc" and one blank.
  const Case cases[] = {
      {"aaa bbb ccc", 0, 7, "I", "aaa bbbccc    "},
      {"abc defgh", 0, 6, "L", "abc   defgh "},  // the cut word moves to the next line
      {"ab   cd", 0, 2, "e", "abcd"},            // blanks at the start of a line are dropped
      {std::string(80, 'w'), 0, 76, "I", std::string(80, 'w') + std::string(72, ' ')},
      {"aaa bbb", 2, 6, "I", "  aaa bbb   "},          // a positive indent is the first line's
      {"aaa bbb ccc", -2, 5, "I", "aaa    bbb  ccc"},  // a negative one the others'
      {"ab cd", 0, 4, "D", "  ab  cd"},
      {"ab cd", 0, 4, "r", "  ab  cd"},
      {x70, 0, 76, "C", "   " + x70 + "   "},
      {x71, 0, 76, "c", "  " + x71 + "   "},
      {"ab", 0, 5, "n", "ab---"},
      {"ab cd", 0, 4, "X", "abcd"},
      {"ab cd", 0, 4, "", "abcd"},
      {"ab", 0, 4, "IL", "ab"},
      {"aa bb cc dd", 0, 9, "A", "aa  bb ccdd"},  // the last line is never justified
      {"a b c ddddddd", 0, 8, "b", "a   b  cddddddd"},
      {"abcd efgh", 2, 6, "A", "  abcdefgh"},  // no gap after the indent: left as it is
      // Control characters take no room; blanks before one that follows a line are dropped.
      {"ab\001cd", 0, 4, "I", "ab\001cd"},
      {"ab  \001cd", 0, 4, "I", "ab  \001cd  "},
      {"", 0, 76, "I", ""},
      {"abc", 0, 0, "I", "abc"},  // no room at all still ends, a character a line
      {"abc", 5, 3, "I", "     abc "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "\"" << c.Text << "\" " << c.Indent << " " << c.Width << " " << c.Alignment);
    std::string text = c.Text;
    WrapText(text, c.Indent, c.Width, c.Alignment);
    EXPECT_EQ(text, c.Expected);
  }
}

class MessageBoxTest : public ::testing::Test {
 protected:
  static session::SessionSettings Settings(const testing::TempDir& dir) {
    session::SessionSettings settings;
    settings.TmpDir = dir.Prefix();
    settings.ColourTable = session::ParseColourString(session::kDefaultColours);
    return settings;
  }

  std::string Row(int row) const { return util::ToUtf8(console_.RowText(row)); }

  // Declared before screen_, whose initialiser reads it: members are built in declaration order.
  testing::TempDir dir_;
  MemoryConsole console_;
  Screen screen_{console_, Settings(dir_)};
};

// One wrapped line gives count 1, top 12 - 1 - 2 = 9 and bottom 11; g = 28 spans columns 39 - 14 =
// 25 to 42 + 14 = 56, hence the 24-blank pad.
TEST_F(MessageBoxTest, OneLineIsCentredAroundTheRow) {
  std::string message = "HEU D'INDICAR UN NOM DE TEXT";
  screen_.Colours.SelectColour("n");
  MessageBox(screen_, 12, message);

  EXPECT_EQ(message, "HEU D'INDICAR UN NOM DE TEXT" + std::string(48, ' '));
  const std::string pad(24, ' ');
  EXPECT_EQ(Row(8), "");
  EXPECT_EQ(Row(9), pad + "┌──────────────────────────────┐");
  EXPECT_EQ(Row(10), pad + "│ HEU D'INDICAR UN NOM DE TEXT │");
  EXPECT_EQ(Row(11), pad + "└──────────────────────────────┘");
  EXPECT_EQ(Row(12), "");
  // Column 27 is the text's first letter and 26 the blank after the frame; both are reverse,
  // though "n" was selected before the call.
  EXPECT_EQ(console_.AttributeAt(10, 27), MakeAttribute(0, 7));  // reverse
  EXPECT_EQ(console_.AttributeAt(10, 26), MakeAttribute(0, 7));
  EXPECT_EQ(screen_.Colours.CurrentSlot(), kSlotNormal);
  EXPECT_EQ(screen_.Colours.StackDepth(), 0u);
  EXPECT_EQ(screen_.Windows.Depth(), 1);

  screen_.Windows.PopWindow();
  EXPECT_EQ(console_.ScreenText(), std::string(24, '\n'));
}

// Column 76 falls inside the eighth word, so the first line ends at the blank at index 69. g = 69
// gives columns 39 - 35 = 4 to 42 + 34 = 76, and two lines give rows 9 to 12.
TEST_F(MessageBoxTest, ALongMessageBreaksBeforeTheWordCrossingColumn76) {
  std::string message;
  for (int i = 0; i < 9; ++i) message += "abcdefghi ";
  message += "abcdefghij";
  ASSERT_EQ(message.size(), 100u);
  MessageBox(screen_, 12, message);

  EXPECT_EQ(screen_.Windows.CurrentWindow(), (WindowRect{9, 4, 12, 76}));
  std::string first = "abcdefghi";
  for (int i = 0; i < 6; ++i) first += " abcdefghi";
  EXPECT_EQ(Row(10), "   │ " + first + " │");
  EXPECT_EQ(Row(11), "   │ abcdefghi abcdefghi abcdefghij" + std::string(40, ' ') + "│");
}

// Six lines centred on row 24 would run from 19 to 26, past the last row, so the box moves up to
// rows 18 to 25.
TEST_F(MessageBoxTest, ABoxThatWouldLeaveTheConsoleIsMovedUp) {
  const std::string word(70, 'w');
  std::string message = word;
  for (int i = 0; i < 5; ++i) message += " " + word;
  MessageBox(screen_, 24, message);
  EXPECT_EQ(screen_.Windows.CurrentWindow(), (WindowRect{18, 4, 25, 77}));
  EXPECT_EQ(Row(17), "");
  EXPECT_EQ(Row(24), "   │ " + word + " │");
}

// Thirty lines are cut to 25 - 2 = 23 so the frame fits rows 1 to 25; the widest line shown,
// "line23", gives columns 36 to 45.
TEST_F(MessageBoxTest, AMessageTallerThanTheConsoleShowsItsFirstLines) {
  std::string message;
  for (int i = 1; i <= 30; ++i) {
    const std::string line = "line" + std::to_string(i);
    message += line + std::string(76 - line.size(), ' ');
  }
  MessageBox(screen_, 12, message);
  ASSERT_EQ(screen_.Windows.Depth(), 1);  // the caller's pop closes this box
  EXPECT_EQ(screen_.Windows.CurrentWindow().Top, 1);
  EXPECT_EQ(screen_.Windows.CurrentWindow().Bottom, 25);
  EXPECT_EQ(Row(2), std::string(35, ' ') + "│ line1  │");
  EXPECT_EQ(Row(24), std::string(35, ' ') + "│ line23 │");
  screen_.Windows.PopWindow();
  EXPECT_EQ(console_.ScreenText(), std::string(24, '\n'));
}

}  // namespace
}  // namespace texlista::console
