/*
 * Gives a variable's value, or nothing when it is unset, either from the process environment
 * converted from UTF-8 to code page 850 or from a fixed map whose values are returned as stored.
 */
#include "platform/environment.h"

#include <cstdlib>

#include "util/cp850.h"

namespace texlista::platform {

std::optional<std::string> ProcessEnvironment::Lookup(std::string_view name) const {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return util::FromUtf8(value);
}

std::optional<std::string> FixedEnvironment::Lookup(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace texlista::platform
