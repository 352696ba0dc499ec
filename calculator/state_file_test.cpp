/*
 * Checks the text FormatCalculatorState writes. Checks that ParseCalculatorState keeps the default
 * of each field it cannot use while still reading the fields after it. Checks that a state saved
 * to a temporary terminal directory loads back unchanged.
 */
#include "calculator/state_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "testing/temp_dir.h"

namespace texlista::calculator {
namespace {

// A default tape line: value 0, point flag off, no decimals and a blank operator.
std::string EmptyTapeLines() {
  std::string lines;
  for (int i = 0; i < kTapeLines; ++i) lines += "0,0,0,\" \"\r\n";
  return lines;
}

TEST(CalculatorStateFileTest, WritesLinesOfFieldsInTheirShortestForm) {
  CalculatorState state;
  state.LeftColumn = 55;
  state.TopLine = 21;
  state.Entry = 12.5;
  state.Accumulator = -1;
  state.Typing = true;
  state.Point = true;
  state.Decimals = 1;
  state.CurrentKey = std::string(1, '+');
  state.PendingOperator = state.CurrentKey;
  state.Tape[20] = {1e22, false, 0, '+'};
  state.Tape[21] = {0.1, true, 1, 'R'};
  const std::string text = FormatCalculatorState(state);
  // The first twenty tape lines are defaults, and 55 is the largest left column the parse accepts.
  EXPECT_TRUE(text.starts_with("55,21,12.5,-1\r\n-1,-1,-1,1\r\n\"+\",\"+\"\r\n0,0,0,\" \"\r\n"));
  // 1e22 comes out as 23 plain digits and 0.1 as written, the shortest forms that read back
  // exactly.
  EXPECT_TRUE(text.ends_with("10000000000000000000000,0,0,\"+\"\r\n0.1,-1,1,\"R\"\r\n"));
  EXPECT_EQ(ParseCalculatorState(text), state);

  EXPECT_EQ(FormatCalculatorState({}), "1,23,0,0\r\n-1,0,0,0\r\n\"\",\"\"\r\n" + EmptyTapeLines());
}

TEST(CalculatorStateFileTest, WhatCannotBeReadKeepsItsDefault) {
  using Change = std::function<void(CalculatorState&)>;
  struct Case {
    std::string_view Name;
    std::string Text;
    Change Expected;
  };
  // In text for numbers, the rejected x and abc are still consumed, so 10 and 5 land in the top
  // line and the accumulator. In the tape case, x, -3 and a control character each keep their
  // defaults while the line's other fields are read.
  const Case cases[] = {
      {"empty", "", [](CalculatorState&) {}},
      {"cut short", "30,10", [](CalculatorState& s) { s.LeftColumn = 30, s.TopLine = 10; }},
      {"cut in a quoted text", "1,23,0,0\r\n0,0,0,0\r\n\"+",
       [](CalculatorState& s) { s.Cleared = false, s.CurrentKey = std::string(1, '+'); }},
      {"text for numbers", "x,10,abc,5",
       [](CalculatorState& s) { s.TopLine = 10, s.Accumulator = 5; }},
      {"left column off the screen", "0,2", [](CalculatorState& s) { s.TopLine = 2; }},
      {"left column past 55", "56,24", [](CalculatorState&) {}},
      {"fractional column", "3.5,1", [](CalculatorState&) {}},
      {"not finite", "1,23,inf,nan", [](CalculatorState&) {}},
      {"huge", "1,23,1e999,-1e400", [](CalculatorState&) {}},
      {"flags other than -1 and 0", "1,23,0,0\r\n1,2,-1,99",
       [](CalculatorState& s) { s.Point = true; }},
      {"unknown operator", "1,23,0,0\r\n-1,0,0,0\r\n\"Q\",\"%\"",
       [](CalculatorState& s) { s.CurrentKey = std::string(1, 'Q'); }},
      {"tape line with bad fields",
       "1,23,0,0\r\n-1,0,0,0\r\n\"\",\"\"\r\n7,x,-3,\"\x01\"\r\n8,-1,2,",
       [](CalculatorState& s) { s.Tape[0].Value = 7, s.Tape[1] = {8, true, 2, ' '}; }},
      {"binary", std::string("\0\xFF\"\r\n,,,\n\n\r", 10), [](CalculatorState&) {}},
      {"blanks around numbers", " 4 , 5 ",
       [](CalculatorState& s) { s.LeftColumn = 4, s.TopLine = 5; }},
  };
  // Each case starts from the defaults and applies only the changes its text should make.
  for (const Case& c : cases) {
    CalculatorState expected;
    c.Expected(expected);
    EXPECT_EQ(ParseCalculatorState(c.Text), expected) << c.Name;
  }
}

TEST(CalculatorStateFileTest, SavedStateLoadsAgain) {
  testing::TempDir dir;
  // A missing file gives the defaults and is there afterwards, empty.
  EXPECT_EQ(LoadCalculatorState(dir.Prefix()), CalculatorState{});
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "KIVCALC.TMP"));
  EXPECT_EQ(dir.Read("KIVCALC.TMP"), "");
  // The empty file now present also parses to the defaults.
  EXPECT_EQ(LoadCalculatorState(dir.Prefix()), CalculatorState{});

  CalculatorState state;
  state.LeftColumn = 20;
  state.Tape[21] = {150, false, 0, ' '};
  ASSERT_TRUE(SaveCalculatorState(dir.Prefix(), state).ok());
  EXPECT_EQ(LoadCalculatorState(dir.Prefix()), state);
}

}  // namespace
}  // namespace texlista::calculator
