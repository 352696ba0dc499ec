#include "terminal/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>

#include "console/cell_grid.h"
#include "terminal/glyphs.h"
#include "util/cp850.h"

namespace texlista::terminal {
namespace {

// A terminal emulator that takes the renderer's bytes, as the real terminal would.
class EmulatedTerminal {
 public:
  EmulatedTerminal() : vt_(vterm_new(kScreenRows, kScreenColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &EmulatedTerminal::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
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

// Every cell of the emulated terminal shows what the grid holds, in the grid's colours.
void ExpectShows(const EmulatedTerminal& terminal, const console::CellGrid& grid,
                 const Dialect& dialect = XtermDialect()) {
  int mismatches = 0;
  for (int row = 1; row <= kScreenRows && mismatches < 5; ++row) {
    for (int column = 1; column <= kScreenColumns && mismatches < 5; ++column) {
      const Cell cell = grid.ReadCell(row, column);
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
    int shape;
    bool visible;
    int vterm_shape;  // 0: whatever it was before
  } cases[] = {
      {12, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {0, false, 0},
      {kLargestUnderlineCursor, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {kLargestUnderlineCursor + 1, true, VTERM_PROP_CURSORSHAPE_BLOCK},
      {99, true, VTERM_PROP_CURSORSHAPE_BLOCK},
      {0, false, 0},
      {10, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
  };
  console::CellGrid grid;
  EmulatedTerminal terminal;
  Renderer renderer(XtermDialect());
  int row = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    ++row;
    grid.Locate(row, 7 * row);
    grid.SetCursorShape(c.shape);
    terminal.Write(Render(renderer, grid));
    EXPECT_EQ(terminal.cursor_visible(), c.visible);
    if (c.visible) {
      EXPECT_EQ(terminal.cursor_shape(), c.vterm_shape);
      EXPECT_EQ(terminal.Cursor(), std::make_pair(row, 7 * row));
    }
  }
  // The Linux console has its own cursor sizes.
  Renderer linux_renderer(LinuxConsoleDialect());
  grid.SetCursorShape(12);
  EXPECT_NE(Render(linux_renderer, grid).find("\x1b[?2c"), std::string::npos);
  grid.SetCursorShape(99);
  EXPECT_NE(Render(linux_renderer, grid).find("\x1b[?6c"), std::string::npos);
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
  // A large update is shown at once, a small one gains nothing from it.
  EXPECT_TRUE(full.starts_with(kSyncBegin) && full.ends_with(kSyncEnd));
  EXPECT_EQ(Render(renderer, grid), "");

  struct Case {
    int row, column;
    int foreground, background;
    char character;
  } cases[] = {
      {12, 40, 7, 1, 'x'},      // same colour, cursor elsewhere
      {12, 41, 14, 4, '\xC9'},  // a new colour and a three-byte glyph
      {25, 80, 15, 1, 'y'},     // the last cell
      {10, 20, 7, 1, 'S'},      // on the cursor's own row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    grid.SetColour(c.foreground, c.background);
    grid.Locate(c.row, c.column);
    grid.Print(std::string(1, c.character));
    grid.Locate(10, 44);
    const std::string out = Render(renderer, grid);
    EXPECT_LT(out.size(), 40u) << out.substr(1);
    EXPECT_FALSE(out.starts_with(kSyncBegin));
    terminal.Write(out);
    ExpectShows(terminal, grid);
    EXPECT_EQ(terminal.Cursor(), std::make_pair(10, 44));
  }
}

TEST(TerminalRendererTest, NoticeOnASmallTerminalThenAFullRepaint) {
  console::CellGrid grid;
  grid.SetColour(15, 2);
  grid.ClearScreen();
  grid.Print("screen");
  Renderer renderer(XtermDialect());
  EmulatedTerminal terminal;
  terminal.Write(Render(renderer, grid));

  std::string notice;
  renderer.RenderNotice(20, 60, notice);
  terminal.Write(notice);
  std::string row_text;
  for (int column = 1; column <= kScreenColumns; ++column) row_text += terminal.TextAt(10, column);
  const std::string expected = "Terminal 60x20 < 80x25";
  EXPECT_EQ(row_text.find(expected), static_cast<std::size_t>((60 - expected.size()) / 2));
  EXPECT_FALSE(terminal.cursor_visible());

  // Too narrow even for the notice: it is cut, never wrapped.
  std::string narrow;
  renderer.RenderNotice(5, 10, narrow);
  EXPECT_NE(narrow.find("Terminal 1"), std::string::npos);
  EXPECT_EQ(narrow.find("Terminal 10"), std::string::npos);

  terminal.Write(Render(renderer, grid));
  ExpectShows(terminal, grid);
  EXPECT_TRUE(terminal.cursor_visible());
}

}  // namespace
}  // namespace texlista::terminal
