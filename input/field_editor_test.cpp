#include "input/field_editor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/memory_console.h"
#include "console/screen.h"
#include "session/session_settings.h"
#include "testing/temp_dir.h"

namespace texlista::input {
namespace {

using console::MemoryConsole;

constexpr KeyCode kF5 = Extended(0x3F);
// A label starting with a lower-case a with grave accent (code page 850 byte 0x85).
const std::string kAbac = std::string("\x85") + "bac";

// What the operator saw while the edit waited for a key after the script had run dry.
struct MidEdit {
  std::string Row5;
  int CursorRow;
  int CursorColumn;
  int CursorShape;
};

struct Edited {
  std::string Value;
  int16_t Cursor;
  KeyCode Key;
};

// A console, a screen and a key reader for one edit or a few. When the script runs dry the
// screen is noted and Esc ends the edit; running dry a second time means the edit swallowed that
// Esc and would wait for ever, which fails the test instead.
class Desk {
 public:
  Desk() {
    console_.SetIdleHandler([this] {
      if (mid_edit_) throw std::runtime_error("the edit did not end");
      mid_edit_ = MidEdit{console_.RowText(5), console_.CursorRow(), console_.CursorColumn(),
                          console_.CursorShape()};
      console_.QueueKey(kEsc);
    });
  }

  void Press(std::initializer_list<KeyCode> keys) {
    for (KeyCode key : keys) {
      if (key > 0 && key < 256) {
        console_.QueueKey(static_cast<uint8_t>(key));
      } else {
        console_.QueueKey(0, static_cast<uint8_t>(static_cast<uint16_t>(key) >> 8));
      }
    }
  }

  Edited Edit(std::string value, int16_t cursor = 1, int16_t width = 0, int16_t row = 5,
              int16_t column = 10) {
    const FieldEditResult result =
        EditField(context_, {std::move(value), row, column, width, cursor});
    return {result.Value, result.Cursor, result.Key};
  }

  static session::SessionSettings Settings(const testing::TempDir& dir) {
    session::SessionSettings settings;
    settings.TmpDir = dir.Prefix();
    settings.ColourTable = session::ParseColourString(session::kDefaultColours);
    return settings;
  }

  testing::TempDir dir_;
  MemoryConsole console_;
  console::Screen screen_{console_, Settings(dir_)};
  KeyReader keys_{console_};
  ActiveKeys active_;
  FieldEditorContext context_{screen_, keys_, active_};
  std::optional<MidEdit> mid_edit_;
};

class FieldEditorTest : public ::testing::Test, public Desk {};

struct KeyCase {
  std::string Value;
  int16_t Cursor;
  std::vector<KeyCode> Keys;
  std::string ExpectedValue;
  int16_t ExpectedCursor;
  KeyCode ExpectedKey;
};

void RunKeyCases(const std::vector<KeyCase>& cases, int16_t width, bool insert) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const KeyCase& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "case " << i << ": \"" << c.Value << "\" at " << c.Cursor);
    Desk desk;
    desk.console_.SetInsertLock(insert);
    for (KeyCode key : c.Keys) desk.Press({key});
    const Edited edited = desk.Edit(c.Value, c.Cursor, width);
    EXPECT_EQ(edited.Value, c.ExpectedValue);
    EXPECT_EQ(edited.Cursor, c.ExpectedCursor);
    EXPECT_EQ(edited.Key, c.ExpectedKey);
    EXPECT_EQ(desk.console_.PendingInput(), 0u);  // nothing read after the ending key
  }
}

TEST(EditFieldTextTest, OverwriteKeysOnOneLine) {
  // clang-format off
  RunKeyCases({
      {"abcd", 2, {'x', 'y', 'z', 'w', kEsc}, "axyz", 5, kEsc},  // fills up to end, then no more
      {"abc", 1, {0x82, kEsc}, "\x82" "bc", 2, kEsc},
      {"abc", 1, {kBackspace, kEsc}, "abc", 1, kEsc},
      {"abcd", 3, {kBackspace, kEsc}, "acd ", 2, kEsc},
      {"abc", 4, {kDel, kEsc}, "abc", 4, kEsc},
      {"abc", 1, {kDel, kEsc}, "bc ", 1, kEsc},
      {"abc", 4, {kRight, kHome, kLeft, kEsc}, "abc", 1, kEsc},
      {"ab  ", 1, {kEnd, kEsc}, "ab  ", 3, kEsc},
      {"   ", 3, {kEnd, kEsc}, "   ", 1, kEsc},
      {"abc", 3, {kCtrlY, kEsc}, "   ", 1, kEsc},
      {"abc", 3, {kCtrlHome, kEsc}, "   ", 1, kEsc},
      {"abc", 2, {kDown}, "abc", 2, kDown},  // one line: Down and Up end
      {"abc", 2, {kShiftTab}, "abc", 2, kUp},
      {"abc def", 6, {kCtrlLeft, kEsc}, "abc def", 5, kEsc},
      {"abc def", 5, {kCtrlLeft, kEsc}, "abc def", 1, kEsc},
      {"abc def", 1, {kCtrlLeft}, "abc def", 1, kCtrlLeft},
      {" abc", 5, {kCtrlLeft, kEsc}, " abc", 2, kEsc},
      {" ,.", 4, {kCtrlLeft, kEsc}, " ,.", 1, kEsc},  // no word before: to 1
      {"abc  def", 1, {kCtrlRight, kEsc}, "abc  def", 6, kEsc},
      {"abc  def", 7, {kCtrlRight, kEsc}, "abc  def", 9, kEsc},
      {"abc", 4, {kCtrlRight}, "abc", 4, kCtrlRight},
      {"ab,;cd", 1, {kCtrlRight, kEsc}, "ab,;cd", 5, kEsc},
      {"", 1, {'x', kBackspace, kDel, kRight, kCtrlV, kEsc}, "", 1, kEsc},  // an empty value
      {"", 1, {kCtrlRight}, "", 1, kCtrlRight},
      {"abc", 99, {kBackspace, kEsc}, "ab ", 3, kEsc},  // a cursor beyond end starts at end
      {"abc", -4, {kDel, kEsc}, "bc ", 1, kEsc},
      {"abc", 2, {kF5}, "abc", 2, kF5},  // a key of no meaning ends
  }, 0, false);
  // clang-format on
}

TEST(EditFieldTextTest, InsertTakesOnlyATrailingBlank) {
  // clang-format off
  RunKeyCases({
      {"abcd", 2, {'x', kEsc}, "abcd", 2, kEsc},
      {"abc ", 1, {'x', 'y', kEsc}, "xabc", 2, kEsc},
      {"ab  ", 3, {'x', 'y', 'z', kEsc}, "abxy", 5, kEsc},
  }, 0, true);
  // clang-format on
}

TEST(EditFieldTextTest, UpAndDownInAThreeLineField) {
  const std::string v = "aaaaaaaaaabbbbbbbbbbcccccccccc";
  // clang-format off
  RunKeyCases({
      {v, 15, {kUp, kEsc}, v, 5, kEsc},
      {v, 15, {kUp, kUp}, v, 5, kUp},
      {v, 15, {kShiftTab, kShiftTab}, v, 5, kUp},
      {v, 15, {kDown, kDown}, v, 25, kDown},
      {v, 21, {kDown, kEsc}, v, 31, kEsc},  // onto end
  }, 10, false);
  // clang-format on
}

TEST_F(FieldEditorTest, TheFieldIsDrawnInLinesAndTheScreenKeepsTheEditedValue) {
  Press({kEnd, kBackspace, 'Z', kHome, 'y', kEsc});
  const Edited edited = Edit("abcdefghijklmnopqrstuvw", 1, 10, 5, 10);

  EXPECT_EQ(edited.Value, "ybcdefghijklmnopqrstuvZ");
  EXPECT_EQ(console_.RowText(5), "         ybcdefghij");
  EXPECT_EQ(console_.RowText(6), "         klmnopqrst");
  EXPECT_EQ(console_.RowText(7), "         uvZ");
  EXPECT_EQ(console_.AttributeAt(7, 12), console::MakeAttribute(0, 7));  // drawn in "u"
  EXPECT_EQ(screen_.Colours.CurrentSlot(), console::kSlotHighlight);
  EXPECT_EQ(console_.CursorRow(), 5);
  EXPECT_EQ(console_.CursorColumn(), 10);
}

TEST_F(FieldEditorTest, AtEndOfAFullLineTheCursorStaysRightOfThatLine) {
  Edit("abcdefghijklmnopqrst", 21, 10);
  ASSERT_TRUE(mid_edit_);
  EXPECT_EQ(mid_edit_->CursorRow, 6);
  EXPECT_EQ(mid_edit_->CursorColumn, 20);
  EXPECT_EQ(mid_edit_->CursorShape, 99);  // overwrite
}

TEST_F(FieldEditorTest, InsTogglesTheInsertLockWhichOutlivesTheEdit) {
  Press({kIns, 'x'});
  Edited edited = Edit("ab  ");
  EXPECT_EQ(edited.Value, "xab ");
  EXPECT_TRUE(console_.InsertLock());
  ASSERT_TRUE(mid_edit_);
  EXPECT_EQ(mid_edit_->CursorShape, 50);

  // The next field starts in insert state too.
  mid_edit_.reset();
  Press({'y', kEsc});
  edited = Edit("cd  ");
  EXPECT_EQ(edited.Value, "ycd ");
  EXPECT_EQ(edited.Key, kEsc);
}

TEST_F(FieldEditorTest, CopyTakesTheTrimmedValuePasteCleansAndCutsTheClipboard) {
  Press({kCtrlC, kEsc});
  Edit("  ab cd  ");
  EXPECT_EQ(console_.ClipboardText(), "ab cd");

  struct Case {
    std::string Clipboard;
    std::string Expected;
  };
  const Case cases[] = {
      {"  x\ty\r\nz  ", "axyzef"},  // tab and line breaks dropped, then blanks trimmed
      {std::string{'\x7F', '1', '\xFF', '2'}, "a12def"},  // so are 127 and 255
      {"123456789", "a12345"},                            // cut at the end of the value
      {"", "abcdef"},
  };
  for (const Case& c : cases) {
    console_.SetClipboardText(c.Clipboard);
    Press({kCtrlV, kEsc});
    const Edited edited = Edit("abcdef", 2);
    EXPECT_EQ(edited.Value, c.Expected) << c.Clipboard;
    EXPECT_EQ(edited.Cursor, 2);
  }
}

TEST_F(FieldEditorTest, TheMaskHidesTheValueWhileTypingStillChangesIt) {
  active_.KeyListCommand("h", "");
  Press({'x', kEsc});
  Edited edited = Edit("abc");
  EXPECT_EQ(edited.Value, "xbc");
  EXPECT_EQ(console_.RowText(5), "         XXX");

  // A line of a multi-line field shows one mask character fewer than its width.
  console_.ClearScreen();
  Press({kEsc});
  Edit("abcdefghijklmnopqrst", 1, 10);
  EXPECT_EQ(console_.RowText(5), "         XXXXXXXXX");
  EXPECT_EQ(console_.RowText(6), "         XXXXXXXXX");
  EXPECT_EQ(console_.RowText(7), "");

  active_.KeyListCommand("v", "");
  console_.ClearScreen();
  Press({kEsc});
  Edit("abc");
  EXPECT_EQ(console_.RowText(5), "         abc");
}

TEST(EditFieldEndingTest, EndingKeysAreTranslatedAndOnlyActiveOnesReturned) {
  struct Case {
    const char* KeysListed;  // "" leaves the list empty
    KeyCode Pressed;
    KeyCode Expected;
  };
  const Case cases[] = {
      {"", kTab, kEnter},          {"", kEnter, kEnter},        {"", kShiftTab, kUp},
      {"", kCtrlF4, kEsc},         {"", kAltF4, kEsc},          {"", kF5, kF5},
      {"d,1b,4f00", kEnter, kEnd}, {"d,1b,4f00", kTab, kEnter}, {"d,1b", kEnter, kEnter},
      {"4f00=1b,d", kEnter, kEsc}, {"3f00=3b00,1b", kF5, kF1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.KeysListed << " " << c.Pressed);
    Desk desk;
    desk.active_.KeyListCommand("ea", c.KeysListed);
    desk.Press({c.Pressed});
    EXPECT_EQ(desk.Edit("abc").Key, c.Expected);
    EXPECT_FALSE(desk.mid_edit_);
  }
}

TEST_F(FieldEditorTest, AnUnlistedKeyIsSwallowedAndEditingGoesOn) {
  active_.KeyListCommand("a", "d,1b");
  Press({kF5, 'x', kEnter});
  const Edited edited = Edit("abc");
  EXPECT_EQ(edited.Value, "xbc");
  EXPECT_EQ(edited.Key, kEnter);
}

TEST_F(FieldEditorTest, AClickInsideMovesTheCursorAndOneOutsideIsReturned) {
  active_.KeyListCommand("a", "d");
  console_.QueueClick(7, 11);  // the last, partly filled line: character 22
  Press({'Z'});
  console_.QueueClick(20, 30);
  const Edited edited = Edit("abcdefghijklmnopqrstuvw", 1, 10);
  EXPECT_EQ(edited.Value, "abcdefghijklmnopqrstuZw");
  EXPECT_EQ(edited.Key, -3020);
}

// The area a click moves the cursor in is every line drawn, line_width columns each; a click
// anywhere else ends the edit with its code.
TEST_F(FieldEditorTest, TheClickAreaIsEveryDrawnLine) {
  struct Case {
    const char* What;
    std::string Value;
    int16_t Width;
    int Row;
    int Column;
    int16_t Cursor;  // after the click, when it falls inside
    KeyCode Key;     // the key that ended the edit
  };
  const std::string n23 = "abcdefghijklmnopqrstuvw";
  const std::string n20 = "abcdefghijklmnopqrst";
  const Case cases[] = {
      {"first cell", n23, 10, 5, 10, 1, kEsc},
      {"last column of the first line", n23, 10, 5, 19, 10, kEsc},
      {"start of the partly filled last line", n23, 10, 7, 10, 21, kEsc},
      {"last character of the last line", n23, 10, 7, 12, 23, kEsc},
      {"past the value on the last line: end", n23, 10, 7, 19, 24, kEsc},
      {"one column right of the lines", n23, 10, 6, 20, 1, -2006},
      {"one column left of the lines", n23, 10, 6, 9, 1, -906},
      {"the row above", n23, 10, 4, 12, 1, -1204},
      {"the row below the last drawn line", n23, 10, 8, 10, 1, -1008},
      {"no line is drawn below a full last line", n20, 10, 7, 10, 1, -1007},
      {"one line: the cell of end", "abc", 0, 5, 13, 4, kEsc},
      {"one line: one past end", "abc", 0, 5, 14, 1, -1405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Desk desk;
    desk.active_.KeyListCommand("a", "1b");
    desk.console_.QueueClick(c.Row, c.Column);
    const Edited edited = desk.Edit(c.Value, 1, c.Width);
    EXPECT_EQ(edited.Key, c.Key);
    EXPECT_EQ(edited.Cursor, c.Cursor);
    EXPECT_EQ(edited.Value, c.Value);
  }
}

TEST_F(FieldEditorTest, InsideAWindowPositionsCountFromItsFirstInnerCell) {
  screen_.Windows.PushWindow(5, 10, 12, 40);
  console_.QueueClick(7, 14);  // row 2, column 4 of the window: the field's second character
  Press({'x', kEsc});
  const Edited edited = Edit("abc", 1, 0, 2, 3);
  EXPECT_EQ(edited.Value, "axc");
  EXPECT_EQ(console_.RowText(7).substr(12), "axc");

  // Row and column 0 take the cursor's place, written back relative to the window.
  console_.Locate(8, 20);
  Press({kEsc});
  const FieldEditResult result = EditField(context_, {.Value = "de"});
  EXPECT_EQ(result.Row, 3);
  EXPECT_EQ(result.Column, 10);
  EXPECT_EQ(result.LineWidth, 3);
  EXPECT_EQ(console_.RowText(8).substr(19), "de");
}

TEST_F(FieldEditorTest, PartsOfAFieldOffTheConsoleAreNotDrawnElsewhere) {
  console_.Locate(24, 1);
  console_.Print("row 24");
  Press({kEsc});
  Edit("abcdefghijklmnopqrst", 1, 10, 25, 75);  // lines 2 and 3 would be rows 26 and 27
  EXPECT_EQ(console_.RowText(24), "row 24");
  EXPECT_EQ(console_.RowText(25), std::string(74, ' ') + "abcdef");

  Press({kEsc});
  Edit("abc", 1, 32767, 3, -1);  // a huge width, a column left of the console
  EXPECT_EQ(console_.RowText(3), "c");
}

class OptionFieldTest : public FieldEditorTest {
 protected:
  OptionFieldTest() { keys_.SetOptionList("|1,Blau|2," + kAbac + "|3,Verd|4,Arbre"); }
};

TEST_F(OptionFieldTest, KeysStepThroughTheOptionsAndTheValueFollows) {
  struct Case {
    std::vector<KeyCode> Keys;
    std::string Expected;
  };
  const Case cases[] = {
      {{'A'}, "2"},  // the accent does not count
      {{'a', 'a'}, "4"},
      {{'a', 'a', 'a'}, "2"},  // round again
      {{0x85}, "2"},           // typed with its accent
      {{'x'}, "1"},            // no label starts with it
      {{'v', kBackspace, kDel, kCtrlY, kCtrlV}, "3"},
      {{kLeft}, "4"},
      {{kLeft, kRight}, "1"},
      {{kSpace, kSpace}, "3"},
      {{kSpace, kSpace, kSpace, kSpace}, "1"},
  };
  for (const Case& c : cases) {
    Desk desk;
    desk.keys_.SetOptionList(keys_.OptionList());
    for (KeyCode key : c.Keys) desk.Press({key});
    desk.Press({kEsc});
    EXPECT_EQ(desk.Edit("1").Value, c.Expected) << c.Keys.size() << " keys, first " << c.Keys[0];
  }
}

TEST_F(OptionFieldTest, AValueOfNoOptionShowsTheFirstAndLeavingStoresIt) {
  const Edited edited = Edit("9 ");
  EXPECT_EQ(edited.Value, "1 ");
  EXPECT_EQ(edited.Key, kEsc);
  ASSERT_TRUE(mid_edit_);
  EXPECT_EQ(mid_edit_->Row5, std::string(8, ' ') + kOptionLeftMark + "Blau " + kOptionRightMark);
  EXPECT_EQ(mid_edit_->CursorShape, 0);
  // The marks go, the label stays.
  EXPECT_EQ(console_.RowText(5), "         Blau");
}

TEST_F(OptionFieldTest, TheMarksStepAndAClickOnTheLabelEndsWithNoKey) {
  console_.QueueClick(5, 9);   // left mark: back from the first to the last
  console_.QueueClick(5, 15);  // right mark: on to the first
  console_.QueueClick(5, 15);
  console_.QueueClick(5, 12);
  // Queued now, for the next edit: once an edit has run, a click queued between two is one made
  // while the program was busy, which the console drops.
  console_.QueueClick(6, 12);
  const Edited edited = Edit("1");
  EXPECT_EQ(edited.Value, "2");
  EXPECT_EQ(edited.Key, 0);

  EXPECT_EQ(Edit("1").Key, -1206);
}

// Ctrl+C in a masked field, free text or options, leaves the clipboard as it was; editing goes
// on.
TEST_F(OptionFieldTest, AMaskedFieldCopiesNothing) {
  for (const bool options : {false, true}) {
    SCOPED_TRACE(options ? "options" : "free text");
    Desk desk;
    if (options) desk.keys_.SetOptionList(keys_.OptionList());
    desk.active_.KeyListCommand("h", "");
    desk.console_.SetClipboardText("earlier");
    desk.Press({kCtrlC, kEsc});
    EXPECT_EQ(desk.Edit("2 secret").Key, kEsc);
    EXPECT_EQ(desk.console_.ClipboardText(), "earlier");
  }
}

TEST_F(OptionFieldTest, CtrlCCopiesTheLabelAndUpEnds) {
  Press({kRight, kCtrlC, kUp});
  const Edited edited = Edit("1");
  EXPECT_EQ(console_.ClipboardText(), kAbac);
  EXPECT_EQ(edited.Key, kUp);
}

}  // namespace
}  // namespace texlista::input
