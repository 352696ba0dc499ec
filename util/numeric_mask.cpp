#include "util/numeric_mask.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace texlista::util {
namespace {

enum class MaskLetter {
  kLiteral,
  kDigitZero,      // 9
  kDigitBlank,     // Z z
  kDigitAsterisk,  // *
  kPoint,          // .
  kThousands,      // ,
  kMinus,          // -
  kPlus,           // +
};

constexpr std::array<MaskLetter, 256> BuildLetters() {
  std::array<MaskLetter, 256> letters{};
  letters['9'] = MaskLetter::kDigitZero;
  letters['Z'] = MaskLetter::kDigitBlank;
  letters['z'] = MaskLetter::kDigitBlank;
  letters['*'] = MaskLetter::kDigitAsterisk;
  letters['.'] = MaskLetter::kPoint;
  letters[','] = MaskLetter::kThousands;
  letters['-'] = MaskLetter::kMinus;
  letters['+'] = MaskLetter::kPlus;
  return letters;
}

constexpr std::array<MaskLetter, 256> kLetters = BuildLetters();

MaskLetter LetterAt(std::string_view mask, size_t position) {
  return kLetters[static_cast<uint8_t>(mask[position - 1])];
}

bool IsDigitLetter(MaskLetter letter) {
  return letter == MaskLetter::kDigitZero || letter == MaskLetter::kDigitBlank ||
         letter == MaskLetter::kDigitAsterisk;
}

bool IsSignLetter(MaskLetter letter) {
  return letter == MaskLetter::kMinus || letter == MaskLetter::kPlus;
}

struct MaskMeasures {
  // Letters after the first "." that take a place in the digit count: digit and sign positions.
  size_t DecimalArea = 0;
  // Digit letters right after the "." without a break: the decimals the number is rounded to.
  size_t Decimals = 0;
  bool Signed = false;
};

MaskMeasures Measure(std::string_view mask) {
  MaskMeasures measures;
  size_t point = std::string_view::npos;
  for (size_t i = 0; i < mask.size(); ++i) {
    const MaskLetter letter = kLetters[static_cast<uint8_t>(mask[i])];
    if (IsSignLetter(letter)) measures.Signed = true;
    if (letter == MaskLetter::kPoint && point == std::string_view::npos) point = i;
  }
  if (point == std::string_view::npos) return measures;
  bool in_decimals = true;
  for (size_t i = point + 1; i < mask.size(); ++i) {
    const MaskLetter letter = kLetters[static_cast<uint8_t>(mask[i])];
    const bool digit = IsDigitLetter(letter);
    in_decimals = in_decimals && digit;
    if (in_decimals) ++measures.Decimals;
    if (digit || IsSignLetter(letter)) ++measures.DecimalArea;
  }
  return measures;
}

// Powers of ten that a double holds exactly, so that the usual masks scale without error.
constexpr std::array<double, 23> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A double's whole value as decimal digits, "" for 0.
std::string WholeDigits(double whole) {
  if (whole < 1e19) {  // below 2^64, so the conversion is defined
    std::array<char, 20> buffer;
    char* first = buffer.data() + buffer.size();
    for (auto n = static_cast<uint64_t>(whole); n != 0; n /= 10) {
      *--first = static_cast<char>('0' + n % 10);
    }
    return std::string(first, buffer.data() + buffer.size());
  }
  std::array<char, std::numeric_limits<double>::max_exponent10 + 2> buffer;
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole,
                              std::chars_format::fixed, 0);
  return std::string(buffer.data(), result.ptr);
}

// The digits of `magnitude` rounded to `decimals` places, when scaling by 10^decimals overflows.
// Rounds the exact binary value, which is what the scaling would approximate.
std::string ExactDigits(double magnitude, size_t decimals) {
  // Past this many places every double's expansion has ended; the rest are zeros.
  constexpr size_t kMaxPlaces = 1100;
  const size_t places = decimals < kMaxPlaces ? decimals : kMaxPlaces;
  std::string text(std::numeric_limits<double>::max_exponent10 + places + 3, '\0');
  auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                              std::chars_format::fixed, static_cast<int>(places));
  text.resize(static_cast<size_t>(result.ptr - text.data()));
  std::erase(text, '.');
  text.append(decimals - places, '0');
  const size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// |value| x 10^decimals rounded half to even, as decimal digits without leading zeros.
std::string RoundedDigits(double magnitude, size_t decimals) {
  const double scale = decimals < kPowersOfTen.size()
                           ? kPowersOfTen[decimals]
                           : std::pow(10.0, static_cast<double>(decimals));
  const double scaled = magnitude * scale;
  if (!std::isfinite(scaled)) return ExactDigits(magnitude, decimals);
  double whole = std::trunc(scaled);
  const double fraction = scaled - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  return WholeDigits(whole);
}

// What the nearest digit position already written, to the right, holds. Before any digit
// position is written the state is kForced.
//
//   | position written                           | state   | fill                 |
//   |--------------------------------------------|---------|----------------------|
//   | 9                                          | kForced | -                    |
//   | Z z * with a digit, or "0" past the digits | kDigit  | " " (Z z) or "*" (*) |
//   | * with "*" left of the digits              | kDigit  | "*"                  |
//   | Z z * with its fill among the digits       | kFilled | " " (Z z) or "*" (*) |
//   | Z z with a blank past the digits           | kFilled | " "                  |
//
// A "." shows the fill after kFilled and the decimal character otherwise; a "," left of all
// digits shows the fill after kDigit or kFilled and the thousands character after kForced.
enum class DigitState { kForced, kDigit, kFilled };

// Writes one number through one mask. The mask is walked from its last position to its first:
// the first pass places the digits of the number, the second fills what is left of them.
// Positions are counted from 1, as are digit indexes.
class MaskWriter {
 public:
  MaskWriter(std::string_view mask, const NumberDisplay& display, double value)
      : mask_(mask), display_(display), out_(mask), value_is_zero_(value == 0),
        negative_(value < 0) {
    const MaskMeasures measures = Measure(mask);
    decimal_area_ = measures.DecimalArea;
    decimals_ = measures.Decimals;
    signed_ = measures.Signed;
    digits_ = RoundedDigits(std::fabs(value), decimals_);
    const size_t last_nonzero = digits_.find_last_not_of('0');
    last_nonzero_ = last_nonzero == std::string::npos ? 0 : last_nonzero + 1;
    // Sign letters inside the decimal area also consume a digit index.
    next_digit_ = digits_.size() + decimal_area_ - decimals_;
  }

  std::string Write() {
    size_t position = mask_.size();
    for (; position >= 1 && next_digit_ > 0; --position) PlaceDigit(position);
    const bool digits_left = next_digit_ > 0;
    const bool no_room_for_minus = negative_ && !signed_ && position == 0;
    if (digits_left || no_room_for_minus) return PlainNumber();
    for (; position >= 1; --position) FillLeft(position);
    return std::move(out_);
  }

 private:
  bool InIntegerArea(size_t position) const { return position < mask_.size() - decimal_area_; }

  // The digit at the current index, or 0 when the index is past the number's digits.
  char NextDigit() const { return next_digit_ <= digits_.size() ? digits_[next_digit_ - 1] : 0; }

  bool OnlyZerosFromNextDigit() const { return next_digit_ > last_nonzero_; }

  char PointCharacter() const {
    return state_ == DigitState::kFilled ? fill_ : display_.Decimal;
  }

  void SetState(DigitState state, char fill = ' ') {
    state_ = state;
    fill_ = fill;
  }

  void PlaceDigit(size_t position) {
    char& cell = out_[position - 1];
    const char digit = NextDigit();
    switch (LetterAt(mask_, position)) {
      case MaskLetter::kDigitZero:
        cell = digit != 0 ? digit : '0';
        SetState(DigitState::kForced);
        --next_digit_;
        break;
      case MaskLetter::kDigitBlank:
        if (InIntegerArea(position) ? digit == 0
                                    : decimal_area_ > 0 && OnlyZerosFromNextDigit()) {
          cell = ' ';
          SetState(DigitState::kFilled, ' ');
        } else {
          cell = digit != 0 ? digit : '0';
          SetState(DigitState::kDigit, ' ');
        }
        --next_digit_;
        break;
      case MaskLetter::kDigitAsterisk:
        cell = digit != 0 ? digit : '*';
        SetState(digit != 0 ? DigitState::kDigit : DigitState::kFilled, '*');
        --next_digit_;
        break;
      case MaskLetter::kPoint:
        cell = PointCharacter();
        decimal_area_ = 0;
        break;
      case MaskLetter::kThousands:
        cell = display_.Thousands;
        break;
      case MaskLetter::kMinus:
      case MaskLetter::kPlus:
        WriteSign(cell, LetterAt(mask_, position));
        if (decimal_area_ > 0) --next_digit_;
        break;
      case MaskLetter::kLiteral:
        break;
    }
  }

  void FillLeft(size_t position) {
    char& cell = out_[position - 1];
    const MaskLetter letter = LetterAt(mask_, position);
    // An unsigned mask shows a negative number's "-" in the first free place left of its digits.
    // A "9" takes it only in the integer area; the other digit letters and "," take it wherever
    // they stand, so ZZ9.ZZ shows -0.05 as "0'-5" while ZZ9.99 shows "-'05".
    const bool floating_minus = negative_ && !signed_ && !minus_written_ &&
                                (letter != MaskLetter::kDigitZero || InIntegerArea(position));
    if (floating_minus && (IsDigitLetter(letter) || letter == MaskLetter::kThousands)) {
      cell = '-';
      minus_written_ = true;
      if (letter == MaskLetter::kDigitZero) SetState(DigitState::kForced);
      if (letter == MaskLetter::kDigitAsterisk) SetState(DigitState::kDigit, '*');
      return;
    }
    switch (letter) {
      case MaskLetter::kDigitZero:
        cell = '0';
        SetState(DigitState::kForced);
        break;
      case MaskLetter::kDigitBlank:
        if (InIntegerArea(position) || value_is_zero_) {
          cell = ' ';
          SetState(DigitState::kFilled, ' ');
        } else {
          cell = '0';
          SetState(DigitState::kDigit, ' ');
        }
        break;
      case MaskLetter::kDigitAsterisk:
        cell = InIntegerArea(position) ? '*' : '0';
        SetState(DigitState::kDigit, '*');
        break;
      case MaskLetter::kThousands:
        cell = state_ == DigitState::kForced ? display_.Thousands : fill_;
        break;
      case MaskLetter::kPoint:
        cell = PointCharacter();
        decimal_area_ = 0;
        break;
      case MaskLetter::kMinus:
      case MaskLetter::kPlus:
        WriteSign(cell, letter);
        break;
      case MaskLetter::kLiteral:
        break;
    }
  }

  void WriteSign(char& cell, MaskLetter letter) const {
    if (negative_) {
      cell = '-';
    } else {
      cell = letter == MaskLetter::kPlus ? '+' : ' ';
    }
  }

  // The number without the mask, for when it does not fit: "-", the integer digits, the decimal
  // character and the decimals, right-aligned in the mask's length and cut to it; all "!" when
  // not even the sign and the integer digits fit.
  std::string PlainNumber() const {
    const size_t length = mask_.size();
    const size_t integer_count = digits_.size() > decimals_ ? digits_.size() - decimals_ : 0;
    std::string plain = negative_ ? "-" : "";
    if (integer_count == 0) {
      plain += '0';
    } else {
      plain.append(digits_, 0, integer_count);
    }
    if (length < plain.size()) return std::string(length, '!');
    if (decimals_ > 0) {
      plain += display_.Decimal;
      plain.append(decimals_ - (digits_.size() - integer_count), '0');
      plain.append(digits_, integer_count);
    }
    if (plain.size() >= length) {
      plain.resize(length);
      return plain;
    }
    return std::string(length - plain.size(), ' ') + plain;
  }

  std::string_view mask_;
  const NumberDisplay& display_;
  std::string out_;
  bool value_is_zero_;
  bool negative_;
  bool signed_ = false;
  bool minus_written_ = false;
  // Shrinks to 0 once the "." is written: from there on every position but the last is integer.
  size_t decimal_area_ = 0;
  size_t decimals_ = 0;
  std::string digits_;
  size_t last_nonzero_ = 0;
  size_t next_digit_ = 0;
  DigitState state_ = DigitState::kForced;
  char fill_ = ' ';
};

char SettingOrDefault(std::string_view setting, char fallback) {
  return setting.empty() || setting.front() == ' ' ? fallback : setting.front();
}

}  // namespace

NumberDisplay MakeNumberDisplay(std::string_view dec_caracter, std::string_view mil_caracter) {
  const NumberDisplay defaults;
  return {SettingOrDefault(dec_caracter, defaults.Decimal),
          SettingOrDefault(mil_caracter, defaults.Thousands)};
}

std::string FormatNumber(std::string_view mask, double value, const NumberDisplay& display) {
  if (!std::isfinite(value)) return std::string(mask.size(), '!');
  return MaskWriter(mask, display, value).Write();
}

int16_t CheckNumberText(std::string_view text, std::string_view mask) {
  // Each of these is used up by its first occurrence; a digit also ends the place for a sign.
  bool sign_allowed = mask.find_first_of("+-") != std::string_view::npos;
  bool point_allowed = mask.find('.') != std::string_view::npos;
  for (char c : text) {
    if (c == ' ') continue;
    if (c >= '0' && c <= '9') {
      sign_allowed = false;
    } else if (c == '.') {
      if (!point_allowed) return kNumberTextInvalid;
      point_allowed = false;
      sign_allowed = false;
    } else if (c == '+' || c == '-') {
      if (!sign_allowed) return kNumberTextInvalid;
      sign_allowed = false;
    } else {
      return kNumberTextInvalid;
    }
  }
  return kNumberTextValid;
}

namespace {

// A group's digits: those after its leading blanks, up to its first non-digit, kept to the
// rightmost `width` and zero-filled on the left to `width`.
void AppendGroup(std::string_view group, size_t width, std::string& out) {
  const size_t start = std::min(group.find_first_not_of(' '), group.size());
  size_t end = start;
  while (end < group.size() && group[end] >= '0' && group[end] <= '9') ++end;
  const size_t count = std::min(end - start, width);
  out.append(width - count, '0');
  out.append(group.substr(end - count, count));
}

}  // namespace

PackedDigits PackDottedNumber(std::string_view text) {
  const auto points = std::count(text.begin(), text.end(), '.');
  const bool wide_first =
      (text.size() == 6 && points == 0) || (text.size() == 11 && points < 2);
  size_t width = wide_first ? 6 : 4;
  std::string digits;
  for (size_t point = text.find('.'); point != std::string_view::npos; point = text.find('.')) {
    AppendGroup(text.substr(0, point), width, digits);
    text.remove_prefix(point + 1);
    width = 4;
  }
  if (text.find_first_not_of(' ') != std::string_view::npos) AppendGroup(text, width, digits);
  return PackDigits(digits);
}

}  // namespace texlista::util
