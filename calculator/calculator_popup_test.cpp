/*
 * Tests the calculator pop-up end to end on an in-memory console. Each test queues keys, runs
 * CalculatorPopup with a session whose directories point at a temporary directory, and checks
 * three things: the returned text, the last screen drawn, and what was put back on close. When the
 * queued keys run out, Run's idle handler takes a copy of the screen and presses Esc, so a test
 * needs no finishing key. Runs within one test share the state file, so a later Run sees the tape
 * an earlier one saved.
 */
#include "calculator/calculator_popup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "calculator/state_file.h"
#include "console/memory_console.h"
#include "platform/environment.h"
#include "testing/temp_dir.h"
#include "util/clock.h"
#include "util/cp850.h"

namespace texlista::calculator {
namespace {

class CalculatorPopupTest : public ::testing::Test {
 protected:
  // Queues `keys` and runs the pop-up. When the keys run out before it ends, the screen is taken
  // as it is then and Esc is pressed.
  std::string Run(std::string_view keys) {
    console_.QueueText(keys);
    // The handler copies the screen as UTF-8 before queuing Esc, so shown_ holds the last screen
    // drawn before the keys ran out.
    console_.SetIdleHandler([this] {
      shown_ = util::ToUtf8(console_.ScreenText());
      console_.QueueText("\x1b");
    });
    return CalculatorPopup(screen_, keys_, active_keys_, session_);
  }

  testing::TempDir dir_;
  platform::FixedEnvironment environment_{
      {"KIVROOT", dir_.Prefix()}, {"KIVTMP", dir_.Prefix()}, {"TERM", dir_.Prefix()}};
  util::FixedClock clock_{{2024, 6, 1}};
  session::Session session_{environment_, clock_};
  console::MemoryConsole console_;
  console::Screen screen_{console_, session_.Settings()};
  input::KeyReader keys_{console_};
  input::ActiveKeys active_keys_;
  std::string shown_;
};

// 25 rows: `rows` at the bottom, blank rows above.
std::string Screen(std::initializer_list<std::string_view> rows) {
  // For three rows this gives 22 newlines, then each row and its newline; pop_back drops the final
  // one, leaving 24 line breaks, as ScreenText gives for 25 rows.
  std::string text(25 - rows.size(), '\n');
  for (std::string_view row : rows) {
    text += row;
    text += '\n';
  }
  text.pop_back();
  return text;
}

TEST_F(CalculatorPopupTest, DrawsTheTapeAndTheEntry) {
  EXPECT_EQ(Run("100+50=1.5"), "");
  // Three tape lines give TopLine 20, so the top border falls on row 19; this session writes
  // thousands with a point and decimals after an apostrophe.
  EXPECT_EQ(shown_, Screen({
                        "┌────────────────────────┐",
                        "│                   100 +│",
                        "│                    50 =│",
                        "│                   150  │",
                        "├────────────────────────┤",
                        "│                   1'5  │",
                        "└────────────────────────┘",
                    }));
  // Closed: the screen as it was.
  EXPECT_EQ(console_.ScreenText(), std::string(24, '\n'));
}

TEST_F(CalculatorPopupTest, EmptyTapeAndNegativeNumbers) {
  // With the tape empty, only row 23 gets a border, the top one; T puts the sign in the mask's
  // first position.
  Run("1234567T");
  EXPECT_EQ(shown_, Screen({
                        "┌────────────────────────┐",
                        "│-            1.234.567  │",
                        "└────────────────────────┘",
                    }));
}

TEST_F(CalculatorPopupTest, MovesKeepTheScreenBelowAndWrapAround) {
  console_.Locate(1, 1);
  console_.Print(std::string(80, 'x'));
  console_.QueueText("7+");
  // Scan code 0x4B with no character is Left: column 1 wraps to 55 and the window reopens there.
  console_.QueueKey(0, 0x4B);  // Left, from column 1 to 55
  Run("");
  const std::string row = std::string(54, ' ') + "┌────────────────────────┐";
  EXPECT_EQ(shown_, std::string(80, 'x') + std::string(20, '\n') + row + "\n" +
                        std::string(54, ' ') + "│                     7 +│\n" +
                        std::string(54, ' ') + "├────────────────────────┤\n" +
                        std::string(54, ' ') + "│                     7  │\n" +
                        std::string(54, ' ') + "└────────────────────────┘");
  // Row 1 was never drawn over, because it lies above the top border, and the closed window left
  // it as it was.
  EXPECT_EQ(util::ToUtf8(console_.RowText(1)), std::string(80, 'x'));
  EXPECT_EQ(LoadCalculatorState(session_.Settings().TerminalDir).LeftColumn, 55);
}

TEST_F(CalculatorPopupTest, ResultIsTypedInHundredthsAndTheTapeIsThereNextTime) {
  EXPECT_EQ(Run("100+50=F"), "15000");
  // This Run loads the saved tape; after "=", one C zeroes entry and running result but keeps the
  // tape.
  EXPECT_EQ(Run("C"), "");
  EXPECT_EQ(shown_, Screen({
                        "┌────────────────────────┐",
                        "│                   100 +│",
                        "│                    50 =│",
                        "│                   150  │",
                        "├────────────────────────┤",
                        "│                     0  │",
                        "└────────────────────────┘",
                    }));
  // The third clear of the two empties the tape, and the screen with it.
  EXPECT_EQ(Run("C"), "");
  EXPECT_EQ(shown_, Screen({"┌────────────────────────┐", "│                     0  │",
                            "└────────────────────────┘"}));
  // T makes the entry -3 and FinishText drops the sign.
  EXPECT_EQ(Run("3TF"), "300");
  console_.QueueText("C2.3");  // the -3 is still being typed: clear it first
  console_.QueueKey(0, 0x21, console::kLeftAlt);  // Alt+F
  EXPECT_EQ(Run(""), "230");
}

TEST_F(CalculatorPopupTest, DivisionByZeroShowsTheMarkAndBeeps) {
  // The failed "=" leaves the tape and the pending division, and the entry shows the running
  // result 10 with the E mark.
  Run("10/0=");
  EXPECT_EQ(util::ToUtf8(console_.RowText(24)), "");
  EXPECT_EQ(shown_, Screen({
                        "┌────────────────────────┐",
                        "│                    10 /│",
                        "├────────────────────────┤",
                        "│                    10 E│",
                        "└────────────────────────┘",
                    }));
  EXPECT_EQ(console_.Beeps(), 1);
  // Esc closed it at once; the file holds only numbers it can read back.
  const std::string file = dir_.Read("KIVCALC.TMP");
  EXPECT_EQ(file.find("inf"), std::string::npos);
  EXPECT_EQ(file.find("nan"), std::string::npos);
  // The division waits for a better divisor, also in the next session.
  EXPECT_EQ(Run("4=F"), "250");
}

TEST_F(CalculatorPopupTest, PutsBackWhatItChanged) {
  active_keys_.KeyListCommand("a", "1b");
  screen_.Colours.SelectColour("u");
  console_.SetCursorShape(50);
  // The state file holds text that is no valid state, yet the pop-up runs and finishes normally.
  dir_.Write("KIVCALC.TMP", "99,1,garbage");
  EXPECT_EQ(Run("12F"), "1200");
  EXPECT_TRUE(active_keys_.IsListed(27));
  EXPECT_EQ(screen_.Colours.CurrentSlot(), console::kSlotInput);
  EXPECT_EQ(screen_.Colours.StackDepth(), 0u);
  EXPECT_EQ(screen_.Windows.Depth(), 0);
  EXPECT_EQ(console_.CursorShape(), 50);
}

TEST_F(CalculatorPopupTest, ATapeThatCannotBeSavedIsToldAndTheResultStillGoesToTheField) {
  // A directory where the state file goes makes the save fail. The message then waits for a key,
  // which the idle handler supplies as Esc.
  std::filesystem::create_directory(dir_.Path() / "KIVCALC.TMP");
  EXPECT_EQ(Run("12F"), "1200");
  // The last screen the idle handler saw is the message, over the form.
  EXPECT_NE(shown_.find("NO ES POT ESCRIURE EL FITXER " + dir_.Prefix() + "KIVCALC.TMP ("),
            std::string::npos)
      << shown_;
  EXPECT_EQ(console_.Beeps(), 1);
  // The PopWindow after that key removes the message window, leaving no window open.
  EXPECT_EQ(screen_.Windows.Depth(), 0);
}

TEST_F(CalculatorPopupTest, OpensFromTheHotKey) {
  keys_.SetCalculator(MakeCalculatorPopup(screen_, keys_, active_keys_, session_));
  console_.QueueKey(0, 0x2D, console::kLeftAlt);  // Alt+X
  console_.QueueText("7F");
  // The hot key runs the pop-up inside WaitKey, which still returns Alt+X; the result waits as
  // pending input.
  EXPECT_EQ(keys_.WaitKey(), input::kAltX);
  EXPECT_EQ(keys_.PendingInput(), "700");
}

}  // namespace
}  // namespace texlista::calculator
