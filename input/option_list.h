// The option list of a choice field: "|value,label|value,label". Text before the first "|"
// belongs to no entry; an entry without a comma is all value and has an empty label. The field
// editor steps through the options and the criteria show a stored value by its label, both from
// this one reading of the list.
#ifndef TEXLISTA_INPUT_OPTION_LIST_H_
#define TEXLISTA_INPUT_OPTION_LIST_H_

#include <string>
#include <string_view>
#include <vector>

namespace texlista::input {

struct Option {
  std::string Value;
  std::string Label;
};

inline std::vector<Option> ParseOptionList(std::string_view list) {
  std::vector<Option> options;
  std::size_t bar = list.find('|');
  while (bar != std::string_view::npos) {
    const std::size_t next = list.find('|', bar + 1);
    const std::string_view entry = list.substr(
        bar + 1, next == std::string_view::npos ? std::string_view::npos : next - bar - 1);
    const std::size_t comma = entry.find(',');
    options.push_back({std::string(entry.substr(0, comma)),
                       comma == std::string_view::npos ? std::string()
                                                       : std::string(entry.substr(comma + 1))});
    bar = next;
  }
  return options;
}

}  // namespace texlista::input

#endif  // TEXLISTA_INPUT_OPTION_LIST_H_
