// Turns the cell grid into the bytes that make a terminal show it.
//
// The renderer remembers what the terminal shows (cells, colour, cursor position, cursor look)
// and writes only the difference: changed cells, the shortest cursor moves between them, colour
// changes only where the colour differs, the cursor's look only when it changed. Its output is
// plain bytes, so tests feed it to a terminal emulator library instead of a real terminal.
//
// The cursor keeps the look the terminal gave it (SetFoundCursorStyle) while the console's cursor
// is larger than half the cell, as it is in overwrite mode; one of half the cell or less, the
// Insert lock's, takes a look unlike it (InsertCursorLook), and the found one comes back after.
// So a terminal whose operator never presses Ins never sees its cursor's look changed.
//
// With a dialect without colour (NO_COLOR) the output holds no colour sequence: each attribute
// is shown as PlainStyleOf says.
//
// Invariants of the output: text in the terminal's character set and escape sequences only; no
// C0 or C1 control is ever written as text (cells go through GlyphOf); every frame is one block
// wrapped in synchronised output where the terminal has it, so no terminal shows it half drawn;
// auto-wrap is assumed off (the dialect's setup), so writing the last column never scrolls.
//
// What the terminal shows is only known from this renderer's own output: after anything else
// touched the terminal (start, continue after a stop, a resize, the notice) the owner calls
// Invalidate(), and the next Render() repaints everything.
//
// A terminal of 24 rows shows the 25 rows through a view of 24 (SetView): the owner chooses its
// top (ChooseViewTop), and when it moves the terminal's contents are scrolled by a line with
// index or reverse index (known to every terminal, the Linux console included), so only the
// line that comes into view and the cells that differ are written.
#ifndef TEXLISTA_TERMINAL_RENDERER_H_
#define TEXLISTA_TERMINAL_RENDERER_H_

#include <array>
#include <string>
#include <string_view>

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

// Cursor sizes up to this many per cent of the cell show the Insert lock's look; larger ones the
// terminal's own.
inline constexpr int kLargestInsertCursor = 50;

// The fewest rows a terminal may have: one row fewer than the console, seen through a view.
inline constexpr int kLeastTerminalRows = kScreenRows - 1;

// What the operator is working on, to choose which rows a view shorter than the console shows.
struct ViewFocus {
  int CursorRow = 0;
  bool CursorShown = false;
  int WindowTop = 0;  // the rows of the innermost open window; 0, 0 when none is open
  int WindowBottom = 0;
};

// The number of console rows above a view of `view_rows` rows: 0 (the last rows left out) unless
// the focus needs the last row and not the first, so the view moves only when the work is at
// the bottom and comes back when it leaves it. The focus is the cursor when shown and the window
// when it fits in the view; the cursor's end wins when they want opposite ends. In a window
// higher than the view even a hidden cursor counts: it stays where the window was last drawn.
// 0 when the view holds every row.
int ChooseViewTop(const ViewFocus& focus, int view_rows);

class Renderer {
 public:
  // `dialect` must outlive the renderer; cells are written in `charset`.
  explicit Renderer(const Dialect& dialect, Charset charset = Charset::kUtf8);

  // Makes `out`, what the owner has to write before the frame (modes, a bell) or empty, into one
  // frame with the bytes that turn what the terminal shows into `image`, wrapped in synchronised
  // output when it changes more than one row; leaves it empty when there is nothing to write. A
  // cursor outside the view is hidden.
  void Render(const ScreenImage& image, std::string& out);

  // The terminal shows `rows` rows (at most the console's) of the console from row `top` + 1 on,
  // from the next Render(). A change of `rows` forgets what the terminal shows.
  void SetView(int rows, int top);
  // The console rows above the view: add it to a terminal row to get the console row.
  int ViewTop() const { return view_top_; }

  // The look the terminal's cursor had (kUnknownCursorStyle when it did not say).
  void SetFoundCursorStyle(int style) { found_cursor_style_ = style; }
  // Whether the cursor's look was ever set on the terminal: then it must be put back at the end.
  bool ChangedCursorStyle() const { return changed_cursor_style_; }

  // Makes `out` (as for Render) into a frame that shows `text` (code page 850), centred on a
  // terminal of `rows` by `columns` that is too small for the console, and cut to its width.
  // Forgets what the terminal shows.
  void RenderNotice(int rows, int columns, std::string_view text, std::string& out);

  // Forgets what the terminal shows; the next Render() repaints everything.
  void Invalidate();

 private:
  enum class Known { kUnknown, kNo, kYes };
  enum class CursorStyle { kUnknown, kFound, kInsert };

  // Scrolls what the terminal shows by `lines` (positive: up), as a move of the view does.
  void ScrollView(int lines, std::string& out);
  // `row` is a terminal row; the console row it shows is row + view_top_.
  void RenderRow(const ScreenImage& image, int row, std::string& out);
  void RenderCursor(const ScreenImage& image, std::string& out);
  // Wraps a frame that is not empty in synchronised output, where the terminal has it.
  void Synchronise(std::string& frame) const;
  // The shortest sequence that moves the terminal's cursor to (row, column); empty when it is
  // there.
  std::string MoveSequence(int row, int column) const;
  void MoveTo(int row, int column, std::string& out);
  void SetAttribute(uint8_t attribute, std::string& out);
  // SetAttribute for a dialect without colour: only plain, bold and reverse are written.
  void SetPlainAttribute(uint8_t attribute, std::string& out);
  // The cost in bytes of rewriting the unchanged cells from the terminal cursor up to (not
  // including) `column` of `row`, or -1 when that would need a colour change.
  int RewriteCost(const ScreenImage& image, int row, int column) const;
  void PutCell(int row, int column, Cell cell, std::string& out);

  const Dialect& dialect_;
  const Charset charset_;
  CellArray shown_;  // by terminal row
  bool shown_valid_ = false;
  // Rows whose cells are not in shown_ although shown_valid_ (the one a scroll brought in).
  std::array<bool, kScreenRows> row_unknown_{};
  int view_rows_ = kScreenRows;
  int view_top_ = 0;
  int shown_top_ = 0;  // the view's top the terminal shows
  bool changed_cursor_style_ = false;
  int found_cursor_style_ = kUnknownCursorStyle;
  int attribute_ = -1;  // the terminal's colour as an attribute byte; -1 unknown
  int row_ = 0;         // the terminal's cursor; 0 unknown
  int column_ = 0;
  Known cursor_visible_ = Known::kUnknown;
  CursorStyle cursor_style_ = CursorStyle::kUnknown;
};

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_RENDERER_H_
