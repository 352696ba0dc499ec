// Numbers written through edit masks, typed numbers checked, dotted codes packed into keys.
//
// A numeric mask is a short text whose letters are digit positions, separators and sign
// positions. FormatNumber always returns exactly as many characters as the mask has:
//
//   | letter  | role                                                                         |
//   |---------|------------------------------------------------------------------------------|
//   | 9       | digit; "0" where the number has no digit left                                |
//   | Z or z  | digit with blank fill: leading zeros of the integer part become blanks; in  |
//   |         | the decimal part, zeros that end the number become blanks                    |
//   | *       | digit with asterisk fill: leading zeros of the integer part become "*"       |
//   | .       | decimal point (the first one counts); printed as NumberDisplay::Decimal, or  |
//   |         | as the fill character when the digit position to its right was filled        |
//   | ,       | thousands separator; printed as NumberDisplay::Thousands, or, left of all    |
//   |         | digits, as the fill character of the digit position to its right             |
//   | -       | sign position: "-" for a negative number, blank otherwise                    |
//   | +       | sign position: "-" for a negative number, "+" otherwise                      |
//   | other   | copied unchanged                                                             |
//
// A mask with "-" or "+" is signed. An unsigned mask writes a floating "-" just left of the
// digits of a negative number. The number is rounded half to even to as many decimals as there
// are digit letters right after the ".". With the default characters:
//
//   ZZ9 5 -> "  5"      ZZ9 -5 -> " -5"      ZZ9 2.5 -> "  2"      ZZ9.ZZ 5.5 -> "  5'5 "
//   Z,ZZZ,ZZ9 1234567 -> "1.234.567"    ***9.99 5 -> "***5'00"    ZZ9.99- -5 -> "  5'00-"
//
// A number too wide for its mask, or negative in an unsigned mask with no room for the "-", is
// written plainly instead ("-", integer digits, Decimal and the decimals, no separators), right
// aligned and cut to the mask's length; when even its integer part does not fit, the result is
// all "!" ("99" with 123 gives "!!"). NaN and infinities also give all "!".
//
// Not for dates (util/date_text.h). The decimal and thousands characters are the operator's
// settings; the caller loads them once (session/display_formats.h) and passes them in.
#ifndef TEXLISTA_UTIL_NUMERIC_MASK_H_
#define TEXLISTA_UTIL_NUMERIC_MASK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "util/calendar.h"

namespace texlista::util {

struct NumberDisplay {
  char Decimal = '\'';
  char Thousands = '.';
};

// The display characters from the settings DecCaracter and MilCaracter, each a one-character
// field: the first character counts, and a blank or empty value keeps the default.
NumberDisplay MakeNumberDisplay(std::string_view dec_caracter, std::string_view mil_caracter);

// `value` written through `mask`; the result has the mask's length (an empty mask gives "").
std::string FormatNumber(std::string_view mask, double value, const NumberDisplay& display);

inline constexpr int16_t kNumberTextValid = 0;
inline constexpr int16_t kNumberTextInvalid = -1;

// Whether typed `text` may stand for a number in `mask`: digits and blanks anywhere (blanks are
// ignored); one "+" or "-" only if the mask is signed, and only before any digit, point or other
// sign; one "." only if the mask has one. Returns kNumberTextValid or kNumberTextInvalid. With an
// empty mask only digits and blanks pass.
int16_t CheckNumberText(std::string_view text, std::string_view mask);

// Packs a dotted numeric code ("012345.0001") into a record key. The text is split at each ".";
// every group becomes a fixed number of digits, keeping its rightmost ones and padding with zeros
// on the left, and the concatenation is packed by PackDigits. The first group is 6 digits when the
// whole text is 6 characters without a "." or 11 characters with at most one "."; every other
// group is 4. A group's digits are those after its leading blanks, up to its first non-digit. The
// part after the last "." is dropped when it is empty or blank, so "0123." packs as "0123" and ""
// as nothing.
PackedDigits PackDottedNumber(std::string_view text);

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_NUMERIC_MASK_H_
