// A fresh working copy of the shipped installation, prepared by scripts/prepare-installation.sh
// from the sources of this checkout with the tools of this build, for tests and benchmarks that
// run the program on it. Only code compiled with TEXLISTA_SOURCE_ROOT and TEXLISTA_BUILD_ROOT
// defined (the test and benchmark binaries) may include this.
#ifndef TEXLISTA_TESTING_INSTALLATION_H_
#define TEXLISTA_TESTING_INSTALLATION_H_

#include <cstdlib>
#include <string>

#include "testing/temp_dir.h"

namespace texlista::testing {

class Installation {
 public:
  explicit Installation(const std::string& language = "CAT") {
    const std::string command = "'" TEXLISTA_SOURCE_ROOT "/scripts/prepare-installation.sh' '" +
                                (dir_.Path() / "inst").string() + "' " + language +
                                " '" TEXLISTA_BUILD_ROOT "' > /dev/null 2>&1";
    ready_ = std::system(command.c_str()) == 0;
  }

  bool Ready() const { return ready_; }
  // The folders as the session's variables want them: ending in a separator.
  std::string Root() const { return (dir_.Path() / "inst" / "root").string() + "/"; }
  std::string Tmp() const { return (dir_.Path() / "inst" / "tmp").string() + "/"; }

 private:
  TempDir dir_;
  bool ready_ = false;
};

}  // namespace texlista::testing

#endif  // TEXLISTA_TESTING_INSTALLATION_H_
