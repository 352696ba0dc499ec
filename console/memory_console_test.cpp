/*
 * Tests the memory console: the grid's drawing rules (clipping, scrolling, colour components kept
 * out of range, cursor shape bounds) and the device's scripted input, flush points, idle handler
 * and record of beeps, sleeps and clipboard.
 */
#include "console/memory_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texlista::console {
namespace {

TEST(MemoryConsoleTest, StartsBlankGreyOnBlackInOverwriteMode) {
  MemoryConsole console;
  // Twenty-five empty rows joined by '\n' give 24 newlines.
  EXPECT_EQ(console.ScreenText(), std::string(24, '\n'));
  EXPECT_EQ(console.ReadCell(25, 80), (Cell{' ', 0x07}));
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_FALSE(console.InsertLock());
  EXPECT_EQ(console.MouseButtons(), 2);
  EXPECT_EQ(console.MouseReporting(), 0);
}

TEST(MemoryConsoleTest, PrintWritesInTheCurrentColourAndStopsAtTheRightEdge) {
  MemoryConsole console;
  console.Locate(3, 77);
  console.SetColour(14, 1);
  console.Print("abcdef");
  // Column 77 leaves room for four characters, so "ef" is cut and the cursor stops on column 80.
  EXPECT_EQ(console.RowText(3), std::string(76, ' ') + "abcd");
  EXPECT_EQ(console.RowText(4), "");
  EXPECT_EQ(console.CursorColumn(), 80);
  // 0x1E is background 1 * 16 + foreground 14.
  EXPECT_EQ(console.AttributeAt(3, 80), 0x1E);
  EXPECT_EQ(console.AttributeAt(3, 76), 0x07);

  console.Locate(5, 2);
  console.PrintBlanks(3);
  // A negative count writes nothing, so the cursor is at 2 + 3 = 5.
  console.PrintBlanks(-1);
  EXPECT_EQ(console.CursorColumn(), 5);
  EXPECT_EQ(console.AttributeAt(5, 4), 0x1E);
}

TEST(MemoryConsoleTest, LocateKeepsACoordinateOffTheConsole) {
  MemoryConsole console;
  console.Locate(10, 20);
  console.Locate(0, 30);
  EXPECT_EQ(console.CursorRow(), 10);
  EXPECT_EQ(console.CursorColumn(), 30);
  // Only the off-console coordinate is kept: row 12 is taken and column 81 ignored.
  console.Locate(12, 81);
  EXPECT_EQ(console.CursorRow(), 12);
  EXPECT_EQ(console.CursorColumn(), 30);
  console.Locate(26, -1);
  EXPECT_EQ(console.CursorRow(), 12);
  EXPECT_EQ(console.CursorColumn(), 30);
}

TEST(MemoryConsoleTest, NewLineScrollsTheWholeConsoleAtTheBottom) {
  MemoryConsole console;
  console.Print("top");
  console.Locate(25, 5);
  console.Print("bottom");
  // Foreground -1 keeps the grey 7, so the attribute becomes 4 * 16 + 7 = 0x47.
  console.SetColour(-1, 4);
  console.NewLine();
  EXPECT_EQ(console.CursorRow(), 25);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.RowText(1), "");
  EXPECT_EQ(console.RowText(24), "    bottom");
  EXPECT_EQ(console.RowText(25), "");
  EXPECT_EQ(console.AttributeAt(25, 1), 0x47);  // the freed line is in the current colour
}

TEST(MemoryConsoleTest, ScrollRectangleMovesOnlyInsideIt) {
  MemoryConsole console;
  for (int row = 1; row <= 5; ++row) {
    console.Locate(row, 1);
    console.Print(std::string(6, static_cast<char>('0' + row)));
  }
  console.ScrollRectangle(2, 2, 4, 4, 1);
  // Up one inside rows 2-4, columns 2-4: row 2 takes row 3's "333", row 3 takes "444" and row 4 is
  // freed there; columns 1, 5 and 6 stay.
  EXPECT_EQ(console.ScreenText().substr(0, 34), "111111\n233322\n344433\n4   44\n555555");
  console.ScrollRectangle(2, 2, 4, 4, -2);
  // Down two: row 4 takes the "333" now in row 2, and rows 2 and 3 are freed inside the rectangle.
  EXPECT_EQ(console.ScreenText().substr(0, 34), "111111\n2   22\n3   33\n433344\n555555");
  // Clipped to the console, and a move larger than the rectangle clears it.
  console.ScrollRectangle(-5, -5, 1, 100, 9);
  EXPECT_EQ(console.RowText(1), "");
}

TEST(MemoryConsoleTest, ColourComponentsOutsideTheRangeAreKept) {
  MemoryConsole console;
  console.SetColour(12, 3);
  console.SetColour(16, 5);
  // 16 keeps the foreground 12 (C), so 5 * 16 + 12 = 0x5C; below, 99 keeps the background 5,
  // giving 0x51.
  EXPECT_EQ(console.CurrentAttribute(), 0x5C);
  console.SetColour(1, 99);
  EXPECT_EQ(console.CurrentAttribute(), 0x51);
  EXPECT_EQ(console.ReadCell(0, 1), (Cell{' ', 0x51}));  // off the console: a blank in the colour
  console.ClearScreen();
  EXPECT_EQ(console.AttributeAt(13, 40), 0x51);
}

TEST(MemoryConsoleTest, CursorShapeIsHeldToItsRange) {
  MemoryConsole console;
  const struct {
    int given, Kept;
  } cases[] = {{0, 0}, {1, 10}, {-4, 10}, {50, 50}, {99, 99}, {150, 99}};
  for (const auto& c : cases) {
    console.SetCursorShape(c.given);
    EXPECT_EQ(console.CursorShape(), c.Kept) << c.given;
  }
}

TEST(MemoryConsoleTest, InputComesAsQueuedAndOnlyEnabledMouseKindsArrive) {
  MemoryConsole console;
  console.QueueText("a\r");
  console.QueueKey(0, 0x2D, kLeftAlt);
  console.QueueClick(4, 9);
  MouseEvent move;
  move.Kind = kMouseMove;
  console.QueueMouse(move);
  console.QueueKey(0, 0x3B);
  // Reporting is first switched on after the queueing, so the mouse events stay queued; on
  // delivery only the press passes the filter, the release and the move are dropped, leaving 5
  // events.
  console.SetMouseReporting(kMousePress);

  std::vector<InputEvent> got;
  for (InputEvent e = console.NextInputEvent(); e.Kind != InputEvent::Type::kNone;
       e = console.NextInputEvent()) {
    got.push_back(e);
  }
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].Key, (KeyEvent{'a', 0, 0}));
  EXPECT_EQ(got[1].Key, (KeyEvent{'\r', 0, 0}));
  EXPECT_EQ(got[2].Key, (KeyEvent{0, 0x2D, kLeftAlt}));
  EXPECT_EQ(got[3].Mouse.Kind, kMousePress);
  EXPECT_EQ(got[3].Mouse.Row, 4);
  EXPECT_EQ(got[3].Mouse.Column, 9);
  EXPECT_EQ(got[3].Mouse.Buttons, kLeftButton);
  EXPECT_EQ(got[4].Key.ScanCode, 0x3B);
}

// Reporting off is the program at work: a click made then is never delivered, even once it
// waits again, while keys typed then are. What is queued before reporting was ever asked for
// stands for input given at the first wait.
TEST(MemoryConsoleTest, ClicksMadeWhileReportingIsOffNeverArrive) {
  MemoryConsole console;
  console.QueueClick(1, 1);
  console.SetMouseReporting(kMouseRelease);
  console.QueueClick(2, 2);
  console.SetMouseReporting(0);
  console.QueueClick(3, 3);
  console.QueueText("k");
  console.SetMouseReporting(kMouseRelease);
  console.QueueClick(4, 4);

  std::string got;
  for (InputEvent e = console.NextInputEvent(); e.Kind != InputEvent::Type::kNone;
       e = console.NextInputEvent()) {
    got += e.Kind == InputEvent::Type::kKey ? std::string(1, static_cast<char>(e.Key.Character))
                                            : std::to_string(e.Mouse.Row);
  }
  // Click 1 was queued before reporting was first on and click 2 while it was on, and only their
  // releases pass; click 3, queued while off, was dropped, while the key was kept.
  EXPECT_EQ(got, "12k4");
}

TEST(MemoryConsoleTest, FlushDiscardsUpToTheFlushPointAndIdleHandlerCanFeedInput) {
  MemoryConsole console;
  console.QueueText("xy");
  console.QueueFlushPoint();
  console.QueueText("z");
  console.FlushInput();
  // The flush removes "xy" and the flush point, leaving "z".
  EXPECT_EQ(console.NextInputEvent().Key.Character, 'z');

  console.QueueText("lost");
  // With no flush point queued, a flush clears the whole queue.
  console.FlushInput();
  EXPECT_EQ(console.PendingInput(), 0u);

  int idle = 0;
  console.SetIdleHandler([&] {
    ++idle;
    console.QueueText("k");
  });
  // The queue is empty, so the wait calls the handler once, and it queues the key.
  console.WaitForInput(-1);
  EXPECT_EQ(console.NextInputEvent().Key.Character, 'k');
  EXPECT_EQ(idle, 1);
  EXPECT_EQ(console.Waits(), 1);
}

TEST(MemoryConsoleTest, RecordsWhatTheProgramAskedOfTheHardware) {
  MemoryConsole console;
  console.Beep();
  console.Beep();
  console.Sleep(3000);
  console.Sleep(15);
  console.SetInsertLock(true);
  console.SetClipboardText("12,50");
  console.SetMouseButtons(0);
  EXPECT_EQ(console.Beeps(), 2);
  EXPECT_EQ(console.Sleeps(), (std::vector<int>{3000, 15}));
  EXPECT_TRUE(console.InsertLock());
  EXPECT_EQ(console.ClipboardText(), "12,50");
  EXPECT_EQ(console.MouseButtons(), 0);
}

}  // namespace
}  // namespace texlista::console
