// Turns the cell grid into the bytes that make a terminal show it.
//
// The renderer remembers what the terminal shows (cells, colour, cursor position, cursor look)
// and writes only the difference: changed cells, the shortest cursor moves between them, colour
// changes only where the colour differs, the cursor's look only when it changed. Its output is
// plain bytes, so tests feed it to a terminal emulator library instead of a real terminal.
//
// Invariants of the output: text in the terminal's character set and escape sequences only; no C0 or C1 control is ever
// written as text (cells go through GlyphOf); an update larger than a few cells is one block
// wrapped in synchronised output where the terminal has it; auto-wrap is assumed off (the dialect's
// setup), so writing the last column never scrolls.
//
// What the terminal shows is only known from this renderer's own output: after anything else
// touched the terminal (start, continue after a stop, a resize, the notice) the owner calls
// Invalidate(), and the next Render() repaints everything.
#ifndef TEXLISTA_TERMINAL_RENDERER_H_
#define TEXLISTA_TERMINAL_RENDERER_H_

#include <string>

#include "console/cell_grid.h"
#include "terminal/dialect.h"
#include "terminal/glyphs.h"

namespace texlista::terminal {

using console::Cell;
using console::CellArray;
using console::kScreenColumns;
using console::kScreenRows;

// What the console looks like: its cells and its cursor (1-based position; shape 0 hidden,
// 10..99 per cent of the cell).
struct ScreenImage {
  const CellArray& Cells;
  int CursorRow;
  int CursorColumn;
  int CursorShape;
};

// Cursor sizes up to this many per cent of the cell are drawn as an underline, larger as a block.
inline constexpr int kLargestUnderlineCursor = 50;

class Renderer {
 public:
  // `dialect` must outlive the renderer; cells are written in `charset`.
  explicit Renderer(const Dialect& dialect, Charset charset = Charset::kUtf8);

  // Appends to `out` the bytes that turn what the terminal shows into `image`; nothing when it
  // already shows it.
  void Render(const ScreenImage& image, std::string& out);

  // Appends a short notice, centred on a terminal of `rows` by `columns` that is too small for the
  // console, saying how large it is and how large it must be. Forgets what the terminal shows.
  void RenderNotice(int rows, int columns, std::string& out);

  // Forgets what the terminal shows; the next Render() repaints everything.
  void Invalidate();

 private:
  enum class Known { kUnknown, kNo, kYes };
  enum class CursorStyle { kUnknown, kUnderline, kBlock };

  void RenderRow(const ScreenImage& image, int row, std::string& out);
  void RenderCursor(const ScreenImage& image, std::string& out);
  // The shortest sequence that moves the terminal's cursor to (row, column); empty when it is
  // there.
  std::string MoveSequence(int row, int column) const;
  void MoveTo(int row, int column, std::string& out);
  void SetAttribute(uint8_t attribute, std::string& out);
  // The cost in bytes of rewriting the unchanged cells from the terminal cursor up to (not
  // including) `column` of `row`, or -1 when that would need a colour change.
  int RewriteCost(const ScreenImage& image, int row, int column) const;
  void PutCell(int row, int column, Cell cell, std::string& out);

  const Dialect& dialect_;
  const Charset charset_;
  CellArray shown_;
  bool shown_valid_ = false;
  int attribute_ = -1;  // the terminal's colour as an attribute byte; -1 unknown
  int row_ = 0;         // the terminal's cursor; 0 unknown
  int column_ = 0;
  Known cursor_visible_ = Known::kUnknown;
  CursorStyle cursor_style_ = CursorStyle::kUnknown;
};

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_RENDERER_H_
