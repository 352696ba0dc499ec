#include "startup/program.h"

#include "platform/files.h"
#include "startup/session/session.h"

namespace texlista::startup {

int RunProgram(const platform::Environment& environment, const util::Clock& clock) {
  Session session(environment, clock, std::string(kProgramId));
  // The settings files were found through the folders as given; from here on the root is the
  // current folder as well as the prefix of every path the program builds.
  if (!session.Settings().RootDir.empty()) platform::ChangeDirectory(session.Settings().RootDir);
  return 0;
}

int RunProgram() {
  platform::ProcessEnvironment environment;
  util::SystemClock clock;
  return RunProgram(environment, clock);
}

}  // namespace texlista::startup
