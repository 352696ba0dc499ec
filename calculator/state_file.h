// The calculator's state between uses: the file TerminalDir + "KIVCALC.TMP", so that the
// operator finds the tape as it was left, also in a later session on the same terminal.
//
// Text lines ending in CR LF; fields separated by commas; texts in double quotes; numbers in
// their shortest plain decimal form (3, -1, 12.5, never an exponent); flags as -1 (on) or 0:
//
//   | line   | fields                                                         |
//   |--------|----------------------------------------------------------------|
//   | 1      | window left column, top line, entry, accumulator              |
//   | 2      | cleared flag, typing flag, point flag, decimals               |
//   | 3      | "current key", "pending operator"                              |
//   | 4..25  | tape lines 1..22: value, point flag, decimals, "operator"      |
//
// Reading takes the fields in that order over the defaults of CalculatorState and stops where
// the file ends, so a file cut short keeps the defaults for the rest. A field that cannot be
// read, or holds a value the calculator cannot show (a left column off the screen, a top line
// out of range, a number that is not finite, decimals beyond kMaxDecimals, an operator that is
// none of + - * /), keeps its default and the next field is read as usual.
#ifndef TEXLISTA_CALCULATOR_STATE_FILE_H_
#define TEXLISTA_CALCULATOR_STATE_FILE_H_

#include <string>
#include <string_view>

#include "calculator/calculator.h"
#include "util/status.h"

namespace texlista::calculator {

inline constexpr std::string_view kStateFileName = "KIVCALC.TMP";

std::string FormatCalculatorState(const CalculatorState& state);
CalculatorState ParseCalculatorState(std::string_view text);

// `terminal_dir` is a directory prefix ending in a separator (SessionSettings::TerminalDir).
// A missing file gives the defaults and is created empty; an unreadable one gives the defaults.
CalculatorState LoadCalculatorState(const std::string& terminal_dir);
// Replaces the file as a whole, so a reader never sees half of it; a failure says why.
util::Status SaveCalculatorState(const std::string& terminal_dir, const CalculatorState& state);

}  // namespace texlista::calculator

#endif  // TEXLISTA_CALCULATOR_STATE_FILE_H_
