// Arbitrary bytes as a Browse.tmp another program prepared: every position reads an entry or
// nothing, and following the chain of previous entries from any entry ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "browse/browse_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using texlista::browse::BrowseEntry;
  using texlista::browse::BrowseScratch;
  static const std::string path = "/tmp/browse_scratch_fuzz." + std::to_string(::getpid());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  BrowseScratch scratch(path);
  scratch.OpenPrepared();
  BrowseEntry entry;
  // The positions a list reaches: from the start forwards, and back along the chain.
  for (int64_t at = 1; at < scratch.End() && scratch.Read(at, entry);
       at += texlista::browse::kEntryHeadSize + static_cast<int64_t>(entry.Text.size())) {
    BrowseEntry back = entry;
    for (int steps = 0; back.Previous != 0 && steps <= scratch.End(); ++steps) {
      if (!scratch.Read(back.Previous, back)) break;
    }
  }
  for (int64_t at = -2; at <= scratch.End() + 2; ++at) (void)scratch.Read(at, entry);
  return 0;
}
