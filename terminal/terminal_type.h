// Whether the terminal TERM names can show the console, asked before the terminal is touched.
//
// The console writes its own escape sequences (terminal/dialect.h), so the machine's terminal
// descriptions (terminfo) are not read for them; they only tell whether the type is one this
// machine knows and whether it can move its cursor. Refused: no TERM, a name that no terminfo
// folder describes, and a description without cursor addressing (dumb, hardcopy terminals). A
// description in a form this check cannot read counts as one that can: it proves nothing.
// Never refused, with or without a description: the families known to take the console's
// sequences (xterm*, screen*, tmux*, rxvt*, kitty*, foot*, alacritty*, st*, linux*, the VT100 to
// VT500 series, and a few other emulators that follow xterm).
//
// The folders are searched as the curses library does: $TERMINFO, ~/.terminfo, each folder of
// $TERMINFO_DIRS, then /etc/terminfo, /lib/terminfo and /usr/share/terminfo; in each, an entry is
// FOLDER/x/xterm (the first letter) or FOLDER/78/xterm (its code in hex).
#ifndef TEXLISTA_TERMINAL_TERMINAL_TYPE_H_
#define TEXLISTA_TERMINAL_TERMINAL_TYPE_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "util/status.h"

namespace texlista::terminal {

// The variables that say where terminal descriptions are; empty when unset.
struct TerminfoVariables {
  std::string Terminfo;      // TERMINFO
  std::string Home;          // HOME
  std::string TerminfoDirs;  // TERMINFO_DIRS, folders separated by ':'
};

TerminfoVariables TerminfoVariablesOfEnvironment(const platform::Environment& environment);

// The folders to search, in order, the machine's own last.
std::vector<std::filesystem::path> TerminfoFolders(const TerminfoVariables& variables);

// Fails, with a reason that starts "TERM=<term>: ", when the console cannot run on `term`.
[[nodiscard]] util::Status CheckTerminalType(std::string_view term,
                                             const std::vector<std::filesystem::path>& folders);

// What a compiled terminal description says, as far as the check needs it.
enum class TerminfoEntry { kUnreadable, kCursorAddressing, kNoCursorAddressing };
TerminfoEntry ReadTerminfoEntry(std::string_view bytes);

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_TERMINAL_TYPE_H_
