/*
 * Tests the decoder by feeding whole byte strings and draining events first with no time passed
 * and then after the escape wait, so each case shows what decodes at once and what only the wait
 * decides. A second test feeds bytes over several calls to check that ESC, a split sequence and a
 * split UTF-8 character wait only kEscapeWaitMs and join across Feed calls.
 */
#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texlista::terminal {
namespace {

using console::KeyEvent;

constexpr int kLater = InputDecoder::kEscapeWaitMs;

// The keys `bytes` give, asked for at once and then once more after the escape wait.
std::vector<KeyEvent> Keys(std::string_view bytes) {
  InputDecoder decoder;
  decoder.Feed(bytes);
  std::vector<KeyEvent> keys;
  // The pass at kLater decides what the pass at 0 held back: a lone ESC becomes Esc only in the
  // second pass, and an unfinished sequence or character is dropped there.
  for (int elapsed : {0, kLater}) {
    while (auto event = decoder.Next(elapsed)) {
      EXPECT_EQ(event->Kind, console::InputEvent::Type::kKey);
      keys.push_back(event->Key);
    }
  }
  // Every case must leave no bytes held back once the wait has passed.
  EXPECT_FALSE(decoder.HasPartial());
  return keys;
}

const KeyEvent kEnter{13, 0x1C, 0};
const KeyEvent kEsc{27, 0x01, 0};

TEST(TerminalInputDecoderTest, BytesGiveTheirKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {"ascii", "aZ 9", {{'a', 0, 0}, {'Z', 0, 0}, {' ', 0, 0}, {'9', 0, 0}}},
      {"utf-8 to code page 850", "Çé─", {{0x80, 0, 0}, {0x82, 0, 0}, {0xC4, 0, 0}}},
      {"without a code page 850 byte", "a€😀b", {{'a', 0, 0}, {'b', 0, 0}}},
      {"enter", "\r\n", {kEnter, kEnter}},
      {"tab", "\t", {{9, 0x0F, 0}}},
      {"backspace", std::string("\x7f\x08"), {{8, 0x0E, 0}, {8, 0x0E, 0}}},
      {"ctrl+letter",
       "\x03\x16\x19",
       {{3, 0x2E, console::kLeftCtrl},
        {22, 0x2F, console::kLeftCtrl},
        {25, 0x15, console::kLeftCtrl}}},
      {"nul and file separators", std::string("\0\x1c\x1f", 3), {}},
      {"lone esc", "\x1b", {kEsc}},
      {"esc esc", "\x1b\x1b", {kEsc, kEsc}},
      {"csi dropped whole", "a\x1b[1;5Ab", {{'a', 0, 0}, {'b', 0, 0}}},
      {"ss3 dropped", "\x1bOPx", {{'x', 0, 0}}},
      {"sgr mouse dropped", "\x1b[<0;10;5M\x1b[<0;10;5mq", {{'q', 0, 0}}},
      {"old mouse with raw bytes dropped", "\x1b[M \xff\xfeq", {{'q', 0, 0}}},
      {"osc up to st dropped", "\x1b]52;c;YWJj\x1b\\z", {{'z', 0, 0}}},
      {"osc up to bel dropped", "\x1b]11;rgb:0/0/0\az", {{'z', 0, 0}}},
      {"alt+key dropped", "\x1bxy", {{'y', 0, 0}}},
      {"sequence broken by enter", "\x1b[12\r", {kEnter}},
      {"cut-off sequence dropped after the wait", "\x1b[1;", {}},
      {"malformed utf-8", "\xff\xc3(", {{'(', 0, 0}}},
      {"cut-off utf-8 dropped after the wait", "\xe2\x94", {}},
  };
  // In the case of a sequence broken by Enter, CR is below 0x20, so it ends the sequence without
  // belonging to it: ESC [ 1 2 is dropped and CR still gives Enter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Keys(c.bytes), c.keys);
  }
}

TEST(TerminalInputDecoderTest, EscWaitsForWhatFollowsOnlyTheEscapeWait) {
  InputDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.Next(0));
  EXPECT_FALSE(decoder.Next(kLater - 1));
  EXPECT_TRUE(decoder.HasPartial());
  // The rest of a sequence arriving in a second read still makes one sequence.
  decoder.Feed("[A");
  // The completed ESC [ A is dropped whole, so Next gives nothing, yet nothing is left pending.
  EXPECT_FALSE(decoder.Next(0));
  EXPECT_FALSE(decoder.HasPartial());

  decoder.Feed("\x1b");
  // The wait is measured from the last Feed, so a new lone ESC is decided as soon as kLater is
  // passed in.
  EXPECT_EQ(decoder.Next(kLater), console::InputEvent::OfKey(kEsc));

  // A character split between reads waits for its second byte.
  decoder.Feed("\xc3");
  EXPECT_FALSE(decoder.Next(0));
  decoder.Feed("\xa9");
  EXPECT_EQ(decoder.Next(0), console::InputEvent::OfKey({0x82, 0, 0}));

  decoder.Feed("abc");
  decoder.Clear();
  EXPECT_FALSE(decoder.Next(kLater));
}

}  // namespace
}  // namespace texlista::terminal
