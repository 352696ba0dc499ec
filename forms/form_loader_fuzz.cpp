// Arbitrary bytes as the form file: the loader either gives a form or a reason that names the
// file, never a crash, and never both nothing and no reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/form_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr std::string_view kName = "FORMS\\TEXLISTA.PNL";
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const auto translate = [](std::string_view text) { return std::string(text); };
  const texlista::util::Result<texlista::forms::FormDefinition> form =
      texlista::forms::ParseFormDefinition(content, kName, translate, "01/02/2024");
  if (!form.ok() && form.status().reason().find(kName) == std::string::npos) std::abort();
  return 0;
}
