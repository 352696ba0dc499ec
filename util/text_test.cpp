/*
 * Checks the text helpers case by case: ZeroPad's zero filling, cutting, dropped sign and
 * non-finite values, IsAllOf with bytes above 127 and out-of-range characters, the trims and
 * LastThree, and both folding modes. The folding tests sweep all 256 bytes. They check that
 * folding twice changes nothing, that bytes outside 64-237 are untouched and that the two tables
 * agree with each other.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace texlista::util {
namespace {

TEST(TextHelpersTest, ZeroPadKeepsTheRightmostDigits) {
  struct Case {
    double Value;
    int16_t Width;
    std::string_view Expected;
  };
  // In fixed form 1e20 is 21 digits, so width 22 shows all of it with one leading zero.
  const std::vector<Case> cases = {
      {7, 2, "07"},
      {0, 2, "00"},
      {2024, 4, "2024"},
      {12345, 4, "2345"},
      {-5, 2, "05"},
      {20240105, 8, "20240105"},
      {1.5, 4, "01.5"},
      {1e20, 22, "0100000000000000000000"},
      {5, 0, ""},
      {5, -3, ""},
      {std::numeric_limits<double>::quiet_NaN(), 3, "000"},
      {-std::numeric_limits<double>::infinity(), 2, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Value << " width " << c.Width);
    EXPECT_EQ(ZeroPad(c.Value, c.Width), c.Expected);
  }
  // The largest double is 309 digits in fixed form, which fits the 400-byte buffer; the widest
  // int16_t width keeps them all behind zeros, and only the length is checked.
  EXPECT_EQ(ZeroPad(std::numeric_limits<double>::max(), 32767).size(), 32767u);
}

TEST(TextHelpersTest, IsAllOfComparesEveryByte) {
  struct Case {
    std::string_view Text;
    int16_t Character;
    bool Expected;
  };
  // An empty text is true even for 300; -1 and 'a' + 256 lie outside 0-255, so they match no byte.
  const std::vector<Case> cases = {
      {"", 'x', true},
      {"", 300, true},
      {"   ", ' ', true},
      {"  x", ' ', false},
      {"x  ", ' ', false},
      {"\xDB\xDB", 0xDB, true},  // bytes above 127 are not sign-extended
      {"\xFF", -1, false},
      {"a", 'a' + 256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "\"" << c.Text << "\" of " << c.Character);
    EXPECT_EQ(IsAllOf(c.Text, c.Character), c.Expected);
  }
}

TEST(TextHelpersTest, TrimsOnlyBlanksAndKeepsTheLastThreeDigits) {
  struct Case {
    std::string_view Text, Trimmed, TrailingTrimmed;
  };
  // Tabs count as content: the last case loses only its trailing blank and keeps both tabs.
  for (const Case& c : {Case{"", "", ""}, Case{"   ", "", ""}, Case{" a b ", "a b", " a b"},
                        Case{"\ta\t ", "\ta\t", "\ta\t"}}) {
    EXPECT_EQ(TrimBlanks(c.Text), c.Trimmed) << '"' << c.Text << '"';
    EXPECT_EQ(TrimTrailingBlanks(c.Text), c.TrailingTrimmed) << '"' << c.Text << '"';
  }
  EXPECT_EQ(LastThree("000123"), "123");
  EXPECT_EQ(LastThree("12"), "12");
}

TEST(FoldTextTest, FoldsMonthNamesWithOrWithoutAccents) {
  const std::string ger = "g\x8Ar";  // gèr
  EXPECT_EQ(FoldText(ger), "G\xD4R");
  EXPECT_EQ(FoldText(ger, FoldMode::kStripAccents), "GER");
  EXPECT_EQ(FoldText("mar\x87", FoldMode::kKeepAccents), "MAR\x80");  // març
  EXPECT_EQ(FoldText("mar\x87", FoldMode::kStripAccents), "MARC");
}

TEST(FoldTextTest, StrippingBlanksWhatIsNotALetter) {
  // In strip mode the brackets and '@' lie in 64-237 and become blanks, while digits and the space
  // are below 64 and stay; keep mode changes only the letters.
  EXPECT_EQ(FoldText("@[az]{0 9}\xA4", FoldMode::kStripAccents), "  AZ  0 9 N");
  EXPECT_EQ(FoldText("@[az]{0 9}\xA4"), "@[AZ]{0 9}\xA5");
  // µ and the box-drawing characters are not letters.
  EXPECT_EQ(FoldText("\xE6\xC4\xB0", FoldMode::kStripAccents), "   ");
}

TEST(FoldTextTest, LettersWithoutACapitalStay) {
  // None of these has a capital in keep mode, yet strip mode still maps four of them to plain
  // letters and one to a blank.
  const std::string no_capital = "\x98\x9B\xE1\xE6\xE7";  // ÿ ø ß µ þ
  EXPECT_EQ(FoldText(no_capital), no_capital);
  EXPECT_EQ(FoldText(no_capital, FoldMode::kStripAccents), "YOS T");
}

TEST(FoldTextTest, TablesAgreeWithEachOther) {
  int blanks_above_ascii = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<uint8_t>(b);
    for (FoldMode mode : {FoldMode::kKeepAccents, FoldMode::kStripAccents}) {
      const uint8_t folded = FoldByte(byte, mode);
      // Holds only if every value a table produces is itself mapped to itself.
      EXPECT_EQ(FoldByte(folded, mode), folded) << "folding twice must change nothing";
      if (b < 64 || b > 237) {
        EXPECT_EQ(folded, byte);
      }
    }
    // A capital strips to the same plain letter as its small letter.
    EXPECT_EQ(FoldByte(FoldByte(byte, FoldMode::kKeepAccents), FoldMode::kStripAccents),
              FoldByte(byte, FoldMode::kStripAccents));
    const uint8_t plain = FoldByte(byte, FoldMode::kStripAccents);
    if (b >= 64 && b <= 237) {
      EXPECT_TRUE(plain == ' ' || (plain >= 'A' && plain <= 'Z'));
    }
    // kPlainLetters lists 65 bytes of 128-237, so adding or dropping one moves this count off 45.
    if (b >= 128 && b <= 237 && plain == ' ') ++blanks_above_ascii;
  }
  // Code page 850 has 65 letters in 128-237; the other 45 bytes there are signs and drawing.
  EXPECT_EQ(blanks_above_ascii, 45);
}

TEST(FoldTextTest, KeepsLengthAndOtherBytes) {
  // The explicit length keeps the leading NUL. The literals are split because "\x1F09" would be
  // read as one hex escape.
  const std::string text("\x00\x1F" "09 \xEE\xFF", 7);
  EXPECT_EQ(FoldText(text), text);
  EXPECT_EQ(FoldText(text, FoldMode::kStripAccents), text);
}

}  // namespace
}  // namespace texlista::util
