/*
 * Writes the confirmed form's values to the criteria file, then finds and runs the listing program
 * and sorts how it ended into an outcome. HandOverCriteria fixes the order: WriteCriteriaFile
 * first, then, only on success, the ListingProgram's Run, whose ListingResult is mapped onto a
 * HandOff. RunListingProgram builds that result from the child's end and keeps LastErrorLines of
 * its standard error when it made no listing.
 */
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
  // Screens and fields are numbered from 1, and only fields up to each screen's FieldCount are
  // written; with FieldCounts 2 and 1 the file has three lines.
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
  // tmp_dir is a prefix, so it must already end in a separator.
  const std::string path = std::string(tmp_dir) + std::string(kCriteriaFile);
  const util::Status written = platform::ReplaceFile(path, CriteriaFileContent(form));
  if (written.ok()) return HandOffStatus::Done();
  return HandOffStatus::Failed(path, written.reason());
}

std::optional<std::string> FindListingProgram(std::string_view exe_dir) {
  std::optional<std::string> found;
  // TEXIMPRA.EXE is checked before TEXIMPRA. The first executable regular file wins; otherwise the
  // first regular file found is kept, so that starting it reports why it cannot run.
  for (const char* name : {"TEXIMPRA.EXE", "TEXIMPRA"}) {
    const std::string path = platform::HostPath(std::string(exe_dir) + name).string();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::access(path.c_str(), X_OK) == 0) return path;
    if (!found) found = path;
  }
  return found;
}

std::vector<std::string> LastErrorLines(std::string_view written, std::size_t count) {
  std::vector<std::string> lines;
  std::string line;
  const auto end_line = [&lines, &line] {
    // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased and not kept.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines.push_back(util::FromUtf8(line));
    line.clear();
  };
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    if (c == '\n') {
      end_line();
    } else if (c == '\r') {
      // A line end written as CR LF ends the line; a lone CR starts it again, as on a terminal.
      if (i + 1 < written.size() && written[i + 1] != '\n') line.clear();
    } else if (c == '\x1b') {
      // A control sequence (colours, mostly): ESC [ parameters, then its final byte.
      if (i + 1 < written.size() && written[i + 1] == '[') {
        // The loop leaves i on the final byte, in the range '@' to '~', and the outer ++i steps
        // past it. An ESC not followed by '[' is just dropped.
        for (i += 2; i < written.size() && (written[i] < '@' || written[i] > '~'); ++i) {
        }
      }
    } else if (c == '\t') {
      line += ' ';
    } else if (static_cast<unsigned char>(c) >= ' ' && c != '\x7f') {
      line += c;
    }
  }
  end_line();
  // Keeps only the last count lines: seven lines with count 5 drop the first two.
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<long>(count));
  return lines;
}

ListingResult RunListingProgram(const std::string& host_path) {
  const util::Result<platform::ChildEnd> run = platform::RunProgram(
      host_path, {}, platform::ProgramLookup::kAsGiven, platform::ChildErrors::kPassedOnAndKept);
  const std::string program = util::FromUtf8(host_path);
  if (!run.ok()) {
    return {ListingOutcome::kNotStarted, HandOffStatus::Failed(program, run.status().reason()), {}};
  }
  // Only a normal exit with code 0 counts as a listing; this function never reports kMissing.
  if (run->Exited() && run->ExitCode == 0) return {ListingOutcome::kRan, HandOffStatus::Done(), {}};
  return {ListingOutcome::kFailed, HandOffStatus::Failed(program, ""),
          {*run, LastErrorLines(run->ErrorTail, kErrorLinesShown)}};
}

HandOffResult HandOverCriteria(const forms::FormDefinition& form, std::string_view tmp_dir,
                               ListingProgram& listing) {
  HandOffStatus written = WriteCriteriaFile(form, tmp_dir);
  // An earlier pent.tmp may still be there: it is not what the operator has just confirmed.
  if (!written.Ok) return {HandOff::kNotWritten, std::move(written), {}};
  ListingResult run = listing.Run();
  switch (run.Outcome) {
    case ListingOutcome::kRan:
      return {HandOff::kListed, HandOffStatus::Done(), {}};
    case ListingOutcome::kMissing:
      return {HandOff::kLeftForSuite, HandOffStatus::Done(), {}};
    case ListingOutcome::kFailed:
      return {HandOff::kListingFailed, std::move(run.Status), std::move(run.Failure)};
    case ListingOutcome::kNotStarted:
      break;
  }
  return {HandOff::kNotStarted, std::move(run.Status), {}};
}

}  // namespace texlista::startup
