/*
 * Tests the TERM check. Known terminal families pass without looking anything up. Other names are
 * judged from compiled terminfo entries found by name in the given folders, and every refusal
 * reason starts with "TERM=<name>: ". ReadTerminfoEntry is also tested on raw bytes, and
 * TerminfoFolders on the order it gives the folders: the environment variables first, then the
 * machine's own.
 */
#include "terminal/terminal_type.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"

namespace texlista::terminal {
namespace {

// Little-endian 16 bits; -1 becomes two 0xFF bytes.
void AppendShort(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

// A compiled description with auto_right_margin, columns#80, and 11 strings of which only
// carriage_return is set, and cursor_address when `cursor_address`.
std::string CompiledEntry(bool cursor_address, bool long_numbers = false) {
  // The NUL belongs to the names section, so its size here is 38 bytes.
  const std::string names = std::string("texlista-test|a terminal of the tests") + '\0';
  // carriage_return sits at offset 0 and cursor_address at offset 2, right after "\r" and its NUL.
  const std::string table = std::string("\r") + '\0' + "\x1b[%i%p1%d;%p2%dH" + '\0';
  std::string bytes;
  AppendShort(bytes, long_numbers ? 01036 : 0432);
  AppendShort(bytes, static_cast<int>(names.size()));
  AppendShort(bytes, 2);   // booleans
  AppendShort(bytes, 1);   // numbers
  AppendShort(bytes, 11);  // strings
  AppendShort(bytes, static_cast<int>(table.size()));
  bytes += names;
  // Two booleans: the first is off and the second is on.
  bytes += std::string("\0\1", 2);
  // The numbers start on an even offset; here 12 + 38 + 2 = 52 is already even, so no pad byte is
  // added.
  if (bytes.size() % 2 != 0) bytes += '\0';
  AppendShort(bytes, 80);
  // With long_numbers the magic differs and each number takes four bytes, so 80 is followed by a
  // zero high half.
  if (long_numbers) AppendShort(bytes, 0);
  for (int i = 0; i < 11; ++i) {
    // Index 2 points at offset 0 and index 10 at offset 2; every other index is -1, meaning unset.
    AppendShort(bytes, i == 2 ? 0 : i == 10 && cursor_address ? 2 : -1);
  }
  bytes += table;
  return bytes;
}

// Holds only for a failure whose reason starts with the TERM prefix and contains `why`.
bool IsRefusedAs(const util::Status& status, std::string_view term, std::string_view why) {
  const std::string& reason = status.reason();
  return !status.ok() && reason.starts_with("TERM=" + std::string(term) + ": ") &&
         reason.find(why) != std::string::npos;
}

constexpr std::string_view kNoCursor = "cannot position its cursor";
constexpr std::string_view kUnknown = "not known on this machine";

TEST(TerminalTypeTest, KnownFamiliesPassWithoutAnyDescription) {
  for (const char* term :
       {"xterm", "xterm-256color", "xterm-kitty", "screen.xterm-256color", "tmux-256color",
        "rxvt-unicode-256color", "kitty", "foot", "foot-extra", "alacritty", "st-256color", "st",
        "linux", "linux-16color", "vt100", "vt220-8bit", "vt420", "putty-256color",
        "gnome-256color", "konsole", "wezterm"}) {
    EXPECT_TRUE(CheckTerminalType(term, {}).ok()) << term;
  }
  for (const char* term : {"vt52", "stterm-ish", "texlista-test"}) {
    EXPECT_TRUE(IsRefusedAs(CheckTerminalType(term, {}), term, kUnknown)) << term;
  }
  EXPECT_TRUE(IsRefusedAs(CheckTerminalType("dumb", {}), "dumb", kNoCursor));
  // An empty TERM is refused the same way as dumb.
  EXPECT_TRUE(IsRefusedAs(CheckTerminalType("", {}), "", kNoCursor));
}

TEST(TerminalTypeTest, DescriptionsDecideForOtherTypes) {
  testing::TempDir dir;
  const std::filesystem::path folder = dir.Path() / "terminfo";
  dir.Write("terminfo/t/texlista-cup", CompiledEntry(true));
  dir.Write("terminfo/74/texlista-hex", CompiledEntry(true));  // 't' is 0x74
  dir.Write("terminfo/t/texlista-long", CompiledEntry(true, /*long_numbers=*/true));
  dir.Write("terminfo/t/texlista-nocup", CompiledEntry(false));
  // 40 bytes end inside the names section, which only ends at byte 50.
  dir.Write("terminfo/t/texlista-short", CompiledEntry(true).substr(0, 40));
  dir.Write("terminfo/t/texlista-text", "not a compiled entry");
  // Only a name is looked up, never a path that TERM would make; a folder is no entry.
  dir.Write("terminfo/t/t/texlista-cup", CompiledEntry(true));
  dir.Write("terminfo/t/texlista-folder/entry", CompiledEntry(true));
  // A folder that does not exist comes first, and the search is expected to move on past it.
  const std::vector<std::filesystem::path> folders = {dir.Path() / "empty", folder};

  for (const char* term : {"texlista-cup", "texlista-hex", "texlista-long", "texlista-text"}) {
    // texlista-text is found but its bytes are not an entry, and it is still expected to pass.
    EXPECT_TRUE(CheckTerminalType(term, folders).ok()) << term;
  }
  EXPECT_TRUE(IsRefusedAs(CheckTerminalType("texlista-nocup", folders), "texlista-nocup", kNoCursor));
  for (const char* term : {"texlista-none", "t/texlista-cup", "texlista-folder", "..", "."}) {
    EXPECT_TRUE(IsRefusedAs(CheckTerminalType(term, folders), term, kUnknown)) << term;
  }
  // A control character in TERM would act on the terminal the message is shown on.
  EXPECT_TRUE(IsRefusedAs(CheckTerminalType("bad\x1b[2Jname", folders), "bad?[2Jname", kUnknown));

  EXPECT_EQ(ReadTerminfoEntry(CompiledEntry(true)), TerminfoEntry::kCursorAddressing);
  EXPECT_EQ(ReadTerminfoEntry(CompiledEntry(false, true)), TerminfoEntry::kNoCursorAddressing);
  EXPECT_EQ(ReadTerminfoEntry(CompiledEntry(true).substr(0, 40)), TerminfoEntry::kUnreadable);
}

TEST(TerminalTypeTest, FoldersFollowTheVariablesThenTheMachine) {
  const std::vector<std::filesystem::path> system = {"/etc/terminfo", "/lib/terminfo",
                                                     "/usr/share/terminfo"};
  auto with_system = [&system](std::vector<std::filesystem::path> folders) {
    folders.insert(folders.end(), system.begin(), system.end());
    return folders;
  };
  EXPECT_EQ(TerminfoFolders({}), system);
  // Empty entries in TerminfoDirs are dropped, and Home contributes its .terminfo.
  EXPECT_EQ(TerminfoFolders({.Terminfo = "/own", .Home = "/home/op", .TerminfoDirs = "/a::/b:"}),
            with_system({"/own", "/home/op/.terminfo", "/a", "/b"}));
  // Values that are empty add no folder at all.
  EXPECT_EQ(TerminfoFolders({.Terminfo = "", .Home = "", .TerminfoDirs = ":"}), system);
}

}  // namespace
}  // namespace texlista::terminal
