#include "calculator/calculator.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "util/numeric_mask.h"

namespace texlista::calculator {
namespace {

// Each character is one key; "\r" is Enter and "\b" Backspace.
unsigned Type(Calculator& calculator, std::string_view keys) {
  unsigned effects = kEffectNone;
  for (char key : keys) effects |= calculator.Press(static_cast<unsigned char>(key));
  return effects;
}

std::string Shown(double value, bool point, int decimals) {
  std::string text;
  for (char c : util::FormatNumber(NumberMask(point, decimals), value, {'.', ','})) {
    if (c != ' ') text += c;
  }
  return text;
}

// The entry line as the operator reads it, without the blanks between the sign and the digits.
std::string Shown(const Calculator& calculator) {
  const CalculatorState& state = calculator.State();
  return Shown(state.Entry, state.Point, state.Decimals);
}

TEST(CalculatorTest, KeysGiveTheEntryShown) {
  struct Case {
    std::string_view Keys;
    std::string_view Shown;
  };
  const Case cases[] = {
      {"100+50=", "150"},
      {"100+50\r", "150"},
      {"200+10%", "20"},  // a percentage of the running result
      {"200+10%=", "220"},
      {"200-10%", "20"},  // after a subtraction as after an addition
      {"200-10%=", "180"},
      {"200/10%=", "2,000"},  // a hundredth again: 200 / 0.1
      {"50*3%", "0.03"},  // with no + or - pending, just a hundredth
      {"50*3%=", "1.5"},
      {"2.125r", "2.12"},  // halves go to the even neighbour
      {"2.375R", "2.38"},
      {"2.3451R", "2.35"},
      {"2.347TR", "-2.34"},  // a negative entry loses its fraction
      {"1.005R", "1.00"},    // typed as a half, though 1.005 * 100 is just below it in binary
      {"5T3", "-47"},        // the digit goes onto ten times the negative entry
      {"7-10=", "-3"},
      {"10/4=", "2.5"},
      {"1.5+2.25=", "3.75"},
      {".1+.2=", "0.3"},  // the running result is normalised to what was meant
      {"2/3=", "0.666666666666667"},
      {"1.50+1=", "2.5"},  // trailing zero decimals are dropped from results
      {"123\b", "12"},
      {"1.25\b", "1.2"},
      {"0.290\b", "0.29"},
      {"1.\b", "1"},
      {"1.\b\b", "0"},
      {"12+3\b", "0"},
      {"1.2.5", "1.25"},  // a second point changes nothing
      {"1+2=3", "3"},     // typing after a result starts a new number
      {"123+45C", "123"},  // C while typing brings back the running result
      {"1.5+2C", "1.5"},   // with its decimals
      {"123+45CC", "0"},
      {"12xq?", "12"},  // keys without a meaning are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Calculator calculator;
    Type(calculator, c.Keys);
    EXPECT_EQ(Shown(calculator), c.Shown);
    EXPECT_FALSE(calculator.Error());
  }
}

TEST(CalculatorTest, OperationsPrintOnTheTape) {
  Calculator calculator;
  EXPECT_EQ(Type(calculator, "100+50") & kEffectTape, kEffectTape);
  Type(calculator, "=");
  const CalculatorState& state = calculator.State();
  EXPECT_EQ(state.TopLine, 20);
  EXPECT_EQ(state.Line(20), (TapeLine{100, false, 0, '+'}));
  EXPECT_EQ(state.Line(21), (TapeLine{50, false, 0, '='}));
  EXPECT_EQ(state.Line(22), (TapeLine{150, false, 0, ' '}));
  EXPECT_EQ(state.PendingOperator, "");
  EXPECT_FALSE(state.Cleared);

  Type(calculator, "2.3451R");
  EXPECT_EQ(state.Line(22), (TapeLine{2.35, true, 2, 'R'}));
  EXPECT_EQ(state.Accumulator, 2.35);

  // The tape keeps 22 lines, 21 of them visible.
  for (int i = 0; i < 30; ++i) Type(calculator, "1+");
  EXPECT_EQ(state.TopLine, kFirstTapeLine);
  EXPECT_EQ(state.Line(22).Operator, '+');
}

TEST(CalculatorTest, EqualsRightAfterAnOperatorDoesNothing) {
  Calculator calculator;
  Type(calculator, "12+");
  const CalculatorState before = calculator.State();
  EXPECT_EQ(Type(calculator, "=\r"), kEffectNone);
  EXPECT_EQ(calculator.State(), before);
}

TEST(CalculatorTest, ThreeClearsEmptyEntryThenResultThenTape) {
  Calculator calculator;
  Type(calculator, "100+123");
  EXPECT_EQ(Type(calculator, "C"), kEffectNone);
  EXPECT_EQ(calculator.State().Entry, 100);
  EXPECT_EQ(calculator.State().Accumulator, 100);

  EXPECT_EQ(Type(calculator, "C"), kEffectNone);
  EXPECT_EQ(calculator.State().Accumulator, 0);
  EXPECT_TRUE(calculator.State().Cleared);
  EXPECT_EQ(calculator.State().PendingOperator, "+");  // only the numbers go
  EXPECT_EQ(calculator.State().TopLine, 22);

  EXPECT_EQ(Type(calculator, "C"), kEffectReopen | kEffectTape);
  EXPECT_EQ(calculator.State().TopLine, kEmptyTape);
}

TEST(CalculatorTest, WindowWrapsAtTheScreenEdges) {
  struct Case {
    int Left;
    input::KeyCode Key;
    int Expected;
  };
  const Case cases[] = {
      {1, input::kLeft, 55},  {55, input::kRight, 1},      {3, input::kCtrlLeft, 2},
      {3, input::kRight, 4},  {54, input::kCtrlRight, 55},
  };
  for (const Case& c : cases) {
    CalculatorState state;
    state.LeftColumn = c.Left;
    Calculator calculator(state);
    EXPECT_EQ(calculator.Press(c.Key), kEffectReopen);
    EXPECT_EQ(calculator.State().LeftColumn, c.Expected) << c.Left;
  }
}

TEST(CalculatorTest, FinishTextIsTheValueInHundredths) {
  struct Case {
    std::string_view Keys;
    std::string_view Text;
  };
  const Case cases[] = {
      {"100+50=", "15000"},
      {"3T", "300"},  // no sign
      {"2.3", "230"},
      {"1.234", "123.4"},
      {"1.230", "123.0"},
      {"", "0"},
      {".001", "0.1"},
      {".0001", "0.01"},
      {"100+50", "5000"},  // while typing: the entry
      {"100+", "10000"},   // else the running result
      {"2.125", "212.5"},
  };
  for (const Case& c : cases) {
    Calculator calculator;
    Type(calculator, c.Keys);
    EXPECT_EQ(calculator.FinishText(), c.Text) << c.Keys;
  }
}

TEST(CalculatorTest, EndingKeys) {
  Calculator calculator;
  EXPECT_EQ(calculator.Press('f'), kEffectFinish);
  EXPECT_EQ(calculator.Press(input::kAltF), kEffectFinish);
  EXPECT_EQ(calculator.Press(input::kEsc), kEffectCancel);
  // A click (column 10, row 5) and an unused extended key mean nothing.
  EXPECT_EQ(calculator.Press(0x0A45), kEffectNone);
  EXPECT_EQ(calculator.Press(input::kF1), kEffectNone);
}

TEST(CalculatorTest, DivisionByZeroRaisesTheErrorMarkAndChangesNothing) {
  Calculator calculator;
  Type(calculator, "10/0");
  const CalculatorState before = calculator.State();
  EXPECT_EQ(Type(calculator, "="), kEffectBeep);
  EXPECT_TRUE(calculator.Error());
  EXPECT_EQ(calculator.State().Tape, before.Tape);
  EXPECT_EQ(calculator.State().Accumulator, 10);
  EXPECT_EQ(calculator.State().Entry, 10);
  EXPECT_FALSE(calculator.State().Typing);

  // The next key only takes the mark away; the division then goes on with a better divisor.
  EXPECT_EQ(Type(calculator, "7"), kEffectNone);
  EXPECT_FALSE(calculator.Error());
  EXPECT_EQ(calculator.State().Entry, 10);
  Type(calculator, "4=");
  EXPECT_EQ(Shown(calculator), "2.5");

  Type(calculator, "C0/0=");
  EXPECT_TRUE(calculator.Error());
  EXPECT_EQ(calculator.Press(input::kEsc), kEffectCancel);  // leaving needs no second key
}

TEST(CalculatorTest, OverflowRaisesTheErrorMarkInsteadOfKeepingInfinity) {
  const std::string big = "1" + std::string(300, '0');
  const std::string cases[] = {
      std::string(309, '9'),  // the digit that takes it past the largest double
      big + "*" + big + "=",
      big + "+" + "1" + std::string(20, '0') + "%",
  };
  for (const std::string& keys : cases) {
    Calculator calculator;
    Type(calculator, keys);
    EXPECT_TRUE(calculator.Error()) << keys.size();
    EXPECT_EQ(calculator.State().Entry, calculator.State().Accumulator);
  }

  CalculatorState huge;
  huge.Entry = 1e308;
  huge.Accumulator = 1e308;
  Calculator rounding(huge);
  EXPECT_EQ(rounding.Press('R'), kEffectBeep);
  // Too big to scale to hundredths, yet still given in them.
  const std::string text = rounding.FinishText();
  EXPECT_EQ(text.substr(0, 3), "100");
  EXPECT_EQ(text.size(), 311u);
}

TEST(CalculatorTest, ResultsOfEveryMagnitudeAreNormalisedAndFinishable) {
  for (double value : {1e300, -1e300, 1.7976931348623157e308, 5e-324, -0.5, 123456789012.345}) {
    CalculatorState state;
    state.Entry = value;
    state.Typing = true;
    Calculator calculator(state);
    Type(calculator, "=");
    EXPECT_FALSE(calculator.Error()) << value;
    EXPECT_LE(calculator.State().Decimals, kMaxDecimals);
    EXPECT_FALSE(calculator.FinishText().empty());
  }
}

TEST(NumberMaskTest, AlwaysTwentyTwoCharacters) {
  EXPECT_EQ(NumberMask(false, 0), "-Z,ZZZ,ZZZ,ZZZ,ZZZ,ZZ9");
  EXPECT_EQ(NumberMask(true, 2), "-ZZ,ZZZ,ZZZ,ZZZ,ZZ9.99");
  EXPECT_EQ(NumberMask(true, 0), "-,ZZZ,ZZZ,ZZZ,ZZZ,ZZ9.");
  EXPECT_EQ(NumberMask(true, kMaxDecimals).size(), 22u);
}

}  // namespace
}  // namespace texlista::calculator
