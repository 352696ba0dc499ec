// Feeds arbitrary bytes to the input decoder in pieces, with arbitrary waits between, and checks
// what must hold whatever comes: no crash, and nothing held back once the waits have passed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/input_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  texlista::terminal::InputDecoder decoder;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte of each piece chooses the piece's length and the wait after it.
  while (!bytes.empty()) {
    const auto control = static_cast<uint8_t>(bytes[0]);
    bytes.remove_prefix(1);
    const std::size_t length = std::min<std::size_t>(bytes.size(), 1 + (control & 0x3F));
    decoder.Feed(bytes.substr(0, length));
    bytes.remove_prefix(length);
    const int elapsed = (control & 0x40) != 0 ? texlista::terminal::InputDecoder::kEscapeWaitMs : 0;
    while (decoder.Next(elapsed)) {
    }
    if ((control & 0x80) != 0) decoder.Clear();
  }
  while (decoder.Next(texlista::terminal::InputDecoder::kPasteWaitMs)) {
  }
  if (decoder.HasPartial()) std::abort();
  return 0;
}
