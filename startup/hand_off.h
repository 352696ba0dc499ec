// Hands accepted criteria to the suite's listing program.
//
// The criteria go to TmpDir + "pent.tmp": the Value of every field of every screen, screens in
// order and fields in order within each, one value a line, each its full Width followed by CR LF.
// The file is written under a temporary name and renamed, so the listing program never reads
// half of it. The listing program is ExeDir + "TEXIMPRA" (".EXE" or none, any letter case); it
// runs as a child, without a shell, with the terminal lent to it, and the dialogue starts again
// when it ends.
#ifndef TEXLISTA_STARTUP_HAND_OFF_H_
#define TEXLISTA_STARTUP_HAND_OFF_H_

#include <optional>
#include <string>
#include <string_view>

#include "forms/form.h"

namespace texlista::startup {

// The content of the criteria file for `form`.
std::string CriteriaFileContent(const forms::FormDefinition& form);

// Writes the criteria file into `tmp_dir` (a directory prefix). False when it could not be written.
bool WriteCriteriaFile(const forms::FormDefinition& form, std::string_view tmp_dir);

// The host path of the listing program in `exe_dir`, when there is one that can be run.
std::optional<std::string> FindListingProgram(std::string_view exe_dir);

// Runs `host_path` as a child process without a shell and waits for it. Returns its exit
// status, or -1 when it could not be started.
int RunChildProgram(const std::string& host_path);

// What the main sequence calls after a confirmed screen 1.
class ListingProgram {
 public:
  virtual ~ListingProgram() = default;
  // Runs the listing program on the criteria file; false when there is no listing program.
  virtual bool Run() = 0;
};

}  // namespace texlista::startup

#endif  // TEXLISTA_STARTUP_HAND_OFF_H_
