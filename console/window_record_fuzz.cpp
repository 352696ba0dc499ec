// Arbitrary bytes as a record of the window stack WinPush.tmp, against consoles of several
// sizes: a record is refused or lies on the console and encodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console/window_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace texlista::console;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr int kSizes[][2] = {{25, 80}, {1, 1}, {50, 132}, {99, 99}};
  for (const auto& console : kSizes) {
    const std::optional<WindowRecord> record = ParseWindowRecord(bytes, console[0], console[1]);
    if (!record) continue;
    if (static_cast<int>(record->Cells.size()) != record->Rectangle.CellCount()) std::abort();
    if (EncodeWindowRecord(*record) != bytes) std::abort();
  }
  return 0;
}
