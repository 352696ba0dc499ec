// The terminal console on a pseudo terminal, typed at byte by byte: a click made while the
// program is busy is not acted on, one made while it waits is, keys typed while it is busy still
// arrive in their order, and none of this costs the terminal a mode switch.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "terminal/terminal_console.h"
#include "testing/pty_child.h"

namespace texlista::terminal {
namespace {

using console::InputEvent;

// A left click (press and release) in xterm's SGR encoding, at a 1-based row and column.
std::string Click(int row, int column) {
  const std::string at = std::to_string(column) + ";" + std::to_string(row);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

// One line a side sends the other through a pipe.
void Say(int fd, char what) { (void)!write(fd, &what, 1); }
bool Heard(int fd, char what) {
  pollfd p{fd, POLLIN, 0};
  char got = 0;
  return poll(&p, 1, 10000) == 1 && read(fd, &got, 1) == 1 && got == what;
}

// What the console hands out until the key `last`, as text ("key a", "click 5,10"), or what it
// gave before giving up after a few seconds.
std::string TakeUntilKey(console::Console& console, char last) {
  std::string got;
  for (int waits = 0; waits < 50; ++waits) {
    console.WaitForInput(100);
    for (InputEvent e = console.NextInputEvent(); e.Kind != InputEvent::Type::kNone;
         e = console.NextInputEvent()) {
      if (e.Kind == InputEvent::Type::kKey) {
        got += std::string("key ") + static_cast<char>(e.Key.Character) + "|";
        if (e.Key.Character == last) return got;
      } else {
        got += "click " + std::to_string(e.Mouse.Row) + "," + std::to_string(e.Mouse.Column) + "|";
      }
    }
  }
  return got + "gave up";
}

TEST(TerminalConsoleMouseTest, ClicksMadeWhileBusyAreDroppedAndKeysKept) {
  int to_child[2];
  int to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  auto child = testing::PtyChild::Start([&]() -> int {
    auto opened = TerminalConsole::Open("xterm");
    if (!opened.ok()) return 2;
    console::Console& console = **opened;
    std::string got;
    console.SetMouseReporting(console::kMouseRelease);  // waiting
    console.Flush();
    Say(to_parent[1], 'W');
    got += TakeUntilKey(console, '1');
    console.SetMouseReporting(0);  // busy
    Say(to_parent[1], 'B');
    if (!Heard(to_child[0], 'G')) return 3;
    console.SetMouseReporting(console::kMouseRelease);  // waiting again
    Say(to_parent[1], 'W');
    got += TakeUntilKey(console, '2');
    opened->reset();
    (void)!write(to_parent[1], got.data(), got.size());
    return 0;
  });
  ASSERT_NE(child, nullptr);
  close(to_child[0]);
  close(to_parent[1]);

  std::string output = child->ReadUntilQuiet(50, 500);
  ASSERT_TRUE(Heard(to_parent[0], 'W'));
  child->Write(Click(5, 10) + "1");
  output += child->ReadUntilQuiet(50, 500);
  ASSERT_TRUE(Heard(to_parent[0], 'B'));
  // Made while the program works: the clicks wait in the terminal with the keys among them.
  child->Write(Click(6, 11) + "a" + Click(7, 12) + "b");
  output += child->ReadUntilQuiet(200, 500);
  Say(to_child[1], 'G');
  ASSERT_TRUE(Heard(to_parent[0], 'W'));
  child->Write(Click(8, 13) + "2");
  EXPECT_EQ(child->Wait(), 0);

  std::string got(256, '\0');
  const ssize_t n = read(to_parent[0], got.data(), got.size());
  got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(got, "click 5,10|key 1|key a|key b|click 8,13|key 2|");
  close(to_child[1]);
  close(to_parent[0]);
  output += child->ReadUntilQuiet(50, 500);

  // Button reporting was asked for once, without movement, and never switched off meanwhile.
  auto count = [&output](const std::string& what) {
    std::size_t n = 0;
    for (auto at = output.find(what); at != std::string::npos; at = output.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\x1b[?1000h"), 1u);
  EXPECT_EQ(count("\x1b[?1003h"), 0u);
}

}  // namespace
}  // namespace texlista::terminal
