// Arbitrary bytes as a record-file definition (.xdf): the decoder refuses them with a status or
// gives a specification that encodes back to one it decodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "recordmanager/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace texlista::recordmanager;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FileSpecification file;
  if (DecodeSpecification(bytes, &file) != 0) return 0;
  const std::string encoded = EncodeSpecification(file);
  FileSpecification again;
  if (DecodeSpecification(encoded, &again) != 0) std::abort();
  if (EncodeSpecification(again) != encoded) std::abort();
  // The keys of a record of blanks, as the engine forms them for its index.
  const std::string record(file.RecordLength, ' ');
  for (const KeyDefinition& key : file.Keys) (void)CollationForm(file, key, RawKey(key, record));
  return 0;
}
