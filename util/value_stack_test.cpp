/*
 * Tests ValueStack's byte layout and last-in, first-out order, number round trips at the limits of
 * each width, pops from damaged byte strings, and the cut of a text too long for its 16-bit
 * length.
 */
#include "util/value_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace texlista::util {
namespace {

using namespace std::string_literals;

TEST(ValueStack, EntriesComeBackLastFirst) {
  ValueStack stack;
  stack.PushValue("criteria");
  stack.PushNumber32(0x01020304);
  stack.PushValue("");
  stack.PushNumber16(-2);
  // Each entry is its bytes followed by a two-byte little-endian length. The 32-bit number is 4
  // bytes with length 4, the empty text is only its length 0, and -2 is FE FF with length 2.
  EXPECT_EQ(stack.Bytes(), "criteria\x08\x00"s
                           "\x04\x03\x02\x01\x04\x00"s
                           "\x00\x00"s
                           "\xFE\xFF\x02\x00"s);
  EXPECT_EQ(stack.PopNumber16(), -2);
  EXPECT_EQ(stack.PopValue(), "");
  EXPECT_EQ(stack.PopValue(), "\x04\x03\x02\x01"s);
  EXPECT_EQ(stack.PopValue(), "criteria");
  EXPECT_TRUE(stack.Empty());
  // Popping an empty stack gives an empty text and leaves the stack empty.
  EXPECT_EQ(stack.PopValue(), "");
  EXPECT_TRUE(stack.Empty());
}

TEST(ValueStack, NumbersRoundTrip) {
  ValueStack stack;
  for (const int32_t n : {0, 1, -1, 65535, -2147483647 - 1, 2147483647}) {
    stack.PushNumber32(n);
    EXPECT_EQ(stack.PopNumber32(), n);
  }
  for (const int16_t n : {int16_t{0}, int16_t{7}, int16_t{-32768}, int16_t{32767}}) {
    stack.PushNumber16(n);
    EXPECT_EQ(stack.PopNumber16(), n);
  }
  stack.PushValue("\x05");  // shorter than a number: the missing bytes count as 0
  EXPECT_EQ(stack.PopNumber32(), 5);
  EXPECT_TRUE(stack.Empty());
}

TEST(ValueStack, DamagedBytesAreNeverReadOutside) {
  struct Case {
    std::string Bytes;
    std::string Popped;
    std::string Left;
  };
  // Each damaged length is clamped to the bytes below it, so a claim of 9 or 65535 over two bytes
  // pops "ab". The intact case leaves the bytes under its entry.
  const Case cases[] = {
      {"\x07"s, "", ""},                      // not even a length
      {"ab\x09\x00"s, "ab", ""},              // says 9, holds 2
      {"ab\xFF\xFF"s, "ab", ""},
      {"xyab\x02\x00"s, "ab", "xy"},          // intact
  };
  for (const Case& c : cases) {
    ValueStack stack(c.Bytes);
    EXPECT_EQ(stack.PopValue(), c.Popped);
    EXPECT_EQ(stack.Bytes(), c.Left);
  }
}

TEST(ValueStack, ATextTooLongForItsLengthIsCut) {
  ValueStack stack;
  // 65545 bytes would need a length above 16 bits, so the push keeps the first 65535, and one pop
  // takes them all and empties the stack.
  stack.PushValue(std::string(ValueStack::kMaxEntryLength + 10, 'a'));
  EXPECT_EQ(stack.PopValue().size(), ValueStack::kMaxEntryLength);
  EXPECT_TRUE(stack.Empty());
}

}  // namespace
}  // namespace texlista::util
