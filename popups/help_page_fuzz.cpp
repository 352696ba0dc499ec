// Arbitrary bytes as a help file, at the widths a console may have, and arbitrary text for the
// help pages' encoder: lines never reach outside the file, and what the encoder writes reads
// back as whole records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "popups/help_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using texlista::popups::HelpPage;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const std::size_t width : {std::size_t{1}, std::size_t{7}, std::size_t{80}, std::size_t{132}}) {
    const HelpPage page(bytes, width);
    const int lines = page.LineCount();
    for (int line = 0; line <= lines + 1; ++line) {
      if (page.Line(line).size() > width) std::abort();
    }
  }
  const texlista::util::Result<std::string> encoded = texlista::popups::EncodeHelpPage(bytes);
  if (encoded.ok() && encoded->size() % texlista::popups::kHelpRecordLength != 0) std::abort();
  return 0;
}
