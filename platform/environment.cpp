#include "platform/environment.h"

#include <cstdlib>

#include "util/cp850.h"

namespace texlista::platform {

std::string ProcessEnvironment::Get(std::string_view name) const {
  const char* value = std::getenv(std::string(name).c_str());
  return value == nullptr ? std::string() : util::FromUtf8(value);
}

std::string FixedEnvironment::Get(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second;
}

}  // namespace texlista::platform
