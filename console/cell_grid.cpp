#include "console/cell_grid.h"

#include <algorithm>

namespace texlista::console {

CellGrid::CellGrid() { cells_.fill(Cell{' ', attribute_}); }

void CellGrid::Locate(int row, int column) {
  if (row >= 1 && row <= kScreenRows) cursor_row_ = row;
  if (column >= 1 && column <= kScreenColumns) cursor_column_ = column;
}

void CellGrid::Print(std::string_view text) {
  // Only the part left of the edge is written, the rest is cut; the cursor then rests on the last
  // column, so the next text written there overwrites it.
  int column = cursor_column_;
  for (char c : text) {
    if (column > kScreenColumns) break;
    At(cursor_row_, column) = Cell{static_cast<uint8_t>(c), attribute_};
    ++column;
  }
  cursor_column_ = std::min(column, kScreenColumns);
}

void CellGrid::PrintBlanks(int count) {
  // Held to the room left of the edge before adding, so a huge count cannot overflow.
  const int end = cursor_column_ + std::clamp(count, 0, kScreenColumns + 1 - cursor_column_);
  for (int column = cursor_column_; column < end; ++column) {
    At(cursor_row_, column) = Cell{' ', attribute_};
  }
  cursor_column_ = std::min(end, kScreenColumns);
}

void CellGrid::NewLine() {
  cursor_column_ = 1;
  if (cursor_row_ < kScreenRows) {
    ++cursor_row_;
  } else {
    ScrollRectangle(1, 1, kScreenRows, kScreenColumns, 1);
  }
}

void CellGrid::SetColour(int foreground, int background) {
  int fore = attribute_ & 0x0F;
  int back = attribute_ >> 4;
  if (foreground >= 0 && foreground < 16) fore = foreground;
  if (background >= 0 && background < 16) back = background;
  attribute_ = MakeAttribute(fore, back);
}

void CellGrid::SetCursorShape(int size) {
  cursor_shape_ = size == 0 ? 0 : std::clamp(size, 10, 99);
}

Cell CellGrid::ReadCell(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    return Cell{' ', attribute_};
  }
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

void CellGrid::ClearScreen() {
  cells_.fill(Cell{' ', attribute_});
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void CellGrid::ScrollRectangle(int top, int left, int bottom, int right, int lines) {
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, kScreenRows);
  right = std::min(right, kScreenColumns);
  if (top > bottom || left > right || lines == 0) return;
  const int height = bottom - top + 1;
  lines = std::clamp(lines, -height, height);  // a larger move blanks the rectangle all the same
  const Cell blank{' ', attribute_};
  // Rows are copied away from the direction of the move, so no source is overwritten first.
  for (int i = 0; i < height; ++i) {
    const int row = lines > 0 ? top + i : bottom - i;
    const int source = row + lines;
    const bool inside = source >= top && source <= bottom;
    for (int column = left; column <= right; ++column) {
      At(row, column) = inside ? At(source, column) : blank;
    }
  }
}

}  // namespace texlista::console
