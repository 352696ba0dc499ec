#include "console/cell_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <string_view>

namespace texlista::console {
namespace {

// Everything a drawing operation may change, worked out by the test from the state before it.
struct Expected {
  CellArray cells;
  int row;
  int column;
  uint8_t attribute;
  int shape;

  Cell& At(int r, int c) { return cells[(r - 1) * kScreenColumns + (c - 1)]; }
  Cell Blank() const { return Cell{' ', attribute}; }
};

Expected StateOf(const CellGrid& grid) {
  return {grid.Cells(), grid.CursorRow(), grid.CursorColumn(), grid.CurrentAttribute(),
          grid.CursorShape()};
}

void ExpectPrinted(Expected& e, std::string_view text) {
  const int fits = std::min(static_cast<int>(text.size()), kScreenColumns - e.column + 1);
  for (int i = 0; i < fits; ++i) e.At(e.row, e.column + i) = Cell{uint8_t(text[i]), e.attribute};
  e.column = std::min(e.column + static_cast<int>(text.size()), kScreenColumns);
}

// Each cell of the clipped rectangle shows the one `lines` below it before the move when that
// one lies inside, a blank otherwise; the rest of the grid stays. Read from a copy, in 64 bits.
void ExpectScrolled(Expected& e, int top, int left, int bottom, int right, int lines) {
  const Expected before = e;
  for (int r = std::max(top, 1); r <= std::min(bottom, kScreenRows); ++r) {
    for (int c = std::max(left, 1); c <= std::min(right, kScreenColumns); ++c) {
      const long long source = static_cast<long long>(r) + lines;
      const bool inside = source >= std::max(top, 1) && source <= std::min(bottom, kScreenRows);
      e.At(r, c) = inside ? before.cells[(source - 1) * kScreenColumns + (c - 1)] : e.Blank();
    }
  }
}

void ExpectGridIs(const CellGrid& grid, const Expected& e, int step) {
  ASSERT_EQ(grid.CursorRow(), e.row) << "step " << step;
  ASSERT_EQ(grid.CursorColumn(), e.column) << "step " << step;
  ASSERT_EQ(grid.CurrentAttribute(), e.attribute) << "step " << step;
  ASSERT_EQ(grid.CursorShape(), e.shape) << "step " << step;
  for (int row = 0; row <= kScreenRows + 1; ++row) {
    for (int column = 0; column <= kScreenColumns + 1; ++column) {
      const bool on = row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
      const Cell want = on ? e.cells[(row - 1) * kScreenColumns + (column - 1)] : e.Blank();
      ASSERT_EQ(grid.ReadCell(row, column), want) << "step " << step << " at " << row << ","
                                                  << column;
    }
  }
}

// A random script of every drawing operation, arguments on and off the grid; after each step the
// grid holds what the operation's contract says, worked out independently from the state before.
TEST(CellGridTest, RandomScriptKeepsEveryOperationsContract) {
  std::mt19937 random(7);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  CellGrid grid;
  Expected e = StateOf(grid);
  for (int step = 0; step < 3000; ++step) {
    const int a = pick(-2, 27), b = pick(-2, 82), c = pick(-2, 27), d = pick(-2, 82);
    switch (pick(0, 8)) {
      case 0:
        grid.Locate(a, b);
        if (a >= 1 && a <= kScreenRows) e.row = a;
        if (b >= 1 && b <= kScreenColumns) e.column = b;
        break;
      case 1: {
        const std::string text(static_cast<std::size_t>(pick(0, 90)),
                               static_cast<char>(pick(0, 255)));
        grid.Print(text);
        ExpectPrinted(e, text);
        break;
      }
      case 2: {
        const int count = pick(0, 30) == 0 ? INT_MAX : b - 10;
        grid.PrintBlanks(count);
        ExpectPrinted(e, std::string(static_cast<std::size_t>(std::clamp(count, 0, 100)), ' '));
        break;
      }
      case 3:
        grid.NewLine();
        if (e.row < kScreenRows) {
          ++e.row;
        } else {
          ExpectScrolled(e, 1, 1, kScreenRows, kScreenColumns, 1);
        }
        e.column = 1;
        break;
      case 4:
        grid.SetColour(a - 5, c - 5);
        if (a - 5 >= 0 && a - 5 < 16) e.attribute = MakeAttribute(a - 5, e.attribute >> 4);
        if (c - 5 >= 0 && c - 5 < 16) e.attribute = MakeAttribute(e.attribute & 0x0F, c - 5);
        break;
      case 5:
        grid.SetCursorShape(b * 2 - 20);
        e.shape = b * 2 - 20 == 0 ? 0 : std::clamp(b * 2 - 20, 10, 99);
        break;
      case 6:
        if (pick(0, 30) == 0) {
          grid.ClearScreen();
          e.cells.fill(e.Blank());
          e.row = e.column = 1;
        }
        break;
      default: {
        const int extremes[] = {INT_MIN, INT_MAX, pick(-40, 40)};
        const int lines = pick(0, 10) == 0 ? extremes[pick(0, 2)] : pick(-3, 3);
        grid.ScrollRectangle(a, b, c, d, lines);
        ExpectScrolled(e, a, b, c, d, lines);
      }
    }
    ExpectGridIs(grid, e, step);
    if (HasFatalFailure()) return;
  }
}

// A move of the rectangle's height or more, up to the extremes of int, blanks the rectangle and
// nothing else, in the current colour.
TEST(CellGridTest, ScrollByAnyLineCountBlanksAtMostTheRectangle) {
  const int cases[] = {INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, 1000000, -1000000, 5, -5};
  for (int lines : cases) {
    CellGrid grid;
    for (int row = 1; row <= kScreenRows; ++row) {
      grid.Locate(row, 1);
      grid.Print(std::string(kScreenColumns, static_cast<char>('A' + row)));
    }
    grid.SetColour(14, 1);
    grid.ScrollRectangle(INT_MIN, 70, 5, INT_MAX, lines);
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const bool blanked = row <= 5 && column >= 70;
        const Cell want = blanked ? Cell{' ', MakeAttribute(14, 1)}
                                  : Cell{uint8_t('A' + row), MakeAttribute(7, 0)};
        ASSERT_EQ(grid.ReadCell(row, column), want) << lines << " at " << row << "," << column;
      }
    }
  }
}

}  // namespace
}  // namespace texlista::console
