// recfile: see tools/recfile.h. The executable answers --help and --version itself and hands
// every command to RunRecfile.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/program_info.h"
#include "tools/recfile.h"

namespace {

// The whole usage text, printed to stderr when the command line has no command or starts with an
// option, and handed to AnswerHelpOrVersion for --help.
constexpr const char* kUsage =
    "usage: recfile COMMAND ARGUMENTS...\n"
    "       recfile --help | --version\n"
    "\n"
    "  define OUT.xdf LAYOUT.def                  a definition file from a readable layout\n"
    "  create FILE DEFINITION.xdf [--owner NAME]  an empty record file (NAME: four characters)\n"
    "  load FILE INPUT [--exclusive] [--owner NAME]\n"
    "                                             adds the records of INPUT, all or none, while\n"
    "                                             programs have FILE open (--exclusive: only\n"
    "                                             when none has)\n"
    "  save FILE OUTPUT [--key N] [--owner NAME]  writes every record, in the order of key N\n"
    "  copy SOURCE DEST [--owner NAME]            a new file DEST with SOURCE's records, all\n"
    "                                             or none; either may be server:NAME\n"
    "  stat FILE [--owner NAME]                   record length, count, keys and segments\n"
    "  check FILE                                 exit code 0 only when the file is sound\n"
    "  hold FILE --seconds S [--owner NAME]       holds the file exclusively for S seconds\n"
    "\n"
    "Records in INPUT and OUTPUT are written \"length,bytes\" and CR LF, one a line.\n"
    "Exit codes: 0 done, 1 the command failed, 2 the command line is wrong. See recfile(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program's own name, is left out, so args[0] is the command.
  std::vector<std::string> args(argv + 1, argv + argc);
  // When AnswerHelpOrVersion has answered --help or --version, the value it returns is the exit
  // code; otherwise the arguments go on to RunRecfile.
  if (const auto answered =
          texlista::tools::AnswerHelpOrVersion(args, "recfile", kUsage, TEXLISTA_VERSION)) {
    return *answered;
  }
  // No command, or an option where the command belongs: the whole usage, not just the names.
  if (args.empty() || args[0].starts_with('-')) {
    // Only an option is named; an empty command line gets just the usage.
    if (!args.empty()) std::cerr << "recfile: unknown option " << args[0] << '\n';
    std::cerr << kUsage << std::flush;
    return texlista::tools::kExitUsage;
  }
  texlista::tools::RecfileIo io{std::cout, std::cerr};
  // Progress is drawn only when stderr is a terminal; when stderr is redirected to a file or a
  // pipe, it stays free of it.
  io.Progress = isatty(STDERR_FILENO) == 1;
  // RunRecfile's result is the process's exit code.
  return texlista::tools::RunRecfile(args, io);
}
