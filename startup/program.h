// The program's main sequence: session set-up, the root folder, the form, the terminal, the
// three record files, screen 1 of the criteria, the hand-off of confirmed criteria to the
// listing program, and the shutdown.
#ifndef TEXLISTA_STARTUP_PROGRAM_H_
#define TEXLISTA_STARTUP_PROGRAM_H_

#include "console/console.h"
#include "forms/form.h"
#include "forms/form_loader.h"
#include "platform/environment.h"
#include "recordmanager/record_manager.h"
#include "startup/hand_off.h"
#include "session/session.h"
#include "util/clock.h"
#include "util/status.h"

namespace texlista::startup {

// Exit codes of the process:
//   0  screen 1 was left: with Esc, after the listings the operator asked for, or with the last
//      confirmed criteria left in pent.tmp for the suite (there is no listing program)
//   2  the form is missing or broken, or there is no terminal; nothing was shown
//   3  a record file could neither be opened nor created (records::kFatalExitCode)
//   4  the last confirmed criteria could not be written to pent.tmp; the operator was told and
//      then left screen 1; an earlier pent.tmp may still be there and is not theirs
//   5  the last confirmed criteria were written, but the listing program could not be started;
//      the operator was told and then left screen 1
//   6  the listing program ran on the last confirmed criteria but ended with another code than 0
//      or by a signal: no listing was made; the operator was told how it ended and the last lines
//      it wrote to its standard error, and then left screen 1
// A confirmation that is handed over later in the same run clears 4, 5 and 6. A run ended by a
// signal ends as the signal does (128 + its number in a shell).
inline constexpr int kExitNormal = 0;
inline constexpr int kExitBadForm = 2;
inline constexpr int kExitCriteriaNotWritten = 4;
inline constexpr int kExitListingNotStarted = 5;
inline constexpr int kExitListingFailed = 6;

// Loads RootDir + "FORMS\" + ProgramId + ".PNL" with its texts in the session's language and
// the working date as the default of screen 1's first field.
util::Result<forms::FormDefinition> LoadProgramForm(session::Session& session);

// Everything after the form is loaded, on a console the caller owns: opens the record files,
// runs screen 1 until it is left without a confirmed listing (or the listing program is missing),
// closes everything. Criteria that cannot be written, or a listing program that cannot be
// started or that fails, are shown to the operator with the file or program and the reason, and
// screen 1 comes back with its values. Returns the exit code. A record file that can neither be opened nor created
// ends the process from inside (the record layer's fatal end).
int RunDialogue(session::Session& session, forms::FormDefinition& form, console::Console& console,
                recordmanager::RecordManager& record_manager, ListingProgram& listing);

// The whole program against the process's environment, the system clock, the terminal and the
// record manager engine; returns the process's exit code.
int RunProgram();

}  // namespace texlista::startup

#endif  // TEXLISTA_STARTUP_PROGRAM_H_
