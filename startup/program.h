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

namespace texlista::startup {

// Exit codes of the process.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitBadForm = 2;  // the form is missing or broken, or there is no terminal

// Loads RootDir + "FORMS\" + ProgramId + ".PNL" with its texts in the session's language and
// the working date as the default of screen 1's first field.
forms::FormLoadResult LoadProgramForm(session::Session& session);

// Everything after the form is loaded, on a console the caller owns: opens the record files,
// runs screen 1 until it is left without a confirmed listing (or the listing program is missing),
// closes everything. Returns the exit code. A record file that can neither be opened nor created
// ends the process from inside (the record layer's fatal end).
int RunDialogue(session::Session& session, forms::FormDefinition& form, console::Console& console,
                recordmanager::RecordManager& record_manager, ListingProgram& listing);

// The whole program against the process's environment, the system clock, the terminal and the
// record manager engine; returns the process's exit code.
int RunProgram();

}  // namespace texlista::startup

#endif  // TEXLISTA_STARTUP_PROGRAM_H_
