// The 25 by 80 cells the program draws on, with the cursor and the current colour.
//
// The terminal console keeps the screen here and nowhere else: every drawing operation changes
// this grid, ReadCell reads it back, and the renderer later turns the difference between it and
// what the terminal shows into escape sequences. Nothing here writes to the terminal.
//
// The operations behave exactly as the console interface describes them (console/console.h) and
// as the in-memory console of the tests does: the cursor stops on the last column, a colour of 16
// or more (or negative) keeps that component, a cursor size is held to 10..99 (0 hides it).
#ifndef TEXLISTA_PLATFORM_TERMINAL_SCREEN_GRID_H_
#define TEXLISTA_PLATFORM_TERMINAL_SCREEN_GRID_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace texlista::terminal {

using console::Cell;
using console::kScreenColumns;
using console::kScreenRows;

// Row-major cells, (row, column) at index (row - 1) * kScreenColumns + (column - 1).
using CellArray = std::array<Cell, kScreenRows * kScreenColumns>;

class ScreenGrid {
 public:
  // A visible low underline, as a PC console starts.
  static constexpr int kStartCursorShape = 12;

  ScreenGrid();

  void Locate(int row, int column);
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }
  void Print(std::string_view text);
  void PrintBlanks(int count);
  void NewLine();
  void SetColour(int foreground, int background);
  uint8_t CurrentAttribute() const { return attribute_; }
  void SetCursorShape(int size);
  int CursorShape() const { return cursor_shape_; }
  Cell ReadCell(int row, int column) const;
  void ClearScreen();
  void ScrollRectangle(int top, int left, int bottom, int right, int lines);

  const CellArray& Cells() const { return cells_; }

 private:
  Cell& At(int row, int column) { return cells_[(row - 1) * kScreenColumns + (column - 1)]; }

  CellArray cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  uint8_t attribute_ = console::MakeAttribute(7, 0);
  int cursor_shape_ = kStartCursorShape;
};

}  // namespace texlista::terminal

#endif  // TEXLISTA_PLATFORM_TERMINAL_SCREEN_GRID_H_
