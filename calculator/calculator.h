// The adding machine behind the calculator pop-up: its state (entry, running result, flags and a
// paper tape of 22 lines) and what each key does to it. Nothing here draws or reads a file; the
// pop-up (calculator/calculator_popup.h) turns the effects of Press into screen updates, and
// calculator/state_file.h keeps the state between uses.
//
// Invariants, kept by every operation: Entry and Accumulator are finite; LeftColumn is in
// 1..kRightmostLeftColumn; TopLine is in kFirstTapeLine..kEmptyTape; Decimals are in
// 0..kMaxDecimals. An operation whose result would not be finite (a division by zero, an
// overflow) leaves the tape, the running result and the pending operator as they were, shows
// the running result in the entry and raises the error mark. The next key only takes the mark
// away (Esc still leaves); the operator then goes on with the pending operator and another
// number.
//
// Keys (a KeyCode up to 255 is taken as its upper-case character):
//   0-9 .            type the entry            Backspace       drop the last typed digit
//   + - * / % R C    apply that operator       = Enter         apply "=", only while typing
//   T                change the entry's sign   Left Right (also with Ctrl)  move the window
//   F Alt+F          finish with the result    Esc             finish with no result
#ifndef TEXLISTA_CALCULATOR_CALCULATOR_H_
#define TEXLISTA_CALCULATOR_CALCULATOR_H_

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "input/key_codes.h"

namespace texlista::calculator {

inline constexpr int kWindowWidth = 26;
inline constexpr int kRightmostLeftColumn = 55;  // right edge at column 80
inline constexpr int kTapeLines = 22;
inline constexpr int kFirstTapeLine = 2;  // line 1 is kept but never shown: row 1 is the border
inline constexpr int kEmptyTape = 23;     // TopLine of a tape with nothing shown
// Beyond this a double holds no further decimal digit, and the entry line no wider number.
inline constexpr int kMaxDecimals = 15;

struct TapeLine {
  double Value = 0;
  bool Point = false;
  int Decimals = 0;
  char Operator = ' ';

  friend bool operator==(const TapeLine&, const TapeLine&) = default;
};

// Everything kept between uses, in the order the state file holds it.
struct CalculatorState {
  int LeftColumn = 1;
  int TopLine = kEmptyTape;
  double Entry = 0;
  double Accumulator = 0;
  bool Cleared = true;
  bool Typing = false;
  bool Point = false;
  int Decimals = 0;
  std::string CurrentKey;
  std::string PendingOperator;  // "+", "-", "*", "/" or empty
  std::array<TapeLine, kTapeLines> Tape{};  // Tape[0] is line 1

  const TapeLine& Line(int line) const { return Tape[static_cast<std::size_t>(line - 1)]; }
  friend bool operator==(const CalculatorState&, const CalculatorState&) = default;
};

// What the pop-up must do after a key, as bits. The entry line is redrawn after every key.
enum Effect : unsigned {
  kEffectNone = 0,
  kEffectTape = 1u << 0,      // tape lines changed: redraw the tape rows
  kEffectReopen = 1u << 1,    // the window moved or the tape was emptied: pop, push, redraw
  kEffectBeep = 1u << 2,      // the error mark was raised
  kEffectFinish = 1u << 3,    // leave with FinishText()
  kEffectCancel = 1u << 4,    // leave with no result
};

class Calculator {
 public:
  explicit Calculator(CalculatorState state = {}) : state_(std::move(state)) {}

  // Handles one key; returns the Effect bits.
  unsigned Press(input::KeyCode key);

  // The value in hundredths as digits, without sign: 150 gives "15000", 1.234 gives "123.4".
  std::string FinishText() const;

  const CalculatorState& State() const { return state_; }
  // True from a failed operation until the next key.
  bool Error() const { return error_; }

 private:
  unsigned PressCharacter(char key);
  void TypeDigit(int digit);
  void TypePoint();
  void Backspace();
  unsigned ApplyOperator(char key);
  unsigned Clear();
  void Round();
  void Percent();
  void Arithmetic(char key);
  void AddToTape(char op);
  void Normalise();

  CalculatorState state_;
  bool error_ = false;
};

// The mask the entry line and the tape write a number through: a sign position and the last 21
// characters of "Z,ZZZ,ZZZ,ZZZ,ZZZ,ZZ9" + "." (with a point) + `decimals` "9"s; always 22 long.
std::string NumberMask(bool point, int decimals);

}  // namespace texlista::calculator

#endif  // TEXLISTA_CALCULATOR_CALCULATOR_H_
