#include "input/active_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace texlista::input {
namespace {

struct Command {
  const char* Command;
  const char* Keys;
};

struct Case {
  const char* Name;
  std::vector<Command> Commands;
  // Keys looked up afterwards, with what each returns (nothing: not listed).
  std::vector<std::pair<KeyCode, std::optional<KeyCode>>> Lookups;
  bool Empty;
};

TEST(ActiveKeysTest, CommandsAndLookup) {
  const std::optional<KeyCode> none;
  const std::vector<Case> cases = {
      {"pair: End returned as Esc",
       {{"+ea", "4f00=1b,4d00"}},
       {{kEnd, kEsc}, {kRight, kRight}, {kEsc, none}},
       false},
      {"upper-case letters, others ignored", {{"A?x", "3B00"}}, {{kF1, kF1}}, false},
      {"empty key text adds nothing", {{"a", ""}}, {{0, none}}, true},
      {"e empties whatever the key text", {{"a", "1b"}, {"e", "4d00"}}, {{kEsc, none}}, true},
      {"a appends to what is there", {{"a", "1b"}, {"a", "d"}}, {{kEsc, kEsc}, {kEnter, kEnter}},
       false},
      {"first of two entries wins", {{"a", "1b=d,1b"}}, {{kEsc, kEnter}}, false},
      {"d removes the first duplicate with its translation",
       {{"a", "4d00=1,4d00=2"}, {"d", "4d00"}},
       {{kRight, 2}},
       false},
      {"d skips unlisted keys", {{"a", "1b"}, {"d", "4d00,1b"}}, {{kEsc, none}}, true},
      {"matching is by whole entries",
       {{"a", "4d00,0000"}},
       {{0x004D, none}, {0x0000, 0}},
       false},
      {"only the low 16 bits count; F11 is negative",
       {{"a", "8500,12345=3b00"}},
       {{-31488, -31488}, {0x2345, kF1}},
       false},
      {"parsing stops at the first non-digit", {{"a", "4d00x1,=1b"}}, {{kRight, kRight}, {0, 27}},
       false},
      {"+ + - -: the first - restores what the first + saved",
       {{"a", "1b"}, {"+", ""}, {"a", "d"}, {"+", ""}, {"a", "3e00"}, {"-", ""}, {"-", ""}},
       {{kEsc, kEsc}, {kEnter, none}, {kF4, none}},
       false},
      {"- without a saved level does nothing", {{"a", "1b"}, {"-", ""}}, {{kEsc, kEsc}}, false},
      {"save, replace, restore",
       {{"a", "1b"}, {"+ea", "d"}, {"-", ""}},
       {{kEsc, kEsc}, {kEnter, none}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ActiveKeys keys;
    for (const Command& command : c.Commands) keys.KeyListCommand(command.Command, command.Keys);
    for (const auto& [key, returned] : c.Lookups) {
      EXPECT_EQ(keys.Lookup(key), returned) << "key " << key;
      EXPECT_EQ(keys.IsListed(key), returned.has_value()) << "key " << key;
    }
    EXPECT_EQ(keys.Empty(), c.Empty);
  }
}

TEST(ActiveKeysTest, InputMaskFromHUntilV) {
  ActiveKeys keys;
  EXPECT_EQ(keys.InputMask(), 0);
  keys.KeyListCommand("h", "");
  EXPECT_EQ(keys.InputMask(), 'X');
  keys.KeyListCommand("a", "1b");
  EXPECT_EQ(keys.InputMask(), 'X');
  keys.KeyListCommand("V", "");
  EXPECT_EQ(keys.InputMask(), 0);
  keys.KeyListCommand("hv", "");
  EXPECT_EQ(keys.InputMask(), 0);
}

// A field's lists with the level saved before them, as the screen dialogue leaves them; then a
// pop-up's scope that replaces them, saves and masks. After it, the field's lists, the saved level
// and the mask are as they were, whether the scope ends normally or by an exception.
TEST(ActiveKeysTest, AScopePutsBackListsLevelAndMask) {
  for (const bool thrown : {false, true}) {
    SCOPED_TRACE(thrown ? "thrown" : "normal");
    ActiveKeys keys;
    keys.KeyListCommand("a", "1b");
    keys.KeyListCommand("+ea", "d,4800");
    try {
      ActiveKeysScope scope(keys);
      keys.KeyListCommand("ea", "3e00");
      keys.KeyListCommand("-", "");  // hands the level back, as a pop-up's own "-" would
      keys.KeyListCommand("h+", "");
      if (thrown) throw 1;
    } catch (int) {
    }
    EXPECT_EQ(keys.Lookup(kEnter), kEnter);
    EXPECT_EQ(keys.Lookup(kUp), kUp);
    EXPECT_FALSE(keys.IsListed(kF4));
    EXPECT_FALSE(keys.IsListed(kEsc));
    EXPECT_EQ(keys.InputMask(), 0);
    keys.KeyListCommand("-", "");  // the level saved before the scope is still there
    EXPECT_EQ(keys.Lookup(kEsc), kEsc);
    EXPECT_FALSE(keys.IsListed(kEnter));
  }
}

}  // namespace
}  // namespace texlista::input
