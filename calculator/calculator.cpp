#include "calculator/calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace texlista::calculator {
namespace {

// Exact powers of ten up to the largest number of decimals in use.
constexpr std::array<double, kMaxDecimals + 1> kPowersOfTen = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

double PowerOfTen(int exponent) {
  return kPowersOfTen[static_cast<std::size_t>(std::clamp(exponent, 0, kMaxDecimals))];
}

// Typed decimals are not exact in binary: 1.005 * 100 is 100.49999999999999. Truncating or
// finding a half on such a product must see the decimal value the operator typed, so products
// within a hair of a millionth are taken as that millionth.
double Snap(double scaled) {
  if (std::fabs(scaled) >= 1e9) return scaled;
  const double snapped = std::round(scaled * 1e6) / 1e6;
  return std::fabs(scaled - snapped) < 1e-7 ? snapped : scaled;
}

// The fraction goes to the nearer integer; an exact half goes towards zero.
double RoundHalfTowardsZero(double value) {
  double whole = std::trunc(value);
  const double fraction = value - whole;
  if (fraction > 0.5) whole += 1;
  if (fraction < -0.5) whole -= 1;
  return whole;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsArithmetic(char key) {
  return std::string_view("+-*/=").find(key) != std::string_view::npos;
}

}  // namespace

std::string NumberMask(bool point, int decimals) {
  std::string mask = "Z,ZZZ,ZZZ,ZZZ,ZZZ,ZZ9";
  if (point) mask += '.';
  mask.append(static_cast<std::size_t>(std::clamp(decimals, 0, kMaxDecimals)), '9');
  std::string signed_mask(1, '-');
  signed_mask.append(mask, mask.size() - 21, 21);
  return signed_mask;
}

unsigned Calculator::Press(input::KeyCode key) {
  if (error_) {
    error_ = false;
    return key == input::kEsc ? kEffectCancel : kEffectNone;
  }
  switch (key) {
    case input::kLeft:
    case input::kCtrlLeft:
      state_.LeftColumn = state_.LeftColumn <= 1 ? kRightmostLeftColumn : state_.LeftColumn - 1;
      return kEffectReopen;
    case input::kRight:
    case input::kCtrlRight:
      state_.LeftColumn = state_.LeftColumn >= kRightmostLeftColumn ? 1 : state_.LeftColumn + 1;
      return kEffectReopen;
    case input::kAltF:
      return kEffectFinish;
    case input::kEsc:
      return kEffectCancel;
    default:
      break;
  }
  // Clicks and extended keys other than the ones above mean nothing here.
  if (key < 1 || key > 255) return kEffectNone;

  const CalculatorState before = state_;
  unsigned effects = PressCharacter(Upper(static_cast<char>(key)));
  if (!std::isfinite(state_.Entry) || !std::isfinite(state_.Accumulator)) {
    // Keep the tape and the file free of values nobody can read back; the entry shows the
    // running result, ready for the pending operator and a better number.
    state_ = before;
    state_.Typing = false;
    state_.Entry = state_.Accumulator;
    Normalise();
    error_ = true;
    return kEffectBeep;
  }
  if (state_.Tape != before.Tape || state_.TopLine != before.TopLine) effects |= kEffectTape;
  return effects;
}

unsigned Calculator::PressCharacter(char key) {
  if (key >= '0' && key <= '9') {
    TypeDigit(key - '0');
    return kEffectNone;
  }
  switch (key) {
    case '.':
      TypePoint();
      return kEffectNone;
    case static_cast<char>(input::kBackspace):
      Backspace();
      return kEffectNone;
    case 'T':
      state_.Entry = -state_.Entry;
      return kEffectNone;
    case 'F':
      return kEffectFinish;
    case '=':
    case static_cast<char>(input::kEnter):
      return state_.Typing ? ApplyOperator('=') : kEffectNone;
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case 'R':
    case 'C':
      return ApplyOperator(key);
    default:
      return kEffectNone;
  }
}

void Calculator::TypeDigit(int digit) {
  if (!state_.Typing) {
    state_.Entry = 0;
    state_.Point = false;
    state_.Decimals = 0;
  }
  state_.Typing = true;
  if (!state_.Point) {
    state_.Entry = 10 * state_.Entry + digit;
  } else if (state_.Decimals < kMaxDecimals) {
    ++state_.Decimals;
    state_.Entry += digit / PowerOfTen(state_.Decimals);
  }
}

void Calculator::TypePoint() {
  if (!state_.Typing) {
    state_.Entry = 0;
    state_.Point = false;
    state_.Decimals = 0;
  }
  if (!state_.Point) {
    state_.Point = true;
    state_.Decimals = 0;
  }
  state_.Typing = true;
}

void Calculator::Backspace() {
  if (!state_.Point) {
    state_.Entry = std::trunc(state_.Entry / 10);
  } else if (--state_.Decimals < 0) {
    state_.Point = false;
    state_.Decimals = 0;
  } else {
    const double scale = PowerOfTen(state_.Decimals);
    state_.Entry = std::trunc(Snap(state_.Entry * scale)) / scale;
  }
  state_.Typing = state_.Typing && state_.Entry != 0;
}

unsigned Calculator::ApplyOperator(char key) {
  state_.CurrentKey = std::string(1, key);
  switch (key) {
    case 'C':
      return Clear();
    case 'R':
      Round();
      return kEffectNone;
    case '%':
      Percent();
      return kEffectNone;
    default:
      if (IsArithmetic(key)) Arithmetic(key);
      return kEffectNone;
  }
}

unsigned Calculator::Clear() {
  if (state_.Typing) {
    state_.Typing = false;
    state_.Entry = state_.Accumulator;
    // Shows the running result with its own decimals rather than cut to a whole number.
    Normalise();
    return kEffectNone;
  }
  if (!state_.Cleared) {
    state_.Entry = 0;
    state_.Accumulator = 0;
    state_.Point = false;
    state_.Decimals = 0;
    state_.Cleared = true;
    return kEffectNone;
  }
  state_.TopLine = kEmptyTape;
  return kEffectReopen;
}

void Calculator::Round() {
  const double hundredths = Snap(100 * state_.Entry);
  double whole = std::trunc(hundredths);
  if (state_.Entry > 0) {
    const double fraction = hundredths - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2) != 0)) whole += 1;
  }
  state_.Entry = whole / 100;
  state_.Accumulator = state_.Entry;
  state_.Point = true;
  state_.Decimals = 2;
  AddToTape('R');
}

void Calculator::Percent() {
  AddToTape('%');
  const std::string& pending = state_.PendingOperator;
  if (pending == "+" || pending == "-") {
    state_.Entry = state_.Accumulator / 100 * state_.Entry;
  } else {
    state_.Entry = state_.Entry / 100;
  }
  Normalise();
}

void Calculator::Arithmetic(char key) {
  const std::string& pending = state_.PendingOperator;
  double& accumulator = state_.Accumulator;
  if (pending == "+") {
    accumulator += state_.Entry;
  } else if (pending == "-") {
    accumulator -= state_.Entry;
  } else if (pending == "*") {
    accumulator *= state_.Entry;
  } else if (pending == "/") {
    accumulator /= state_.Entry;
  } else {
    accumulator = state_.Entry;
  }
  AddToTape(key);
  state_.Entry = accumulator;
  Normalise();
  if (key == '=') {
    AddToTape(' ');
    state_.PendingOperator.clear();
  } else {
    state_.PendingOperator = std::string(1, key);
  }
  state_.Typing = false;
  state_.Cleared = false;
}

void Calculator::AddToTape(char op) {
  if (state_.TopLine > kFirstTapeLine) --state_.TopLine;
  std::move(state_.Tape.begin() + 1, state_.Tape.end(), state_.Tape.begin());
  state_.Tape.back() = {state_.Entry, state_.Point, state_.Decimals, op};
}

void Calculator::Normalise() {
  double value = state_.Entry;
  int digits = 0;
  // Bounded, so that even a value that is not finite cannot keep it going.
  for (double whole = std::trunc(value); whole >= 1 && digits < 400; whole /= 10) ++digits;
  int decimals = 0;
  // Scaled from the value each time: a chain of multiplications gathers rounding errors that
  // can turn 0.666...663 into an exact half. A value with a fraction is below 2^53, so the
  // scaling cannot overflow.
  const double original = value;
  while (value != std::trunc(value) && digits + decimals < kMaxDecimals) {
    ++decimals;
    value = original * PowerOfTen(decimals);
  }
  value = RoundHalfTowardsZero(value);
  while (decimals > 0 && std::fmod(value, 10) == 0) {
    value /= 10;
    --decimals;
  }
  state_.Entry = value / PowerOfTen(decimals);
  if (state_.Entry == 0) state_.Entry = 0;  // no negative zero on the tape or in the file
  state_.Point = decimals > 0;
  state_.Decimals = decimals;
}

std::string Calculator::FinishText() const {
  const int r = std::max(state_.Decimals, 2);
  const double value = std::fabs(state_.Typing ? state_.Entry : state_.Accumulator);
  const double scaled = value * PowerOfTen(r);
  char buffer[400];
  std::string digits;
  if (std::isfinite(scaled)) {
    std::snprintf(buffer, sizeof buffer, "%.0f", std::round(scaled));
    digits = buffer;
  } else {
    std::snprintf(buffer, sizeof buffer, "%.0f", std::round(value));
    digits = std::string(buffer) + std::string(static_cast<std::size_t>(r), '0');
  }
  // At least one digit before the point, as the value in hundredths has.
  if (static_cast<int>(digits.size()) < r - 1) {
    digits.insert(0, static_cast<std::size_t>(r - 1) - digits.size(), '0');
  }
  const std::size_t whole = digits.size() - static_cast<std::size_t>(r - 2);
  std::string result = digits.substr(0, whole);
  if (r > 2) {
    result += '.';
    result.append(digits, whole);
  }
  return result;
}

}  // namespace texlista::calculator
