/*
 * Tests of the window stack against an in-memory console whose cells are all painted different,
 * with a scratch directory for the stack file. Each test compares whole-screen snapshots, the
 * stack file's bytes, the depth, the current window and the cursor before and after pushes and
 * pops. The cases cover nesting, a second stack sharing the file, damaged files, a directory that
 * cannot be written, unwinding, scopes and frames. The frame tests build their own small console
 * filled with 'x' and compare its text.
 */
#include "console/window_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "testing/temp_dir.h"
#include "util/cp850.h"

namespace texlista::console {
namespace {

// The letter cycles with row + column, so neighbouring cells hold different letters: row 2, column
// 3 gives 'A' + 5 = 'F'.
char PaintedCharacter(int row, int column) { return static_cast<char>('A' + (row + column) % 26); }
// The foreground is (row + column) % 16 and the background is row % 8. Cells side by side differ
// in foreground, and cells one above the other differ in both: row 2, column 3 gives foreground 5
// on background 2.
uint8_t PaintedAttribute(int row, int column) {
  return MakeAttribute((row + column) % 16, row % 8);
}

// A screen where every cell differs from its neighbours, in character and in colour.
void Paint(MemoryConsole& console) {
  // Every cell of the console gets its own Locate, colour and one-character Print, so the snapshot
  // holds no default cells.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const uint8_t attribute = PaintedAttribute(row, column);
      console.Locate(row, column);
      // Splits the attribute back into the low and high nibble that SetColour takes. The record
      // test stores PaintedAttribute bytes, so a cell's stored attribute is expected to equal the
      // painted one.
      console.SetColour(attribute & 0x0F, attribute >> 4);
      console.Print(std::string(1, PaintedCharacter(row, column)));
    }
  }
}

// The snapshot is row by row, so two snapshots are equal only when every cell's character and
// attribute match.
std::vector<Cell> Cells(const Console& console) {
  std::vector<Cell> cells;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      cells.push_back(console.ReadCell(row, column));
    }
  }
  return cells;
}

class WindowStackTest : public ::testing::Test {
 protected:
  // Painting before each test means any cell that is not put back, or comes back with the wrong
  // colour, changes the snapshot.
  WindowStackTest() { Paint(console_); }

  // A window drawn and written on, as a pop-up does.
  void OpenPopUp(int16_t top, int16_t left, int16_t bottom, int16_t right, std::string_view text) {
    windows_.PushWindow(top, left, bottom, right);
    console_.SetColour(0, 7);
    windows_.DrawFrame(kFrameSingle);
    windows_.LocateInWindow(1, 1);
    console_.Print(text);
  }

  bool StackFileExists() const { return std::filesystem::exists(dir_.Path() / "WinPush.tmp"); }
  std::string StackFile() const { return dir_.Read("WinPush.tmp"); }

  testing::TempDir dir_;
  MemoryConsole console_;
  // Declared after dir_ and console_, so both exist when the stack is built, and the stack is
  // destroyed before them.
  WindowStack windows_{console_, dir_.Prefix()};
};

TEST_F(WindowStackTest, RecordOfAThreeByFivePush) {
  console_.Locate(7, 33);
  windows_.PushWindow(2, 3, 4, 7);

  // The length is given because the bytes hold zeros. 0x3C is 60: the record at 5 is 20 + 3 * 5 *
  // 2 + 5 = 55 bytes long and ends at 59.
  std::string expected("\x3C\0\0\0", 4);
  // The cursor reads 07 33; the saved window is all zeros because nothing was pushed before; the
  // rectangle is 2, 3, 4, 7.
  expected += "07330000000002030407";  // cursor, no window before, the rectangle
  for (int row = 2; row <= 4; ++row) {
    for (int column = 3; column <= 7; ++column) {
      expected.push_back(PaintedCharacter(row, column));
      expected.push_back(static_cast<char>(PaintedAttribute(row, column)));
    }
  }
  // The record's own length, 20 + 30 + 5 = 55.
  expected += "00055";
  EXPECT_EQ(StackFile(), expected);
  EXPECT_EQ(windows_.Depth(), 1);
  EXPECT_EQ(windows_.CurrentWindow(), (WindowRect{2, 3, 4, 7}));

  // The next record starts at 60 and saves the window it replaces.
  windows_.PushWindow(10, 10, 10, 10);
  const std::string file = StackFile();
  // The one-cell rectangle makes a record of 20 + 2 + 5 = 27 bytes, written after the 59 bytes of
  // the first.
  ASSERT_EQ(file.size(), 59u + 27u);
  EXPECT_EQ(file.substr(0, 4), std::string("\x57\0\0\0", 4));  // 60 + 27
  // File offset 59 is byte 60. The cursor is unchanged, and the saved window is the first
  // rectangle.
  EXPECT_EQ(file.substr(59, 20), "07330203040710101010");
  EXPECT_EQ(file.substr(81), "00027");
}

TEST_F(WindowStackTest, PushPushPopPopRestoresEverythingAndLeavesNoFile) {
  const std::vector<Cell> before = Cells(console_);
  console_.Locate(20, 70);
  OpenPopUp(5, 10, 12, 40, "outer");
  const std::vector<Cell> with_outer = Cells(console_);
  // Inside the outer window (top 5, left 10) this moves the cursor to 8, 14. The inner push saves
  // that position, and the first pop brings it back.
  windows_.LocateInWindow(3, 4);
  OpenPopUp(8, 30, 20, 75, "inner");

  windows_.PopWindow();
  EXPECT_EQ(Cells(console_), with_outer);
  EXPECT_EQ(windows_.CurrentWindow(), (WindowRect{5, 10, 12, 40}));
  EXPECT_EQ(console_.CursorRow(), 8);
  EXPECT_EQ(console_.CursorColumn(), 14);
  // The outer window is still pushed, so the file stays.
  EXPECT_TRUE(StackFileExists());

  windows_.PopWindow();
  EXPECT_EQ(Cells(console_), before);
  EXPECT_EQ(windows_.Depth(), 0);
  EXPECT_EQ(windows_.CurrentWindow(), WindowRect{});
  EXPECT_EQ(console_.CursorRow(), 20);
  EXPECT_EQ(console_.CursorColumn(), 70);
  // The colour is left at the attribute of the last cell put back.
  EXPECT_EQ(console_.CurrentAttribute(), PaintedAttribute(12, 40));
  EXPECT_FALSE(StackFileExists());
}

TEST_F(WindowStackTest, PopWithoutAPushTouchesNeitherScreenNorAnotherProgramsStack) {
  const std::vector<Cell> before = Cells(console_);
  windows_.PopWindow();
  EXPECT_FALSE(StackFileExists());

  dir_.Write("WinPush.tmp", "abc");  // too short to hold a position: thrown away
  windows_.PopWindow();
  EXPECT_FALSE(StackFileExists());

  // A second stack on the same directory stands for the program that started this one. windows_
  // has nothing in memory, so its pop must leave the parent's record alone.
  WindowStack parent(console_, dir_.Prefix());
  parent.PushWindow(1, 1, 2, 2);
  const std::string parents = StackFile();
  windows_.PopWindow();
  EXPECT_EQ(StackFile(), parents);
  EXPECT_EQ(Cells(console_), before);
  EXPECT_EQ(windows_.Depth(), 0);
}

TEST_F(WindowStackTest, WindowsOfAStartedProgramGoOnTopOfThoseLeftOpenBelowIt) {
  WindowStack parent(console_, dir_.Prefix());
  parent.PushWindow(2, 2, 3, 3);
  const std::string parents = StackFile();

  OpenPopUp(5, 5, 9, 30, "child");
  // The parent's records stay byte for byte, and the child's record goes after them.
  EXPECT_EQ(StackFile().substr(4, parents.size() - 4), parents.substr(4));
  windows_.PopWindow();
  // The pop moves the position back to where the parent had left it.
  EXPECT_EQ(StackFile().substr(0, 4), parents.substr(0, 4));
  EXPECT_TRUE(StackFileExists());

  parent.PopWindow();
  EXPECT_FALSE(StackFileExists());
}

// What a reader of a stack file goes by: the position and the records below it.
std::string LivePart(const std::string& file) {
  // A file under four bytes has no position and is kept whole.
  if (file.size() < 4) return file;
  uint32_t top = 0;
  // Bytes 1-4 read as a little-endian number.
  for (int i = 3; i >= 0; --i) top = top << 8 | static_cast<uint8_t>(file[static_cast<std::size_t>(i)]);
  // Keeps the top - 1 bytes before the next write position: position 60 keeps 59 bytes. A position
  // of 0 wraps in unsigned arithmetic and keeps the whole file, and a position past the end is cut
  // to the file's size.
  return file.substr(0, std::min<std::size_t>(top - 1, file.size()));
}

// A process ending with windows open puts the shared file back as it found it, whatever it was;
// once its windows are closed, there is nothing left to put back.
TEST_F(WindowStackTest, UnwindingPutsTheFileBackAsTheFirstPushFoundIt) {
  struct Case {
    const char* What;
    std::function<void()> before;
  } cases[] = {
      {"no stack", [] {}},
      {"an earlier program's windows",
       [this] {
         WindowStack earlier(console_, dir_.Prefix());
         earlier.PushWindow(2, 2, 3, 3);
         earlier.PushWindow(4, 4, 8, 9);
         earlier.PopWindow();  // its record stays in the file, past the top
       }},
      {"a file too short to hold a position", [this] { dir_.Write("WinPush.tmp", "ab"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts with no file, and then sets up its own.
    std::filesystem::remove(dir_.Path() / "WinPush.tmp");
    c.before();
    const bool existed = StackFileExists();
    const std::string found = StackFile();

    OpenPopUp(5, 10, 12, 40, "outer");
    OpenPopUp(8, 30, 20, 75, "inner");
    // Makes sure the pushes changed the file, so restoring it is a real check.
    ASSERT_NE(StackFile(), found);
    UnwindWindowStackFileNow();
    EXPECT_EQ(StackFileExists(), existed);
    // Records popped before ours came are dead bytes past the top, which ours overwrote.
    EXPECT_EQ(LivePart(StackFile()), LivePart(found));
    EXPECT_EQ(StackFile().size(), found.size());

    // The stack in memory is untouched by the unwinding, so these pops still restore the screen.
    windows_.PopWindow();
    windows_.PopWindow();
    // Closed in the ordinary way, windows leave nothing for an unwinding to undo.
    OpenPopUp(5, 10, 12, 40, "again");
    windows_.PopWindow();
    // Content from another program after our windows closed: the unwinding must leave it as it is.
    dir_.Write("WinPush.tmp", "written later by another program");
    UnwindWindowStackFileNow();
    EXPECT_EQ(StackFile(), "written later by another program");
  }
}

// The stack file damaged while two windows are open: both pops still put back what they saved.
TEST_F(WindowStackTest, PopsRestoreFromMemoryWhenTheFileIsDamaged) {
  const struct {
    const char* Name;
    std::function<std::string(std::string)> damage;  // the file's new content, given the old
  } cases[] = {
      {"removed", nullptr},
      {"emptied", [](std::string) { return std::string(); }},
      {"cut to 3 bytes", [](std::string f) { return f.substr(0, 3); }},
      {"cut inside the top record", [](std::string f) { return f.substr(0, f.size() - 40); }},
      {"cut inside the first record", [](std::string f) { return f.substr(0, 30); }},
      {"position past the end", [](std::string f) { return f.replace(0, 4, "\xFF\xFF\xFF\x7F"); }},
      {"position zero", [](std::string f) { return f.replace(0, 4, std::string(4, '\0')); }},
      {"length field garbled", [](std::string f) { return f.replace(f.size() - 5, 5, "9x999"); }},
      {"rectangle off the console",
       [](std::string f) { return f.replace(f.rfind("06202479"), 8, "06209979"); }},
      {"saved window rewritten",
       [](std::string f) { return f.replace(f.rfind("0303206006202479"), 8, "01019999"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Repainted for each case, so each case starts from a fresh screen.
    Paint(console_);
    const std::vector<Cell> before = Cells(console_);
    OpenPopUp(3, 3, 20, 60, "outer");
    const std::vector<Cell> with_outer = Cells(console_);
    OpenPopUp(6, 20, 24, 79, "inner");

    if (c.damage) {
      dir_.Write("WinPush.tmp", c.damage(StackFile()));
    } else {
      std::filesystem::remove(dir_.Path() / "WinPush.tmp");
    }
    windows_.PopWindow();
    EXPECT_EQ(Cells(console_), with_outer);
    EXPECT_EQ(windows_.CurrentWindow(), (WindowRect{3, 3, 20, 60}));
    windows_.PopWindow();
    EXPECT_EQ(Cells(console_), before);
    EXPECT_EQ(windows_.Depth(), 0);
    // Even after damage, the last pop leaves no file behind.
    EXPECT_FALSE(StackFileExists());
  }
}

TEST_F(WindowStackTest, APushAfterDamageWritesTheOpenWindowsBack) {
  // A reference stack on its own directory and an identically painted console. Its file is what
  // two clean pushes write.
  testing::TempDir clean_dir;
  MemoryConsole clean_console;
  Paint(clean_console);
  WindowStack clean(clean_console, clean_dir.Prefix());
  clean.PushWindow(3, 3, 10, 40);
  clean.PushWindow(5, 5, 6, 6);
  const std::string intact = clean_dir.Read("WinPush.tmp");

  for (std::string_view damaged :
       {std::string_view("\x01\x02"), std::string_view("\xFF\xFF\xFF\xFF")}) {
    windows_.PushWindow(3, 3, 10, 40);
    dir_.Write("WinPush.tmp", damaged);
    // Pushing over the damaged file writes the record of the window already open again, so the
    // file matches the clean one byte for byte.
    windows_.PushWindow(5, 5, 6, 6);
    EXPECT_EQ(StackFile(), intact);
    windows_.PopWindow();
    windows_.PopWindow();
  }
}

TEST_F(WindowStackTest, AStackDirectoryThatCannotBeWrittenKeepsTheStackInMemory) {
  // The prefix names a directory that does not exist, so the file cannot be created and the stack
  // lives in memory alone.
  WindowStack windows(console_, dir_.Prefix() + "missing/");
  const std::vector<Cell> before = Cells(console_);
  windows.PushWindow(2, 2, 20, 70);
  windows.DrawFrame(kFrameDouble);
  windows.PushWindow(4, 4, 8, 8);
  windows.DrawFrame(kFrameBlank);
  windows.PopWindow();
  EXPECT_EQ(windows.CurrentWindow(), (WindowRect{2, 2, 20, 70}));
  windows.PopWindow();
  EXPECT_EQ(Cells(console_), before);
  // The stack does not create the missing directory.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "missing"));
}

TEST_F(WindowStackTest, PushesOffTheConsoleAreIgnored) {
  // Row 26, column 81 and any coordinate below 1 are off the console. {1, 1, 0, 5} is off because
  // its bottom row is 0, not because the rectangle is empty.
  const WindowRect off[] = {{0, 1, 5, 5},  {1, 0, 5, 5},  {1, 1, 26, 5}, {1, 1, 5, 81},
                            {-3, 1, 5, 5}, {26, 1, 5, 5}, {1, 81, 5, 5}, {1, 1, 0, 5}};
  for (const WindowRect& r : off) {
    windows_.PushWindow(r.Top, r.Left, r.Bottom, r.Right);
    EXPECT_EQ(windows_.Depth(), 0);
    EXPECT_FALSE(StackFileExists());
  }
}

TEST_F(WindowStackTest, AnEmptyRectangleSavesNoCellsAndGetsNoFrame) {
  const std::vector<Cell> before = Cells(console_);
  console_.Locate(3, 4);
  // Bottom 4 is above top 5, so the rectangle is empty: the record is 20 + 0 + 5 = 25 bytes after
  // the 4-byte position.
  windows_.PushWindow(5, 10, 4, 20);
  EXPECT_EQ(StackFile().size(), 4u + 25u);
  windows_.DrawFrame(kFrameDouble);
  EXPECT_EQ(Cells(console_), before);
  console_.Locate(1, 1);
  // The cursor was moved after the push; the pop still restores the 3, 4 saved with the record.
  windows_.PopWindow();
  EXPECT_EQ(console_.CursorRow(), 3);
  EXPECT_EQ(console_.CursorColumn(), 4);
  EXPECT_FALSE(StackFileExists());
}

TEST_F(WindowStackTest, PositionsInsideTheWindowCountFromItsFirstInnerCell) {
  // With no window pushed, positions are screen positions.
  windows_.LocateInWindow(1, 1);
  EXPECT_EQ(console_.CursorRow(), 1);
  EXPECT_EQ(console_.CursorColumn(), 1);
  EXPECT_EQ(windows_.WindowOriginRow(), 1);
  EXPECT_EQ(windows_.WindowOriginColumn(), 1);

  windows_.PushWindow(5, 10, 12, 40);
  windows_.LocateInWindow(1, 1);
  // The window starts at row 5, column 10, so 1, 1 is the cell inside the frame at 6, 11.
  EXPECT_EQ(console_.CursorRow(), 6);
  EXPECT_EQ(console_.CursorColumn(), 11);
  EXPECT_EQ(windows_.WindowOriginRow(), 6);
  EXPECT_EQ(windows_.WindowOriginColumn(), 11);
  windows_.LocateInWindow(30, 90);  // off the console: the cursor stays
  EXPECT_EQ(console_.CursorRow(), 6);
  EXPECT_EQ(console_.CursorColumn(), 11);
  windows_.PopWindow();
}

TEST_F(WindowStackTest, ScopesPopTheirWindowsOnEveryWayOut) {
  const std::vector<Cell> before = Cells(console_);
  const auto pop_up = [&](bool leave_early) {
    const WindowScope outer(windows_, 3, 3, 10, 40);
    windows_.DrawFrame(kFrameDouble);
    // The early return destroys only outer, and that still pops its window.
    if (leave_early) return;
    WindowScope inner(windows_, 5, 5, 8, 20);
    windows_.DrawFrame(kFrameSingle);
    inner.Close();
    EXPECT_EQ(windows_.Depth(), 1);
    inner.Close();  // once only: the outer window stays
    EXPECT_EQ(windows_.Depth(), 1);
  };
  for (bool leave_early : {true, false}) {
    pop_up(leave_early);
    EXPECT_EQ(windows_.Depth(), 0);
    EXPECT_EQ(Cells(console_), before);
    EXPECT_FALSE(StackFileExists());
  }

  // A box pushed by someone else, taken in charge.
  {
    windows_.PushWindow(12, 10, 14, 30);
    // The scope takes over the window pushed just above and pops it when the block ends.
    const WindowScope box(windows_, WindowScope::AdoptTop{});
    EXPECT_EQ(windows_.Depth(), 1);
  }
  EXPECT_EQ(windows_.Depth(), 0);
  EXPECT_EQ(Cells(console_), before);
}

// The window covers rows 2-5 and columns 2-6, so the 'x' cells of row 1, row 6, column 1 and
// column 7 must survive the drawing.
TEST(WindowFrameTest, StylesDrawTheirBordersAndClearTheInside) {
  const struct {
    int16_t Style;
    const char* Top;
    const char* Middle;
    const char* Bottom;
  } cases[] = {
      {kFrameBlank, "     ", "     ", "     "},
      {kFrameSingle, "┌───┐", "│   │", "└───┘"},
      {kFrameDouble, "╔═══╗", "║   ║", "╚═══╝"},
      {9, "     ", "     ", "     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Style);
    testing::TempDir dir;
    MemoryConsole console;
    for (int row = 1; row <= 6; ++row) {
      console.Locate(row, 1);
      console.Print("xxxxxxx");
    }
    WindowStack windows(console, dir.Prefix());
    // Without a window pushed, DrawFrame draws nothing, so the first row of 'x' is left whole.
    windows.DrawFrame(c.Style);  // no window: nothing
    windows.PushWindow(2, 2, 5, 6);
    windows.DrawFrame(c.Style);
    // util::FromUtf8 turns the box characters into the single bytes the console holds.
    const std::string expected = "xxxxxxx\nx" + util::FromUtf8(c.Top) + "x\nx" +
                                 util::FromUtf8(c.Middle) + "x\nx" + util::FromUtf8(c.Middle) +
                                 "x\nx" + util::FromUtf8(c.Bottom) + "x\nxxxxxxx\n";
    EXPECT_EQ(console.ScreenText().substr(0, expected.size()), expected);
  }
}

TEST(WindowFrameTest, DoubleFrameFromColumnTenToFortyHasTwentyNineBars) {
  testing::TempDir dir;
  MemoryConsole console;
  WindowStack windows(console, dir.Prefix());
  windows.PushWindow(5, 10, 12, 40);
  windows.DrawFrame(kFrameDouble);
  const std::string bars = util::FromUtf8("═══════════════════════════════");
  // One byte per bar after the conversion.
  ASSERT_EQ(bars.size(), 31u);
  // Columns 1-9 are blank on a new console. Columns 10 to 40 are 31 cells, and the two corners
  // leave 29 bars.
  EXPECT_EQ(console.RowText(5),
            std::string(9, ' ') + util::FromUtf8("╔") + bars.substr(2) + util::FromUtf8("╗"));
  EXPECT_EQ(console.RowText(12),
            std::string(9, ' ') + util::FromUtf8("╚") + bars.substr(2) + util::FromUtf8("╝"));
  windows.PopWindow();
}

}  // namespace
}  // namespace texlista::console
