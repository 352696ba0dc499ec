/*
 * Tests that display commands choose the right slot, keep the colour stack at the right depth and
 * set the console to the chosen slot's pair, and that a ColourScope restores the slot on every way
 * out of its block.
 */
#include "console/colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/memory_console.h"

namespace texlista::console {
namespace {

// Every slot a colour of its own, so the console attribute tells which slot was chosen.
constexpr ColourTable kTable = {{{1, 8}, {2, 9}, {3, 10}, {4, 11}, {5, 12}}};

uint8_t AttributeOf(int slot) {
  return MakeAttribute(kTable[slot].Foreground, kTable[slot].Background);
}

TEST(ColourSelectorTest, CommandsPickSlotsAndSaveAndRestoreThem) {
  struct Case {
    std::vector<std::string> Commands;
    int16_t Slot;
    std::size_t Stack;
  };
  // Each case runs its commands on a fresh selector; for example "+rh", "+u", "-" pushes 0 and
  // selects 2, pushes 2 and selects 4, then pops back to 2, leaving one entry; "u-+" pushes 4 and
  // pops it at once, so the slot stays 4 above the earlier 0.
  const Case cases[] = {
      {{"n"}, 1, 0},
      {{"h"}, 0, 0},
      {{"r"}, 2, 0},
      {{"RH"}, 2, 0},
      {{"rn"}, 3, 0},
      {{"Nr"}, 3, 0},
      {{"u"}, 4, 0},
      {{"ur"}, 4, 0},
      {{"ru"}, 4, 0},
      {{"ead 7"}, 0, 0},
      {{"+n"}, 1, 1},
      {{"+rh", "+u", "-"}, 2, 1},
      {{"rn", "+u", "-"}, 3, 0},
      {{"u", "+h", "+n", "-", "-"}, 4, 0},
      {{"-"}, 0, 0},  // an empty stack gives slot 0
      {{"u", "-"}, 0, 0},
      {{"n", "+ur"}, 4, 1},
      {{"n", "+", "u", "-un"}, 1, 0},  // a pop ignores the letters
      {{"rn", "+-"}, 3, 0},            // both signs: pushed and popped again
      {{"+u", "u-+"}, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Commands));
    MemoryConsole console;
    ColourSelector colours(console, kTable);
    for (const std::string& command : c.Commands) colours.SelectColour(command);
    EXPECT_EQ(colours.CurrentSlot(), c.Slot);
    EXPECT_EQ(colours.StackDepth(), c.Stack);
    EXPECT_EQ(console.CurrentAttribute(), AttributeOf(c.Slot));
  }
}

TEST(ColourSelectorTest, EmptyCommandsChangeNothing) {
  MemoryConsole console;
  ColourSelector colours(console, kTable);
  colours.SelectColour("+rn");
  console.SetColour(6, 0);
  // Blank commands return before SetColour, so the colour set by hand on the console survives
  // them.
  for (std::string_view command : {"", " ", "    "}) colours.SelectColour(command);
  EXPECT_EQ(colours.CurrentSlot(), 3);
  EXPECT_EQ(colours.StackDepth(), 1u);
  EXPECT_EQ(console.CurrentAttribute(), MakeAttribute(6, 0));
}

TEST(ColourSelectorTest, AColourOfSixteenOrMoreKeepsThatComponent) {
  MemoryConsole console;
  ColourTable table = kTable;
  table[2] = {16, 3};
  ColourSelector colours(console, table);
  console.SetColour(14, 0);
  // Foreground 16 keeps the 14 set before, while the background 3 is taken from the slot.
  colours.SelectColour("r");
  EXPECT_EQ(console.CurrentAttribute(), MakeAttribute(14, 3));
}

// The scope restores the slot however its block is left, nested scopes in their order.
TEST(ColourSelectorTest, AScopeSelectsAndPutsBackOnEveryWayOut) {
  MemoryConsole console;
  ColourSelector colours(console, kTable);
  colours.SelectColour("n");
  const auto early_return = [&](bool leave) {
    const ColourScope input(colours, "u");
    EXPECT_EQ(colours.CurrentSlot(), kSlotInput);
    if (leave) return;
    const ColourScope reverse(colours, "rh");
    EXPECT_EQ(colours.CurrentSlot(), kSlotReverse);
    EXPECT_EQ(colours.StackDepth(), 2u);
  };
  // With leave true only the input scope ends; otherwise the reverse scope pops back to 4 first,
  // then the input scope pops back to 1.
  for (bool leave : {true, false}) {
    early_return(leave);
    EXPECT_EQ(colours.CurrentSlot(), kSlotNormal);
    EXPECT_EQ(colours.StackDepth(), 0u);
    EXPECT_EQ(console.CurrentAttribute(), AttributeOf(kSlotNormal));
  }
}

}  // namespace
}  // namespace texlista::console
