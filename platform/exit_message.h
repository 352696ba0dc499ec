// A last word for standard error when the process ends through std::exit: the reason a program
// stopped must outlive its screen, which the terminal's restore takes away.
//
// std::exit runs its hooks in the reverse order of their registration, and the terminal console
// registers its restore when it opens. PrepareExitMessage, called before that, therefore puts the
// message after the restore, on the shell's screen. One thread; the text is UTF-8.
#ifndef TEXLISTA_PLATFORM_EXIT_MESSAGE_H_
#define TEXLISTA_PLATFORM_EXIT_MESSAGE_H_

#include <string>
#include <string_view>

namespace texlista::platform {

// Registers the hook that writes the message; later calls do nothing.
void PrepareExitMessage();

// The message to write at exit, one line; replaces an earlier one. Empty: nothing is written.
void SetExitMessage(std::string_view text);
const std::string& PendingExitMessage();

}  // namespace texlista::platform

#endif  // TEXLISTA_PLATFORM_EXIT_MESSAGE_H_
