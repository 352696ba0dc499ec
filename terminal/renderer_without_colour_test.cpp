// The renderer on a terminal told not to use colour (NO_COLOR): no colour sequence at all, and
// the colour slots still told apart by plain, bold and reverse text.
#include <gtest/gtest.h>
#include <vterm.h>

#include <regex>
#include <string>

#include "console/cell_grid.h"
#include "terminal/dialect.h"
#include "terminal/renderer.h"

namespace texlista::terminal {
namespace {

constexpr uint8_t kNormal = 0x07;     // grey on black
constexpr uint8_t kHighlight = 0x0F;  // bright white on black
constexpr uint8_t kReverse = 0x70;    // black on grey: editing, the pick list's bar, boxes

TEST(PlainStyleTest, SlotsShowAsPlainBoldOrReverse) {
  struct Case {
    uint8_t Attribute;
    PlainStyle Style;
  };
  const Case cases[] = {
      {kNormal, {}},
      {kHighlight, {.Bold = true}},
      {kReverse, {.Reverse = true}},
      {0xF0, {.Bold = true, .Reverse = true}},  // black on bright white
      {0x1F, {.Bold = true}},                   // bright white on blue: blue is the darker
      {0x17, {}},                               // grey on blue
      {0x30, {.Reverse = true}},                // black on cyan
      {0x1E, {.Bold = true}},                   // yellow on blue
      {0x4F, {.Bold = true}},                   // bright white on red
      {0x08, {}},                               // dark grey on black is no highlight
      {0x00, {}},
  };
  for (const Case& c : cases) {
    const PlainStyle style = PlainStyleOf(c.Attribute);
    EXPECT_EQ(style.Bold, c.Style.Bold) << std::hex << int{c.Attribute};
    EXPECT_EQ(style.Reverse, c.Style.Reverse) << std::hex << int{c.Attribute};
  }
}

TEST(PlainStyleTest, ColourIsDroppedOnlyForANonEmptyNoColour) {
  EXPECT_TRUE(DialectFor("xterm-256color").Colour);
  EXPECT_FALSE(DialectFor("xterm-256color", false).Colour);
  EXPECT_FALSE(DialectFor("linux", false).Colour);
  EXPECT_TRUE(DialectFor("linux", false).BrightByAttribute);
  EXPECT_TRUE(ColourWantedByEnvironment(platform::FixedEnvironment{}));
  for (const char* value : {"", "1", "0"}) {
    EXPECT_EQ(ColourWantedByEnvironment(platform::FixedEnvironment{{"NO_COLOR", value}}),
              *value == '\0')
        << value;
  }
}

// A pick list on a cleared screen: a frame and a heading, rows of values and the bar on one row.
void DrawPickList(console::CellGrid& grid, int bar_row) {
  grid.SetColour(kNormal & 15, kNormal >> 4);
  grid.ClearScreen();
  grid.Locate(3, 10);
  grid.Print("\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  grid.SetColour(kReverse & 15, kReverse >> 4);
  grid.Locate(3, 12);
  grid.Print("Finques");
  for (int row = 4; row <= 8; ++row) {
    const uint8_t attribute = row == bar_row ? kReverse : kHighlight;
    grid.SetColour(attribute & 15, attribute >> 4);
    grid.Locate(row, 11);
    grid.Print("00" + std::to_string(row) + " Casa");
  }
}

// Every SGR sequence of `bytes` sets only reset (0), bold (1) or reverse (7).
void ExpectNoColourSequence(const std::string& bytes) {
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), sgr); it != std::sregex_iterator();
       ++it) {
    const std::string parameters = (*it)[1];
    EXPECT_TRUE(std::regex_match(parameters, std::regex("([017](;[017])*)?")))
        << "SGR " << parameters;
  }
}

TEST(RendererWithoutColourTest, WritesNoColourAndKeepsEverySlotVisible) {
  for (const Dialect* dialect : {&DialectFor("xterm", false), &DialectFor("linux", false)}) {
    SCOPED_TRACE(dialect->BrightByAttribute ? "linux" : "xterm");
    VTerm* vt = vterm_new(kScreenRows, kScreenColumns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    Renderer renderer(*dialect);
    console::CellGrid grid;
    // The bar is drawn on one row, then moved to the next, as the pick list does: the update
    // must take reverse off the first and bold off nothing else.
    for (const int bar_row : {5, 6}) {
      DrawPickList(grid, bar_row);
      std::string out;
      renderer.Render({grid.Cells(), grid.CursorRow(), grid.CursorColumn(), 0}, out);
      ExpectNoColourSequence(out);
      vterm_input_write(vt, out.data(), out.size());
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          const Cell cell = grid.ReadCell(row, column);
          VTermScreenCell shown;
          vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &shown);
          const PlainStyle wanted = PlainStyleOf(cell.Attribute);
          ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&shown.fg) && VTERM_COLOR_IS_DEFAULT_BG(&shown.bg))
              << row << "," << column;
          ASSERT_EQ(shown.attrs.bold != 0, wanted.Bold) << row << "," << column;
          ASSERT_EQ(shown.attrs.reverse != 0, wanted.Reverse) << row << "," << column;
          ASSERT_FALSE(shown.attrs.blink) << row << "," << column;
        }
      }
      VTermScreenCell bar;
      vterm_screen_get_cell(screen, VTermPos{bar_row - 1, 10}, &bar);
      EXPECT_TRUE(bar.attrs.reverse);
      EXPECT_EQ(bar.chars[0], U'0');
    }
    vterm_free(vt);
  }
}

}  // namespace
}  // namespace texlista::terminal
