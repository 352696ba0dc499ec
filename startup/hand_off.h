// Hands accepted criteria to the suite's listing program.
//
// The criteria go to TmpDir + "pent.tmp": the Value of every field of every screen, screens in
// order and fields in order within each, one value a line, each its full Width followed by CR LF.
// The file is written under a temporary name and renamed, so the listing program never reads
// half of it. The listing program is ExeDir + "TEXIMPRA" (".EXE" or none, any letter case); it
// runs as a child, without a shell, with the terminal lent to it, and the dialogue starts again
// when it ends.
//
// The listing program only ever runs on criteria written in the same attempt: when pent.tmp
// cannot be written nothing is run, whatever an earlier pent.tmp holds. Every failure carries
// what failed (the file or the program) and why, for the operator's message.
//
// A listing program that ends with another code than 0, or by a signal, made no listing: what it
// writes to its standard error reaches the terminal as it comes, and its last lines are kept to
// tell the operator why.
#ifndef TEXLISTA_STARTUP_HAND_OFF_H_
#define TEXLISTA_STARTUP_HAND_OFF_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "platform/process.h"

namespace texlista::startup {

inline constexpr std::string_view kCriteriaFile = "pent.tmp";

// The content of the criteria file for `form`.
std::string CriteriaFileContent(const forms::FormDefinition& form);

// Whether a file was written or a program started; when not, Subject names the file or program
// (as a system path) and Reason says why, both code page 850.
struct [[nodiscard]] HandOffStatus {
  bool Ok = true;
  std::string Subject;
  std::string Reason;
  static HandOffStatus Done() { return {}; }
  static HandOffStatus Failed(std::string subject, std::string reason) {
    return {false, std::move(subject), std::move(reason)};
  }
};

// Writes the criteria file into `tmp_dir` (a directory prefix), replacing any earlier one; an
// earlier file is left as it was when the new one cannot be written.
HandOffStatus WriteCriteriaFile(const forms::FormDefinition& form, std::string_view tmp_dir);

// The host path of the listing program in `exe_dir`, when there is a file of that name: an
// executable one first, else one that cannot be run (so that the operator learns why).
std::optional<std::string> FindListingProgram(std::string_view exe_dir);

// How a listing program that ran ended when it made no listing.
struct ListingFailure {
  platform::ChildEnd End;
  std::vector<std::string> LastErrorLines;  // its last lines on standard error, code page 850
};

inline constexpr std::size_t kErrorLinesShown = 5;

// The last `count` lines of what a program wrote to its standard error, fit to be shown: a line
// shows what a terminal would have left of it (after its last carriage return), escape sequences
// and other control characters are dropped, trailing blanks and blank lines too.
std::vector<std::string> LastErrorLines(std::string_view written, std::size_t count);

// What became of a run of the listing program.
enum class ListingOutcome {
  kRan,         // the listing program ran and ended with 0
  kMissing,     // there is no listing program: the criteria are left for the suite
  kNotStarted,  // there is one, but it could not be started; see Status
  kFailed,      // it ran, but ended with another code or by a signal; see Status and Failure
};
struct ListingResult {
  ListingOutcome Outcome = ListingOutcome::kRan;
  HandOffStatus Status;   // for kNotStarted and kFailed: Subject names the program
  ListingFailure Failure = {};  // for kFailed
};

// Runs the listing program at `host_path` as a child, without a shell, and waits for it.
ListingResult RunListingProgram(const std::string& host_path);

// What the main sequence calls after a confirmed screen 1.
class ListingProgram {
 public:
  virtual ~ListingProgram() = default;
  // Runs the listing program on the criteria file just written.
  virtual ListingResult Run() = 0;
};

// One attempt at handing the criteria over: writes them, then runs `listing` on them when the
// file was written.
enum class HandOff { kListed, kLeftForSuite, kNotWritten, kNotStarted, kListingFailed };
struct HandOffResult {
  HandOff Outcome = HandOff::kListed;
  HandOffStatus Status;    // the failure, for kNotWritten, kNotStarted and kListingFailed
  ListingFailure Failure = {};  // for kListingFailed
};
HandOffResult HandOverCriteria(const forms::FormDefinition& form, std::string_view tmp_dir,
                               ListingProgram& listing);

}  // namespace texlista::startup

#endif  // TEXLISTA_STARTUP_HAND_OFF_H_
