/*
 * Checks the conversions of util/cp850.h: known characters both ways, round trips of every byte
 * from 0x20 up, replacement of characters without a byte and of broken UTF-8, and DecodeUtf8's
 * partial and malformed answers.
 */
#include "util/cp850.h"

#include <gtest/gtest.h>

namespace texlista::util {
namespace {

TEST(Cp850, SystemTextsBecomeCodePage850Bytes) {
  struct Case {
    const char* Utf8;
    std::string Cp850;
  } cases[] = {
      {"È", "\xD4"}, {"ç", "\x87"}, {"è", "\x8A"}, {"ñ", "\xA4"}, {"Ç", "\x80"},
      {"─", "\xC4"}, {"║", "\xBA"}, {"abc", "abc"}, {"g\xC3\xA8r", "g\x8A" "r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Utf8);
    EXPECT_EQ(FromUtf8(c.Utf8), c.Cp850);
    EXPECT_EQ(ToUtf8(c.Cp850), c.Utf8);
  }
}

TEST(Cp850, EveryPrintableByteSurvivesTheRoundTrip) {
  for (int b = 0x20; b < 0x100; ++b) {
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(FromUtf8(ToUtf8(byte)), byte) << "byte " << b;
  }
}

TEST(Cp850, CharactersWithoutAByteAndBrokenUtf8AreReplaced) {
  EXPECT_EQ(FromUtf8("a€b"), "a?b");         // the euro sign is not in code page 850
  EXPECT_EQ(FromUtf8("a€b", 0), "ab");
  EXPECT_EQ(FromUtf8("a\xC3"), "a?");         // cut short
  EXPECT_EQ(FromUtf8("\xC0\xAF"), "??");      // overlong
  // ED A0 80 decodes to U+D800 and is rejected. A0 and 80 then fail separately as lead bytes,
  // giving three replacements.
  EXPECT_EQ(FromUtf8("\xED\xA0\x80x"), "???x");  // a surrogate
  EXPECT_EQ(FromUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp850, DecodeTellsAPartialCharacterFromABrokenOne) {
  char32_t cp = 0;
  // The first two bytes of a three-byte character count as partial, so the result is 0.
  EXPECT_EQ(DecodeUtf8("\xE2\x94", &cp), 0);
  EXPECT_EQ(DecodeUtf8("\xE2\x94\x80", &cp), 3);
  EXPECT_EQ(cp, U'─');
  EXPECT_EQ(DecodeUtf8("\xFF", &cp), -1);
  EXPECT_EQ(DecodeUtf8("", &cp), 0);
}

}  // namespace
}  // namespace texlista::util
