// F1: the help of a topic, either handed to the suite's document starter or paged in a window of
// the console.
//
// Routes, in order:
//   1. EnvironmentKind "WIN" with COMSPEC set: the command interpreter runs
//      COMSPEC /C DOCRUN AJUDA\<topic>.HTM and ShowHelp waits for it to end.
//   2. EnvironmentKind "WIN" without COMSPEC (a POSIX host): the desktop's opener (xdg-open) is
//      given the page's host path, when both exist and the opener succeeds.
//   3. Otherwise, and whenever the routes above cannot be taken, the text viewer pages
//      AJUDA\<topic>.HLP (help_page.h) in a double frame over rows 4 to ScreenRows - 3.
//
// The topic comes from a settings file (NomMenu), so it is never trusted, but any name a help
// file may have is a topic ("MENU$1", "\x80AIXA" in code page 850). It becomes part of a path only
// when it can name nothing outside AJUDA: no "\", "/", ":", "..", nor control characters. Any other
// topic, like a missing help file, opens the viewer empty, which Esc closes. The command
// interpreter of route 1 is given a topic only when it holds none of the characters it
// interprets; otherwise the viewer shows the text page. No route goes through a POSIX shell.
//
// Viewer keys: Down/Up a line, PgDn/PgUp a page, Home the first page, End the last, Esc leaves;
// F1 opens the suite menu's help (topic "QORDALIN") over the current one, except inside it.
// Keys are read straight from the console: no hot keys, no modifier translation, clicks ignored.
// The viewer pushes its window and colour on entry and restores both on Esc.
//
// The Screen, Session, Environment and ProcessRunner are start-up's and outlive the launcher.
#ifndef TEXLISTA_POPUPS_HELP_H_
#define TEXLISTA_POPUPS_HELP_H_

#include <functional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "platform/environment.h"
#include "popups/process_runner.h"
#include "session/session.h"

namespace texlista::popups {

// Where help files are, relative to the current folder (the installation's root).
inline constexpr std::string_view kHelpFolder = "AJUDA\\";
// The help of the suite's menu program, reachable with F1 from any help page.
inline constexpr std::string_view kMenuHelpTopic = "QORDALIN";

// True for a topic that may become part of a path below the help folder: not empty, without path
// separators ("\", "/", ":"), "..", or control characters.
bool IsSafeTopic(std::string_view topic);

// True for a safe topic the command interpreter would pass on as it stands: also without blanks
// and the characters the interpreter gives a meaning (, ; = & | < > ^ " % ! and parentheses).
bool IsPlainForInterpreter(std::string_view topic);

class HelpLauncher {
 public:
  // `help_folder` is a system path prefix ending in a separator; tests give a scratch folder.
  // The document starter's command line always names the page relative to the current folder,
  // as the suite's starter expects.
  HelpLauncher(console::Screen& screen, const session::Session& session,
               const platform::Environment& environment, ProcessRunner& runner,
               std::string help_folder = std::string(kHelpFolder))
      : screen_(screen),
        session_(session),
        environment_(environment),
        runner_(runner),
        help_folder_(std::move(help_folder)) {}

  // Shows the help of `topic` and returns when the document starter has ended or the operator
  // has left the viewer.
  void ShowHelp(std::string_view topic);

 private:
  // Routes 1 and 2; false when neither could take the page.
  bool StartDocument(std::string_view topic);
  void RunViewer(std::string_view topic);

  console::Screen& screen_;
  const session::Session& session_;
  const platform::Environment& environment_;
  ProcessRunner& runner_;
  std::string help_folder_;
};

// The F1 help for the dialogue, with the process's environment and real processes.
std::function<void(std::string_view)> MakeHelp(console::Screen& screen,
                                               const session::Session& session);
// The same with an environment, a runner and a help folder of the caller's; the environment and
// the runner must outlive the function.
std::function<void(std::string_view)> MakeHelp(console::Screen& screen,
                                               const session::Session& session,
                                               const platform::Environment& environment,
                                               ProcessRunner& runner,
                                               std::string help_folder = std::string(kHelpFolder));

}  // namespace texlista::popups

#endif  // TEXLISTA_POPUPS_HELP_H_
