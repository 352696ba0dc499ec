#include "platform/exit_message.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace texlista::platform {
namespace {

void RestoreTheScreen() { std::fputs("[screen restored]\n", stderr); }

// The message comes after what was registered later (the terminal's restore), so it stays on the
// screen the program leaves; with no message nothing is written.
TEST(ExitMessageTest, IsWrittenAfterTheRestoreAndOnlyWhenSet) {
  for (const std::string& message : {std::string("texlista: DADES\\Textos (46)"), std::string()}) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(pipe_ends[1], STDERR_FILENO);
      close(pipe_ends[0]);
      PrepareExitMessage();
      std::atexit(RestoreTheScreen);
      SetExitMessage(message);
      std::exit(3);
    }
    close(pipe_ends[1]);
    std::string written;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) written.append(buffer, n);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(written, message.empty() ? "[screen restored]\n"
                                       : "[screen restored]\n" + message + "\n");
  }
}

}  // namespace
}  // namespace texlista::platform
