// The program takes no command line; only --help and --version are answered before anything of
// the session or the terminal is touched.
#include <cstdio>
#include <string_view>

#include "startup/program.h"

namespace {

// Shared by both outputs: printed to stdout for help, and after the unknown-option line on stderr.
constexpr const char* kUsage =
    "usage: texlista [--help | --version]\n"
    "\n"
    "Enters and checks, on the terminal, the criteria of a listing of stored texts and hands\n"
    "them to the listing program TEXIMPRA. Everything else comes from the environment:\n"
    "  KIVROOT  the installation's root folder, ending in a separator (/srv/kiv/)\n"
    "  KIVEXE   the folder of the suite's programs, where TEXIMPRA is looked for\n"
    "  KIVTMP   the session's temporary folder (Sessio.ini, OrvoTerm.ini, pent.tmp)\n"
    "  NO_COLOR when set and not empty, no colour: plain, bold and reverse text instead\n"
    "\n"
    "Exit codes: 0 screen 1 was left; 2 the form is missing or broken, there is no usable\n"
    "terminal, or the command line is wrong; 3 a record file could neither be opened nor\n"
    "created; 4 the criteria could not be written to pent.tmp; 5 the listing program could\n"
    "not be started; 6 the listing program failed; 128+n ended by signal n.\n"
    "See texlista(1).\n";

}  // namespace

int main(int argc, char** argv) {
  // Only a lone argument is matched, so "--help x" (argc 3) falls through and is refused as the
  // unknown option "--help".
  if (argc == 2) {
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      // A usage text whose write cannot be flushed ends with 1, not 0, so a lost answer is not
      // reported as success.
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (option == "--version" || option == "-V") {
      // TEXLISTA_VERSION must expand to a string literal, since it is joined to the neighbouring
      // literals at compile time.
      std::fputs("texlista " TEXLISTA_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  if (argc > 1) {
    std::fprintf(stderr, "texlista: unknown option %s\n%s", argv[1], kUsage);
    // Exit code 2 covers both a wrong command line and a missing or broken form.
    return texlista::startup::kExitBadForm;
  }
  return texlista::startup::RunProgram();
}
