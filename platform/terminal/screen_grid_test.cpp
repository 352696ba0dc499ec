/*
 * Runs one seeded script of 3000 random operations on both ScreenGrid and the in-memory console,
 * comparing cursor, colour and shape after each step and every cell at the end.
 */
#include "platform/terminal/screen_grid.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/memory_console.h"

namespace texlista::terminal {
namespace {

// The terminal console must draw exactly as the console every other test runs on: the same
// random script on both leaves the same cells, cursor, colour and shape.
TEST(TerminalScreenGridTest, DrawsAsTheMemoryConsole) {
  std::mt19937 random(7);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  ScreenGrid grid;
  console::MemoryConsole memory;
  for (int step = 0; step < 3000; ++step) {
    // Values run two past each edge of the 25 by 80 screen, so positions and rectangles outside it
    // are tried too.
    const int a = pick(-2, 27), b = pick(-2, 82), c = pick(-2, 27), d = pick(-2, 82);
    switch (pick(0, 8)) {
      case 0:
        grid.Locate(a, b);
        memory.Locate(a, b);
        break;
      case 1: {
        // Zero to 90 copies of one byte of any value, so control bytes, high bytes and text longer
        // than a row all get printed.
        const std::string text(static_cast<std::size_t>(pick(0, 90)),
                               static_cast<char>(pick(0, 255)));
        grid.Print(text);
        memory.Print(text);
        break;
      }
      case 2:
        grid.PrintBlanks(b - 10);
        memory.PrintBlanks(b - 10);
        break;
      case 3:
        grid.NewLine();
        memory.NewLine();
        break;
      case 4:
        grid.SetColour(a - 5, c - 5);
        memory.SetColour(a - 5, c - 5);
        break;
      case 5:
        // Sizes run from -24 to 144: negatives, 0, below 10 and above 99.
        grid.SetCursorShape(b * 2 - 20);
        memory.SetCursorShape(b * 2 - 20);
        break;
      case 6:
        // Clearing about once in 31 picks lets drawing build up between clears.
        if (pick(0, 30) == 0) {
          grid.ClearScreen();
          memory.ClearScreen();
        }
        break;
      default: {
        // About one scroll in eleven moves up to 40 lines, more than any rectangle holds.
        const int lines = pick(0, 10) == 0 ? pick(-40, 40) : pick(-3, 3);
        grid.ScrollRectangle(a, b, c, d, lines);
        memory.ScrollRectangle(a, b, c, d, lines);
      }
    }
    ASSERT_EQ(grid.CursorRow(), memory.CursorRow()) << "step " << step;
    ASSERT_EQ(grid.CursorColumn(), memory.CursorColumn()) << "step " << step;
    ASSERT_EQ(grid.CurrentAttribute(), memory.CurrentAttribute()) << "step " << step;
    ASSERT_EQ(grid.CursorShape(), memory.CursorShape()) << "step " << step;
  }
  // Rows 0 and 26 and columns 0 and 81 are read too, so reads off the screen must also agree.
  for (int row = 0; row <= kScreenRows + 1; ++row) {
    for (int column = 0; column <= kScreenColumns + 1; ++column) {
      ASSERT_EQ(grid.ReadCell(row, column), memory.ReadCell(row, column)) << row << "," << column;
    }
  }
}

}  // namespace
}  // namespace texlista::terminal
