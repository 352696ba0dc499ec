// The 25 by 80 cells a console draws on, with the cursor, the current colour and the cursor's
// look: the drawing half of the console interface (console/console.h), kept in memory.
//
// The console (grid_console.h) draws here and nowhere else: MemoryConsole reads the grid back as
// text for the tests, the terminal device hands Cells() to its renderer, which turns the
// difference between the grid and what the terminal shows into escape sequences. Nothing here
// knows about a terminal or about input.
//
// Invariants: the cursor is always on the grid (1..kScreenRows, 1..kScreenColumns) and stops on
// the last column after writing there; a colour component of 16 or more (or negative) keeps the
// current one; a cursor size is held to 10..99 (0 hides it); any line count may be passed to
// ScrollRectangle, a move of the rectangle's height or more blanks it.
//
// A plain value: copyable, not thread-safe.
#ifndef TEXLISTA_CONSOLE_CELL_GRID_H_
#define TEXLISTA_CONSOLE_CELL_GRID_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace texlista::console {

// Row-major cells, (row, column) at index (row - 1) * kScreenColumns + (column - 1).
using CellArray = std::array<Cell, kScreenRows * kScreenColumns>;

class CellGrid {
 public:
  // A visible low underline, as a PC console starts.
  static constexpr int kStartCursorShape = 12;

  // Blank cells, grey on black, the cursor at the top-left corner.
  CellGrid();

  // Each coordinate off the grid leaves that coordinate of the cursor as it is.
  void Locate(int row, int column);
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }
  // Writes from the cursor to the right edge at most, in the current colour; the rest is cut.
  void Print(std::string_view text);
  void PrintBlanks(int count);
  // To the first column of the next row; on the last row the whole grid scrolls up one line.
  void NewLine();
  void SetColour(int foreground, int background);
  uint8_t CurrentAttribute() const { return attribute_; }
  void SetCursorShape(int size);
  int CursorShape() const { return cursor_shape_; }
  // A cell off the grid reads as a blank in the current colour.
  Cell ReadCell(int row, int column) const;
  // Blanks every cell in the current colour and puts the cursor at the top-left corner.
  void ClearScreen();
  // Moves the rectangle's contents up `lines` rows (down when negative), clipped to the grid; the
  // rows uncovered are blanked in the current colour. The cursor stays.
  void ScrollRectangle(int top, int left, int bottom, int right, int lines);

  const CellArray& Cells() const { return cells_; }

 private:
  Cell& At(int row, int column) { return cells_[(row - 1) * kScreenColumns + (column - 1)]; }

  CellArray cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  uint8_t attribute_ = MakeAttribute(7, 0);
  int cursor_shape_ = kStartCursorShape;
};

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_CELL_GRID_H_
