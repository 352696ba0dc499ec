// recfile: see tools/recfile.h.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/recfile.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  texlista::tools::RecfileIo io{std::cout, std::cerr};
  io.Progress = isatty(STDERR_FILENO) == 1;
  return texlista::tools::RunRecfile(args, io);
}
