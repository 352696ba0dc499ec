#include "startup/hand_off.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"
#include "util/cp850.h"

namespace texlista::startup {

std::string CriteriaFileContent(const forms::FormDefinition& form) {
  std::string content;
  for (int s = 1; s <= form.ScreenCount(); ++s) {
    const forms::Screen& screen = form.GetScreen(s);
    for (int j = 1; j <= screen.FieldCount; ++j) {
      content += form.GetField(s, j).Value;
      content += "\r\n";
    }
  }
  return content;
}

HandOffStatus WriteCriteriaFile(const forms::FormDefinition& form, std::string_view tmp_dir) {
  const std::string path = std::string(tmp_dir) + std::string(kCriteriaFile);
  const util::Status written = platform::ReplaceFile(path, CriteriaFileContent(form));
  if (written.ok()) return HandOffStatus::Done();
  return HandOffStatus::Failed(path, written.reason());
}

std::optional<std::string> FindListingProgram(std::string_view exe_dir) {
  std::optional<std::string> found;
  for (const char* name : {"TEXIMPRA.EXE", "TEXIMPRA"}) {
    const std::string path = platform::HostPath(std::string(exe_dir) + name).string();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::access(path.c_str(), X_OK) == 0) return path;
    if (!found) found = path;
  }
  return found;
}

HandOffStatus RunListingProgram(const std::string& host_path) {
  const util::Result<platform::ChildEnd> run =
      platform::RunProgram(host_path, {}, platform::ProgramLookup::kAsGiven);
  if (run.ok()) return HandOffStatus::Done();
  return HandOffStatus::Failed(util::FromUtf8(host_path), run.status().reason());
}

HandOffResult HandOverCriteria(const forms::FormDefinition& form, std::string_view tmp_dir,
                               ListingProgram& listing) {
  HandOffStatus written = WriteCriteriaFile(form, tmp_dir);
  // An earlier pent.tmp may still be there: it is not what the operator has just confirmed.
  if (!written.Ok) return {HandOff::kNotWritten, std::move(written)};
  ListingResult run = listing.Run();
  switch (run.Outcome) {
    case ListingOutcome::kRan:
      return {HandOff::kListed, HandOffStatus::Done()};
    case ListingOutcome::kMissing:
      return {HandOff::kLeftForSuite, HandOffStatus::Done()};
    case ListingOutcome::kNotStarted:
      break;
  }
  return {HandOff::kNotStarted, std::move(run.Status)};
}

}  // namespace texlista::startup
