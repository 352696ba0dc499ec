// The process environment, behind an interface so that tests can give the session its variables.
#ifndef TEXLISTA_PLATFORM_ENVIRONMENT_H_
#define TEXLISTA_PLATFORM_ENVIRONMENT_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace texlista::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value in code page 850; nothing when it is unset (a variable set empty is
  // the empty text: some settings mean "none" by it).
  virtual std::optional<std::string> Lookup(std::string_view name) const = 0;
  // The variable's value in code page 850; the empty text when it is unset.
  std::string Get(std::string_view name) const { return Lookup(name).value_or(std::string()); }
};

// The variables the process was started with (UTF-8 on the host).
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> Lookup(std::string_view name) const override;
};

// A fixed set of variables, already in code page 850.
class FixedEnvironment final : public Environment {
 public:
  FixedEnvironment() = default;
  FixedEnvironment(std::initializer_list<std::pair<const std::string, std::string>> values)
      : values_(values) {}
  void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
  std::optional<std::string> Lookup(std::string_view name) const override;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace texlista::platform

#endif  // TEXLISTA_PLATFORM_ENVIRONMENT_H_
