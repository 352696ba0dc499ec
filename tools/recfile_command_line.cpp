// The command line of recfile: which command, its file names, its options.
#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/recfile.h"

namespace texlista::tools {
namespace {

// The parsed command line: file names in the order given, and options by name. The transparent
// comparator lets Option and contains look up a string_view without building a std::string.
struct Arguments {
  std::vector<std::string> Files;
  std::map<std::string, std::string, std::less<>> Options;  // "--owner" -> "NAME"; a switch -> ""

  // Returns the fallback only when the option was not given; a switch that was given yields "".
  std::string Option(std::string_view name, std::string fallback = "") const {
    auto it = Options.find(name);
    return it == Options.end() ? fallback : it->second;
  }
};

// One row of the command table. Files is the exact number of file names the command takes, Options
// the options that take a value, Required those that must appear, and Switches those that take
// none. Run receives the value of NumberOption, or 0 when the command has none.
struct Command {
  const char* Name;
  std::size_t Files;
  std::vector<std::string_view> Options;
  std::vector<std::string_view> Required;
  std::vector<std::string_view> Switches;  // options that take no value
  const char* Usage;
  util::Status (*Run)(const Arguments&, RecfileIo&, int number);
  const char* NumberOption;  // the option read as a whole number, if any
};

// Accepts only text that is entirely a non-negative decimal int. "12x" fails because parsing stops
// at 'x', "-3" parses but is negative, and a value beyond int gives result_out_of_range.
bool Number(std::string_view text, int* value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size() && *value >= 0;
}

// RunRecfile searches this table in order for the row whose Name equals the first argument.
const Command kCommands[] = {
    {"create", 2, {"--owner"}, {}, {}, "create FILE DEFINITION.xdf [--owner NAME]",
     [](const Arguments& a, RecfileIo& io, int) {
       return CreateCommand(a.Files[0], a.Files[1], a.Option("--owner"), io);
     },
     nullptr},
    {"load", 2, {"--owner"}, {}, {"--exclusive"}, "load FILE INPUT [--exclusive] [--owner NAME]",
     [](const Arguments& a, RecfileIo& io, int) {
       // Only the presence of the switch matters; the parser stores it with an empty value.
       const LoadMode mode = a.Options.contains("--exclusive") ? LoadMode::kExclusive : LoadMode::kShared;
       return LoadCommand(a.Files[0], a.Files[1], a.Option("--owner"), mode, io);
     },
     nullptr},
    {"save", 2, {"--key", "--owner"}, {}, {}, "save FILE OUTPUT [--key N] [--owner NAME]",
     [](const Arguments& a, RecfileIo& io, int key) {
       return SaveCommand(a.Files[0], a.Files[1], key, a.Option("--owner"), io);
     },
     "--key"},
    {"copy", 2, {"--owner"}, {}, {}, "copy SOURCE DESTINATION [--owner NAME]",
     [](const Arguments& a, RecfileIo& io, int) {
       return CopyCommand(a.Files[0], a.Files[1], a.Option("--owner"), io);
     },
     nullptr},
    {"stat", 1, {"--owner"}, {}, {}, "stat FILE [--owner NAME]",
     [](const Arguments& a, RecfileIo& io, int) {
       return StatCommand(a.Files[0], a.Option("--owner"), io);
     },
     nullptr},
    {"check", 1, {}, {}, {}, "check FILE",
     [](const Arguments& a, RecfileIo& io, int) { return CheckCommand(a.Files[0], io); },
     nullptr},
    {"define", 2, {}, {}, {}, "define OUTPUT.xdf INPUT.def",
     [](const Arguments& a, RecfileIo& io, int) {
       return DefineCommand(a.Files[0], a.Files[1], io);
     },
     nullptr},
    {"hold", 1, {"--seconds", "--owner"}, {"--seconds"}, {}, "hold FILE --seconds S [--owner NAME]",
     [](const Arguments& a, RecfileIo& io, int seconds) {
       return HoldCommand(a.Files[0], seconds, a.Option("--owner"), io);
     },
     "--seconds"},
};

// Writes one line on the error stream, adding the command's usage or else the list of commands,
// and returns the usage exit code 2.
int Usage(RecfileIo& io, const std::string& problem, const Command* command) {
  io.Err << "recfile: " << problem;
  if (command != nullptr) {
    io.Err << " (usage: recfile " << command->Usage << ")";
  } else {
    io.Err << " (commands: create, define, load, save, copy, stat, check, hold)";
  }
  io.Err << '\n' << std::flush;
  return kExitUsage;
}

}  // namespace

int RunRecfile(const std::vector<std::string>& args, RecfileIo& io) {
  if (args.empty()) return Usage(io, "no command given", nullptr);
  const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const Command& c) { return args[0] == c.Name; });
  if (command == std::end(kCommands)) return Usage(io, "unknown command " + args[0], nullptr);

  Arguments parsed;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Any argument that does not start with "--" is a file name, so "-x" or "-" counts as a file.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      parsed.Files.push_back(arg);
      continue;
    }
    // A value may follow '=' in the same argument or come as the next argument. The next argument
    // is taken even if it begins with "--", so "--owner --key" gives owner the value "--key".
    const std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    std::string value;
    // Switches are matched before any value is read, so "--exclusive FILE" leaves FILE as a file
    // name.
    if (std::find(command->Switches.begin(), command->Switches.end(), name) != command->Switches.end()) {
      if (equals != std::string::npos) return Usage(io, name + " takes no value", command);
      parsed.Options[name] = "";
      continue;
    }
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return Usage(io, name + " needs a value", command);
    }
    // An unknown option is reported only after its value has been taken, so "--bogus" at the end
    // reports that it needs a value.
    if (std::find(command->Options.begin(), command->Options.end(), name) ==
        command->Options.end()) {
      return Usage(io, args[0] + " has no option " + name, command);
    }
    parsed.Options[name] = value;
  }
  // The count is checked after every argument has been read, so files and options may come in any
  // order.
  if (parsed.Files.size() != command->Files) {
    return Usage(io, args[0] + " takes " + std::to_string(command->Files) +
                         (command->Files == 1 ? " file name" : " file names"),
                 command);
  }
  for (std::string_view required : command->Required) {
    if (!parsed.Options.contains(required)) {
      return Usage(io, args[0] + " needs " + std::string(required), command);
    }
  }
  int number = 0;
  if (command->NumberOption != nullptr) {
    // With no option given the text is "0": save without --key writes in the order of key 0.
    const std::string text = parsed.Option(command->NumberOption, "0");
    if (!Number(text, &number)) {
      return Usage(io, std::string(command->NumberOption) + " takes a whole number, not " + text,
                   command);
    }
  }
  const util::Status done = command->Run(parsed, io, number);
  if (done.ok()) return kExitOk;
  // The command's failure reason is told here as one line, and the exit code is 1.
  io.Err << "recfile: " << done.reason() << '\n' << std::flush;
  return kExitFailed;
}

}  // namespace texlista::tools
