/*
 * Holds one process-wide message and registers, once, an std::atexit hook that writes it to
 * standard error with a newline when it is not empty. The string is allocated and never freed, so
 * the hook can still read it.
 */
#include "platform/exit_message.h"

#include <cstdio>
#include <cstdlib>

namespace texlista::platform {
namespace {

std::string& Message() {
  static std::string* message = new std::string();  // outlives every static destructor
  return *message;
}

void WriteAtExit() {
  if (Message().empty()) return;
  std::fprintf(stderr, "%s\n", Message().c_str());
  std::fflush(stderr);
}

}  // namespace

void PrepareExitMessage() {
  static const bool registered = [] {
    std::atexit(WriteAtExit);
    return true;
  }();
  (void)registered;
}

void SetExitMessage(std::string_view text) { Message() = std::string(text); }

const std::string& PendingExitMessage() { return Message(); }

}  // namespace texlista::platform
