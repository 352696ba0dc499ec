// The program's main sequence: session set-up, the root folder, the program's identity, and
// (as the subsystems arrive) the form, the record files and the criteria dialogue.
#ifndef TEXLISTA_STARTUP_PROGRAM_H_
#define TEXLISTA_STARTUP_PROGRAM_H_

#include "platform/environment.h"
#include "util/clock.h"

namespace texlista::startup {

// Runs the program against the given environment and clock; returns the process's exit code.
int RunProgram(const platform::Environment& environment, const util::Clock& clock);

// The same against the process's own environment and the system clock.
int RunProgram();

}  // namespace texlista::startup

#endif  // TEXLISTA_STARTUP_PROGRAM_H_
