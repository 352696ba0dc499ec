// What each program of the tools answers to --help (-h) and --version (-V) before it looks at its
// arguments, as packagers and users expect of a command: the usage or "NAME VERSION" on standard
// output, exit 0 (1 when standard output cannot be written).
#ifndef TEXLISTA_TOOLS_PROGRAM_INFO_H_
#define TEXLISTA_TOOLS_PROGRAM_INFO_H_

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texlista::tools {

// The exit code when `args` (without the program's name) ask for help or the version; nothing
// when they ask for the program's own work.
inline std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args,
                                              std::string_view name, std::string_view usage,
                                              std::string_view version) {
  if (args.size() != 1) return std::nullopt;
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << usage << std::flush;
  } else if (args[0] == "--version" || args[0] == "-V") {
    std::cout << name << ' ' << version << '\n' << std::flush;
  } else {
    return std::nullopt;
  }
  return std::cout ? 0 : 1;
}

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_PROGRAM_INFO_H_
