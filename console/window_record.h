// One record of the window stack file, in memory and as its bytes (the layout is in
// console/window_stack.h). Kept apart so that the stack's file handling reads as a stack.
#ifndef TEXLISTA_CONSOLE_WINDOW_RECORD_H_
#define TEXLISTA_CONSOLE_WINDOW_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace texlista::console {

// Screen coordinates, inclusive.
struct WindowRect {
  int16_t Top = 0;
  int16_t Left = 0;
  int16_t Bottom = 0;
  int16_t Right = 0;

  // Zero when bottom < top or right < left.
  int CellCount() const;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

struct WindowRecord {
  int16_t CursorRow = 0;
  int16_t CursorColumn = 0;
  WindowRect SavedWindow;  // the current window before the push
  WindowRect Rectangle;
  std::vector<Cell> Cells;  // Rectangle.CellCount() of them, row by row
};

// The record's bytes. Numbers take two digits (five for the length), so every value must lie
// in 0..99.
std::string EncodeWindowRecord(const WindowRecord& record);

// The record those bytes hold, or nothing unless they are exactly one well-formed record whose
// rectangle lies on a console of `rows` by `columns`.
std::optional<WindowRecord> ParseWindowRecord(std::string_view bytes, int rows, int columns);

// The length of a record of `cells` cells.
constexpr int64_t WindowRecordLength(int cells) { return 20 + 2 * int64_t{cells} + 5; }

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_WINDOW_RECORD_H_
