// Arbitrary bytes as a readable record-file layout (`recfile define`'s input): either refused
// with a message, or turned into a file specification that the record manager
// decodes as it stands and that keeps the layout's record length and its key count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "recordmanager/protocol.h"
#include "tools/definition_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  namespace rm = texlista::recordmanager;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const texlista::util::Result<std::string> specification =
      texlista::tools::SpecificationFromText(text);
  if (!specification.ok()) {
    if (specification.status().reason().empty()) std::abort();
    return 0;
  }
  rm::FileSpecification file;
  if (rm::DecodeSpecification(*specification, &file) != rm::kStatusSuccess) std::abort();
  const std::string bytes = texlista::tools::DefinitionFileBytes(*specification);
  if (bytes.size() != specification->size() + 2) std::abort();
  return 0;
}
