#include "terminal/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <regex>
#include <string>

#include "console/cell_grid.h"
#include "terminal/glyphs.h"
#include "util/cp850.h"

namespace texlista::terminal {
namespace {

// A terminal emulator that takes the renderer's bytes, as the real terminal would.
class EmulatedTerminal {
 public:
  explicit EmulatedTerminal(int rows = kScreenRows, bool alternate_screen = true)
      : vt_(vterm_new(rows, kScreenColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &EmulatedTerminal::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, alternate_screen ? 1 : 0);
    vterm_screen_reset(screen_, 1);
  }
  ~EmulatedTerminal() { vterm_free(vt_); }

  void Write(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  VTermScreenCell CellAt(int row, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  // The cell's character as UTF-8; a blank for a cell never written.
  std::string TextAt(int row, int column) const {
    std::string text;
    const uint32_t first = CellAt(row, column).chars[0];
    util::AppendUtf8(first == 0 ? U' ' : static_cast<char32_t>(first), text);
    return text;
  }
  std::pair<int, int> Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<EmulatedTerminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = 0;
};

// The palette index an emulator shows for a PC colour drawn with SGR 30-37 / 90-97.
int AnsiIndex(int pc_colour) { return kAnsiOfPcColour[pc_colour & 7] + (pc_colour & 8); }

int IndexOf(const VTermColor& colour) {
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

// Whether a cell shows the attribute's colours: on the Linux console bold stands for a bright
// foreground and blink for a bright background.
bool ShowsColours(const VTermScreenCell& cell, uint8_t attribute, const Dialect& dialect) {
  const int fore = attribute & 15;
  const int back = attribute >> 4;
  if (!dialect.BrightByAttribute) {
    return IndexOf(cell.fg) == AnsiIndex(fore) && IndexOf(cell.bg) == AnsiIndex(back) &&
           !cell.attrs.bold && !cell.attrs.blink;
  }
  return IndexOf(cell.fg) == AnsiIndex(fore & 7) && IndexOf(cell.bg) == AnsiIndex(back & 7) &&
         cell.attrs.bold == ((fore & 8) != 0) && cell.attrs.blink == ((back & 8) != 0);
}

// Every cell of the emulated terminal shows what the grid holds, in the grid's colours; a
// terminal of fewer rows shows them from row `top` + 1 of the grid on.
void ExpectShows(const EmulatedTerminal& terminal, const console::CellGrid& grid,
                 const Dialect& dialect = XtermDialect(), int rows = kScreenRows, int top = 0) {
  int mismatches = 0;
  for (int row = 1; row <= rows && mismatches < 5; ++row) {
    for (int column = 1; column <= kScreenColumns && mismatches < 5; ++column) {
      const Cell cell = grid.ReadCell(row + top, column);
      const VTermScreenCell shown = terminal.CellAt(row, column);
      std::string expected(GlyphOf(cell.Character));
      const bool same =
          terminal.TextAt(row, column) == expected && ShowsColours(shown, cell.Attribute, dialect);
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << "row " << row << " column " << column << ": shows "
                      << terminal.TextAt(row, column) << " fg " << IndexOf(shown.fg) << " bg "
                      << IndexOf(shown.bg) << ", grid has " << expected << " attribute "
                      << int{cell.Attribute};
      }
    }
  }
}

std::string Render(Renderer& renderer, const console::CellGrid& grid) {
  std::string out;
  renderer.Render({grid.Cells(), grid.CursorRow(), grid.CursorColumn(), grid.CursorShape()}, out);
  return out;
}

TEST(TerminalRendererTest, FullPaintShowsCharactersBoxesGlyphsAndColours) {
  console::CellGrid grid;
  grid.SetColour(15, 1);
  grid.ClearScreen();
  grid.Print("\xC9\xCD\xCD\xBB \xDA\xC4\xBF \x10 \x11 \x01 \x7F \x80\x87 \xFF \x00 end");
  // All 256 bytes, each in its own colour pair.
  for (int b = 0; b < 256; ++b) {
    grid.Locate(3 + b / 64, 1 + b % 64);
    grid.SetColour(b % 16, (b / 16) % 16);
    grid.Print(std::string(1, static_cast<char>(b)));
  }
  grid.Locate(25, 80);
  grid.SetColour(14, 4);
  grid.Print("Z");  // the last cell, which must not scroll the terminal

  {
    SCOPED_TRACE("linux");
    EmulatedTerminal terminal;
    Renderer renderer(LinuxConsoleDialect());
    terminal.Write(Render(renderer, grid));
    ExpectShows(terminal, grid, LinuxConsoleDialect());
  }
  EmulatedTerminal terminal;
  Renderer renderer(XtermDialect());
  terminal.Write(Render(renderer, grid));
  ExpectShows(terminal, grid);
  EXPECT_EQ(terminal.TextAt(1, 1), "╔");
  EXPECT_EQ(terminal.TextAt(1, 10), "►");
  EXPECT_EQ(terminal.TextAt(1, 12), "◄");
  EXPECT_EQ(terminal.TextAt(25, 80), "Z");
  // PC blue (1) is ANSI blue (4); bright white on blue is index 15 on 4.
  EXPECT_EQ(IndexOf(terminal.CellAt(1, 1).bg), 4);
  EXPECT_EQ(IndexOf(terminal.CellAt(1, 1).fg), 15);
}

// Random drawing, scrolling and clearing, rendered as diffs after each step, must always leave
// the terminal showing exactly the grid.
TEST(TerminalRendererTest, DiffUpdatesKeepTheTerminalEqualToTheGrid) {
  for (const Dialect* dialect : {&XtermDialect(), &LinuxConsoleDialect()}) {
    std::mt19937 random(20240611);
    auto pick = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    console::CellGrid grid;
    EmulatedTerminal terminal;
    Renderer renderer(*dialect);
    for (int step = 0; step < 300; ++step) {
      const int edits = pick(1, 6);
      for (int e = 0; e < edits; ++e) {
        grid.Locate(pick(1, kScreenRows), pick(1, kScreenColumns));
        grid.SetColour(pick(0, 15), pick(0, 15));
        switch (pick(0, 9)) {
          case 0:
            grid.ScrollRectangle(pick(1, 25), pick(1, 80), pick(1, 25), pick(1, 80), pick(-5, 5));
            break;
          case 1:
            if (pick(0, 20) == 0) grid.ClearScreen();
            break;
          default: {
            std::string text(static_cast<std::size_t>(pick(1, 12)), ' ');
            for (char& ch : text)
              ch = static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : 'a' + pick(0, 3));
            grid.Print(text);
          }
        }
      }
      grid.SetCursorShape(pick(0, 3) == 0 ? 0 : pick(10, 99));
      terminal.Write(Render(renderer, grid));
      ExpectShows(terminal, grid, *dialect);
      if (grid.CursorShape() != 0) {
        EXPECT_EQ(terminal.Cursor(), std::make_pair(grid.CursorRow(), grid.CursorColumn()));
      }
      if (HasFailure()) return;
    }
  }
}

TEST(TerminalRendererTest, CursorTakesItsPlaceVisibilityAndShape) {
  struct Case {
    int Shape;
    bool Visible;
    int VtermShape;  // 0: whatever it was before
  } cases[] = {
      {12, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {0, false, 0},
      {kLargestInsertCursor, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {kLargestInsertCursor + 1, true, VTERM_PROP_CURSORSHAPE_BLOCK},
      {99, true, VTERM_PROP_CURSORSHAPE_BLOCK},
      {0, false, 0},
      {10, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
  };
  console::CellGrid grid;
  EmulatedTerminal terminal;
  Renderer renderer(XtermDialect());
  int row = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shape);
    ++row;
    grid.Locate(row, 7 * row);
    grid.SetCursorShape(c.Shape);
    terminal.Write(Render(renderer, grid));
    EXPECT_EQ(terminal.cursor_visible(), c.Visible);
    if (c.Visible) {
      EXPECT_EQ(terminal.cursor_shape(), c.VtermShape);
      EXPECT_EQ(terminal.Cursor(), std::make_pair(row, 7 * row));
    }
  }
}

// The overwrite cursor (larger than half the cell) keeps the look the terminal had; the Insert
// lock's takes one unlike it, and the terminal's own comes back after.
TEST(TerminalRendererTest, OnlyTheInsertLockChangesTheCursorsLook) {
  const struct {
    const char* Name;
    const Dialect& Terminal;
    int Found;
    std::string Insert;
    std::string Back;
  } cases[] = {
      {"did not say", XtermDialect(), kUnknownCursorStyle, "\x1b[3 q", "\x1b[0 q"},
      {"default", XtermDialect(), 0, "\x1b[3 q", "\x1b[0 q"},
      {"blinking bar", XtermDialect(), 5, "\x1b[1 q", "\x1b[5 q"},
      {"steady underline", XtermDialect(), 4, "\x1b[2 q", "\x1b[4 q"},
      {"steady block", XtermDialect(), 2, "\x1b[4 q", "\x1b[2 q"},
      // The Linux console's own cursor is an underline.
      {"linux", LinuxConsoleDialect(), kUnknownCursorStyle, "\x1b[?6c", "\x1b[?0c"},
  };
  const std::regex look("\x1b\\[\\??[0-9]* ?[qc]");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    console::CellGrid grid;
    Renderer renderer(c.Terminal);
    renderer.SetFoundCursorStyle(c.Found);
    grid.SetCursorShape(99);
    EXPECT_FALSE(std::regex_search(Render(renderer, grid), look));
    EXPECT_FALSE(renderer.ChangedCursorStyle());
    grid.SetCursorShape(0);
    Render(renderer, grid);
    grid.SetCursorShape(kLargestInsertCursor);
    EXPECT_NE(Render(renderer, grid).find(c.Insert), std::string::npos);
    EXPECT_TRUE(renderer.ChangedCursorStyle());
    grid.SetCursorShape(99);
    EXPECT_NE(Render(renderer, grid).find(c.Back), std::string::npos);
  }
}

// Outside escape sequences only UTF-8 text reaches the terminal: no C0 control but ESC, no DEL,
// no C1 control, whatever bytes the cells hold and whatever the update.
TEST(TerminalRendererTest, NoControlCharacterIsSentAsText) {
  console::CellGrid grid;
  for (int b = 0; b < 256; ++b) {
    grid.Locate(1 + b / 80, 1 + b % 80);
    grid.Print(std::string(1, static_cast<char>(b)));
  }
  for (const Dialect* dialect : {&XtermDialect(), &LinuxConsoleDialect()}) {
    Renderer renderer(*dialect);
    std::string out = Render(renderer, grid);
    grid.ScrollRectangle(1, 1, 25, 80, -3);
    out += Render(renderer, grid);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto byte = static_cast<uint8_t>(out[i]);
      ASSERT_TRUE(byte >= 0x20 || byte == 0x1B) << "byte " << int{byte} << " at " << i;
      ASSERT_NE(byte, 0x7F) << "at " << i;
      // C1 controls in UTF-8 are C2 80 .. C2 9F.
      if (byte == 0xC2 && i + 1 < out.size()) {
        ASSERT_FALSE(static_cast<uint8_t>(out[i + 1]) <= 0x9F) << "C1 control at " << i;
      }
    }
  }
}

TEST(TerminalRendererTest, OneChangedCellCostsAFewBytesAndNoChangeNothing) {
  console::CellGrid grid;
  grid.SetColour(7, 1);
  grid.ClearScreen();
  grid.Locate(10, 20);
  grid.Print("some text on the screen");
  Renderer renderer(XtermDialect());
  EmulatedTerminal terminal;
  const std::string full = Render(renderer, grid);
  terminal.Write(full);
  // A repaint is shown at once, with what the owner writes before it.
  EXPECT_TRUE(full.starts_with(kSyncBegin) && full.ends_with(kSyncEnd));
  EXPECT_EQ(Render(renderer, grid), "");
  std::string bell(kBell);
  renderer.Render({grid.Cells(), grid.CursorRow(), grid.CursorColumn(), grid.CursorShape()}, bell);
  EXPECT_EQ(bell, kBell);

  struct Case {
    int row, Column;
    int foreground, Background;
    char Character;
  } cases[] = {
      {12, 40, 7, 1, 'x'},      // same colour, cursor elsewhere
      {12, 41, 14, 4, '\xC9'},  // a new colour and a three-byte glyph
      {25, 80, 15, 1, 'y'},     // the last cell
      {10, 20, 7, 1, 'S'},      // on the cursor's own row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.Column));
    grid.SetColour(c.foreground, c.Background);
    grid.Locate(c.row, c.Column);
    grid.Print(std::string(1, c.Character));
    grid.Locate(10, 44);
    const std::string out = Render(renderer, grid);
    // One row changed: nothing to see half drawn, so no brackets around it.
    EXPECT_LT(out.size(), 40u) << out.substr(1);
    EXPECT_FALSE(out.starts_with(kSyncBegin)) << out.substr(1);
    terminal.Write(out);
    ExpectShows(terminal, grid);
    EXPECT_EQ(terminal.Cursor(), std::make_pair(10, 44));
  }

  // Two rows changed in one frame: shown at once.
  grid.Locate(3, 1);
  grid.Print("a");
  grid.Locate(22, 1);
  grid.Print("b");
  const std::string two_rows = Render(renderer, grid);
  EXPECT_TRUE(two_rows.starts_with(kSyncBegin) && two_rows.ends_with(kSyncEnd)) << two_rows.substr(1);
  terminal.Write(two_rows);
  ExpectShows(terminal, grid);
}

TEST(TerminalRendererTest, NoticeOnASmallTerminalThenAFullRepaint) {
  console::CellGrid grid;
  grid.SetColour(15, 2);
  grid.ClearScreen();
  grid.Print("screen");
  Renderer renderer(XtermDialect());
  EmulatedTerminal terminal;
  terminal.Write(Render(renderer, grid));

  // The text is code page 850, shown as the terminal's characters.
  const std::string text = util::FromUtf8("Terminal 60x20: se necesita un mínimo de 80x24");
  std::string notice;
  renderer.RenderNotice(20, 60, text, notice);
  terminal.Write(notice);
  std::string row_text;
  for (int column = 1; column <= kScreenColumns; ++column) row_text += terminal.TextAt(10, column);
  EXPECT_EQ(row_text, std::string((60 - text.size()) / 2, ' ') + util::ToUtf8(text) +
                          std::string(80 - (60 - text.size()) / 2 - text.size(), ' '));
  EXPECT_FALSE(terminal.cursor_visible());

  // Too narrow even for the notice: it is cut, never wrapped.
  std::string narrow;
  renderer.RenderNotice(5, 10, "Terminal 10x5", narrow);
  EXPECT_NE(narrow.find("Terminal 1"), std::string::npos);
  EXPECT_EQ(narrow.find("Terminal 10"), std::string::npos);

  terminal.Write(Render(renderer, grid));
  ExpectShows(terminal, grid);
  EXPECT_TRUE(terminal.cursor_visible());
}

TEST(TerminalRendererTest, ViewTopFollowsTheCursorAndTheInnermostWindow) {
  const struct Case {
    const char* What;
    ViewFocus Focus;
    int Top;
  } cases[] = {
      {"nothing to follow", {25, false, 0, 0}, 0},
      {"cursor on the first row", {1, true, 0, 0}, 0},
      {"cursor in the middle", {12, true, 0, 0}, 0},
      {"cursor on the last row", {25, true, 0, 0}, 1},
      // Already in view: the title on row 1 stays.
      {"cursor on the last row in view", {24, true, 0, 0}, 0},
      {"window down to the last row in view", {1, false, 20, 24}, 0},
      {"message box at the bottom", {1, false, 21, 25}, 1},
      {"window at the top, cursor hidden at the bottom", {25, false, 1, 10}, 0},
      {"window as high as the console: the cursor decides", {25, true, 1, 25}, 1},
      {"window as high as the console, cursor up", {10, true, 1, 25}, 0},
      {"window as high as the console, hidden cursor drawn last at the bottom",
       {25, false, 1, 25},
       1},
      {"window as high as the view, at the bottom", {1, false, 2, 25}, 1},
      {"cursor on the first row of a window reaching the bottom", {1, true, 1, 24}, 0},
      {"cursor on row 1 above a window at the bottom", {1, true, 20, 25}, 0},
      {"cursor on row 25 below a window at the top", {25, true, 1, 5}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(ChooseViewTop(c.Focus, kLeastTerminalRows), c.Top);
    EXPECT_EQ(ChooseViewTop(c.Focus, kScreenRows), 0);
  }
}

// On 24 rows the terminal always shows the grid from the view's top on; a move of the view
// scrolls the terminal and writes what came into sight, not the whole screen again.
TEST(TerminalRendererTest, AViewOfTwentyFourRowsMovesByScrolling) {
  for (const Dialect* dialect : {&XtermDialect(), &LinuxConsoleDialect()}) {
    SCOPED_TRACE(dialect == &XtermDialect() ? "xterm" : "linux");
    console::CellGrid grid;
    for (int row = 1; row <= kScreenRows; ++row) {
      grid.Locate(row, 1);
      grid.SetColour(row % 16, (row / 3) % 8);
      grid.Print("row " + std::to_string(row) + std::string(60, static_cast<char>('a' + row)));
    }
    grid.Locate(25, 7);
    grid.SetCursorShape(12);
    EmulatedTerminal terminal(kLeastTerminalRows);
    Renderer renderer(*dialect);
    renderer.SetView(kLeastTerminalRows, 0);
    terminal.Write(Render(renderer, grid));
    ExpectShows(terminal, grid, *dialect, kLeastTerminalRows, 0);
    EXPECT_FALSE(terminal.cursor_visible()) << "the cursor's row is out of sight";

    for (const int top : {1, 0, 1}) {
      SCOPED_TRACE(top);
      renderer.SetView(kLeastTerminalRows, top);
      const std::string out = Render(renderer, grid);
      // One row of about 70 cells, a scroll and the cursor; a repaint would be 24 rows.
      EXPECT_LT(out.size(), 250u);
      terminal.Write(out);
      ExpectShows(terminal, grid, *dialect, kLeastTerminalRows, top);
      EXPECT_EQ(terminal.cursor_visible(), top == 1);
      if (top == 1) {
        EXPECT_EQ(terminal.Cursor(), std::make_pair(24, 7));
      }
    }
    // Changes after a move land on the right rows.
    grid.Locate(25, 70);
    grid.Print("end");
    grid.Locate(2, 70);
    grid.Print("two");
    terminal.Write(Render(renderer, grid));
    ExpectShows(terminal, grid, *dialect, kLeastTerminalRows, 1);
  }
}

// Random drawing while the view jumps between its two places.
TEST(TerminalRendererTest, DiffUpdatesThroughAMovingViewKeepTheTerminalEqualToTheGrid) {
  std::mt19937 random(20240612);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  console::CellGrid grid;
  EmulatedTerminal terminal(kLeastTerminalRows);
  Renderer renderer(XtermDialect());
  for (int step = 0; step < 200; ++step) {
    for (int e = pick(0, 4); e > 0; --e) {
      grid.Locate(pick(1, kScreenRows), pick(1, kScreenColumns));
      grid.SetColour(pick(0, 15), pick(0, 15));
      const auto length = static_cast<std::size_t>(pick(1, 30));
      grid.Print(std::string(length, static_cast<char>(pick(33, 126))));
    }
    const int top = pick(0, 1);
    renderer.SetView(kLeastTerminalRows, top);
    terminal.Write(Render(renderer, grid));
    ExpectShows(terminal, grid, XtermDialect(), kLeastTerminalRows, top);
    if (HasFailure()) return;
  }
}

// Where the terminal has no alternate screen, or does not use it, the reset leaves a blank
// screen for the shell rather than the program's last screen.
TEST(TerminalRendererTest, TheResetLeavesNothingOnATerminalWithoutAlternateScreen) {
  for (const Dialect* dialect : {&XtermDialect(), &LinuxConsoleDialect()}) {
    console::CellGrid grid;
    grid.SetColour(15, 1);
    grid.ClearScreen();
    grid.Print("criteria of the listing");
    grid.SetCursorShape(12);
    grid.Locate(20, 30);
    EmulatedTerminal terminal(kScreenRows, /*alternate_screen=*/false);
    terminal.Write("shell prompt $ ");
    terminal.Write(std::string(dialect->Setup));
    Renderer renderer(*dialect);
    terminal.Write(Render(renderer, grid));
    terminal.Write(std::string(dialect->Reset));
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        ASSERT_EQ(terminal.TextAt(row, column), " ") << row << "," << column;
      }
    }
    // Home, or where the shell left it where leaving the alternate screen restores the cursor.
    EXPECT_EQ(terminal.Cursor().first, 1);
  }
}

}  // namespace
}  // namespace texlista::terminal
