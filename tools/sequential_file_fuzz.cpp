// Arbitrary bytes as a load file of the data utility: every record read keeps within the length
// limit and the bytes read, and the records read, written again, read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sequential_file.h"

namespace {

constexpr std::size_t kMaxLength = 4096;

std::vector<std::string> ReadAll(const std::string& bytes, bool* clean) {
  std::istringstream in(bytes, std::ios::binary);
  texlista::tools::SequentialReader reader(in, kMaxLength);
  std::vector<std::string> records;
  std::string record;
  for (;;) {
    const texlista::util::Result<bool> next = reader.Next(&record);
    if (!next.ok() || !*next) {
      *clean = next.ok();
      if (!*clean && next.status().reason().empty()) std::abort();
      return records;
    }
    if (record.size() > kMaxLength || reader.offset() > bytes.size()) std::abort();
    records.push_back(record);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bool clean = false;
  const std::vector<std::string> records =
      ReadAll(std::string(reinterpret_cast<const char*>(data), size), &clean);
  std::ostringstream out(std::ios::binary);
  for (const std::string& record : records) texlista::tools::WriteSequentialRecord(out, record);
  bool again_clean = false;
  if (ReadAll(out.str(), &again_clean) != records || !again_clean) std::abort();
  return 0;
}
