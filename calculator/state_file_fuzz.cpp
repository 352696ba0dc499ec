// Arbitrary bytes as KIVCALC.TMP: whatever is read is a state the calculator can show, and
// writing it back and reading that again gives the same state.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calculator/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using texlista::calculator::FormatCalculatorState;
  using texlista::calculator::ParseCalculatorState;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto state = ParseCalculatorState(text);
  const std::string written = FormatCalculatorState(state);
  if (FormatCalculatorState(ParseCalculatorState(written)) != written) std::abort();
  return 0;
}
