#include "util/numeric_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "util/calendar.h"

namespace texlista::util {
namespace {

struct MaskCase {
  std::string_view Mask;
  double Value;
  std::string_view Expected;
};

void ExpectFormats(const std::vector<MaskCase>& cases, const NumberDisplay& display = {}) {
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask \"" << c.Mask << "\" value " << c.Value);
    EXPECT_EQ(FormatNumber(c.Mask, c.Value, display), c.Expected);
  }
}

TEST(NumericMaskTest, WritesThroughEveryKindOfLetter) {
  ExpectFormats({
      {"ZZ9", 5, "  5"},
      {"ZZ9", 0, "  0"},
      {"ZZ9", -5, " -5"},
      {"ZZ9.99", 5, "  5'00"},
      {"ZZ9.99", -5.25, " -5'25"},
      {"ZZ9.99", 0.05, "  0'05"},
      {"ZZZ.ZZ", 0, "      "},
      {"ZZ9.ZZ", 5, "  5   "},
      {"ZZ9.ZZ", 5.5, "  5'5 "},
      {"ZZ9.ZZ", 0, "  0   "},
      {"ZZ9.ZZ", 0.001, "  0'00"},  // not exactly zero, so its decimals show
      {"zz9", 42, " 42"},
      {"Z,ZZZ,ZZ9", 1234567, "1.234.567"},
      {"Z,ZZZ,ZZ9", 234, "      234"},
      {"Z,999", 234, " .234"},
      {"9,999", 5, "0.005"},
      {"***9.99", 5, "***5'00"},
      {"*,**9", 12, "***12"},
      {"***.**", 0, "***'00"},
      {"ZZ9.99-", -5, "  5'00-"},
      {"ZZ9.99-", 5, "  5'00 "},
      {"+ZZ9", -5, "-  5"},
      {"+ZZ9", 5, "+  5"},
      {"-Z,ZZ9", -5, "-    5"},
      {"-Z,ZZ9", -1234, "-1.234"},
      {"999", -5, "0-5"},
      {"99", -5, "-5"},
      // A floating "-" takes the first free place left of the digits: on a "9" only in the
      // integer area (even the units), on the other digit letters wherever they stand.
      {"ZZ9.99", -0.05, "  -'05"},
      {"9.99", -0.05, "-'05"},
      {"ZZ9.ZZ", -0.05, "  0'-5"},
      {"***.**", -0.05, "***'-5"},
      {"ZZ9.ZZ", -0.004, "  0'0-"},  // rounds to 0, yet the given value is below it
      {"ZZ9.99", -0.001, "  -'00"},  // the sign is the given value's, not the rounded one's
      {"(ZZ9)", 5, "(  5)"},
      {"", 5, ""},
      {"Z,ZZZ,ZZZ,ZZZ,ZZZ,ZZ9", 1234567890123, "    1.234.567.890.123"},
      {"Z,ZZZ,ZZZ,ZZZ,ZZZ,ZZ9", -1234567890123, "   -1.234.567.890.123"},
  });
}

TEST(NumericMaskTest, RoundsTheScaledValueHalfToEven) {
  ExpectFormats({
      {"ZZ9", 2.5, "  2"},
      {"ZZ9", 3.5, "  4"},
      {"ZZ9", 2.51, "  3"},
      {"9.99", 0.125, "0'12"},
      {"9.99", 0.375, "0'38"},
      // 1.005 is stored just below itself, and so is its scaled value.
      {"9.99", 1.005, "1'00"},
      {"ZZ9", 999.4, "999"},
  });
}

TEST(NumericMaskTest, WritesWhatDoesNotFitPlainlyOrAsExclamationMarks) {
  ExpectFormats({
      {"ZZ9", 999.6, "!!!"},       // rounds up to four digits
      {"99", 123, "!!"},
      {"99", -12, "!!"},           // the digits fit, their "-" does not
      {"ZZ9.99", 1234.5, "1234'5"},  // plain 1234'50 cut to the mask
      {"9.9", -1.25, "-1'"},       // plain -1'2, no free place for a floating "-"
      {"ZZZZ9.9", 123456, "123456'"},
      {"Z,ZZ9", -1234, "-1234"},   // separators are dropped
  });
}

TEST(NumericMaskTest, UsesTheOperatorsCharacters) {
  const NumberDisplay display = MakeNumberDisplay(",", ".");
  ExpectFormats({
                    {"Z,ZZZ,ZZ9.99", 1234.5, "    1.234,50"},
                    {"ZZ9.99", 1234.5, "1234,5"},
                },
                display);
  const NumberDisplay swiss = MakeNumberDisplay(".x", "'y");
  EXPECT_EQ(FormatNumber("Z,ZZZ,ZZ9.99", 1234567.891, swiss), "1'234'567.89");
}

TEST(NumericMaskTest, BlankOrMissingSettingsKeepTheDefaults) {
  for (auto [dec, mil] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"", ""}, {" ", " "}, {" ,", "  "}}) {
    const NumberDisplay display = MakeNumberDisplay(dec, mil);
    EXPECT_EQ(display.Decimal, '\'');
    EXPECT_EQ(display.Thousands, '.');
  }
}

TEST(NumericMaskTest, ValuesNoMaskCanHoldNeverBreakIt) {
  const double inf = std::numeric_limits<double>::infinity();
  ExpectFormats({
      {"ZZ9.99", std::numeric_limits<double>::quiet_NaN(), "!!!!!!"},
      {"ZZ9.99", inf, "!!!!!!"},
      {"ZZ9.99", -inf, "!!!!!!"},
      {"", inf, ""},
      {"ZZ9", 1e300, "!!!"},
      {"ZZ9", -std::numeric_limits<double>::max(), "!!!"},
      {"ZZ9.99", std::numeric_limits<double>::denorm_min(), "  0'00"},
      // Past 2^64 the digits are those of the double's exact value.
      {"9999999999999999999999999", 12345678901234567890.0, "0000012345678901234567168"},
  });

  // The integer part of 1e300 has 301 digits; a wide enough mask shows them all.
  const std::string wide = FormatNumber(std::string(400, 'Z'), 1e300, {});
  EXPECT_EQ(wide.substr(0, 99), std::string(99, ' '));
  EXPECT_EQ(wide.substr(99, 20), "10000000000000000525");
}

TEST(NumericMaskTest, HugeMasksKeepTheirLength) {
  const std::string many_digits(1 << 20, 'Z');
  const std::string wide = FormatNumber(many_digits, 123, {});
  ASSERT_EQ(wide.size(), many_digits.size());
  EXPECT_EQ(wide.substr(wide.size() - 4), " 123");

  // So many decimals that 10^decimals is no longer a double.
  const std::string many_decimals = "9." + std::string(1000, '9');
  for (double value : {1.5, 0.0, 1e300}) {
    SCOPED_TRACE(value);
    const std::string text = FormatNumber(many_decimals, value, {});
    ASSERT_EQ(text.size(), many_decimals.size());
    EXPECT_EQ(text.substr(text.size() - 3), "000");
  }
  EXPECT_EQ(FormatNumber(many_decimals, 1.5, {}).substr(0, 5), "1'500");
  EXPECT_EQ(FormatNumber(many_decimals, 1e300, {}).substr(0, 3), "100");  // plain, cut
}

TEST(CheckNumberTextTest, AcceptsOnlyWhatTheMaskAllows) {
  struct Case {
    std::string_view Text;
    std::string_view Mask;
    int16_t Expected;
  };
  const std::vector<Case> cases = {
      {"", "", kNumberTextValid},
      {" 5 ", "", kNumberTextValid},
      {"-5", "", kNumberTextInvalid},
      {"5.0", "", kNumberTextInvalid},
      {"5a", "", kNumberTextInvalid},
      {"5.25", "ZZ9.99", kNumberTextValid},
      {"5.2.5", "ZZ9.99", kNumberTextInvalid},
      {"+5", "ZZ9.99", kNumberTextInvalid},
      {" - 5.25", "ZZ9.99-", kNumberTextValid},
      {"+5", "+ZZ9", kNumberTextValid},
      {"-.5", "-Z.99", kNumberTextValid},
      {"5-", "ZZ9-", kNumberTextInvalid},
      {"--5", "-ZZ9", kNumberTextInvalid},
      {".5-", "ZZ9.99-", kNumberTextInvalid},
      {"1,000", "Z,ZZ9", kNumberTextInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text \"" << c.Text << "\" mask \"" << c.Mask << "\"");
    EXPECT_EQ(CheckNumberText(c.Text, c.Mask), c.Expected);
  }
}

TEST(PackDottedNumberTest, PacksEachGroupToItsWidth) {
  struct Case {
    std::string_view Text;
    std::string_view Digits;
  };
  const std::vector<Case> cases = {
      {"012345", "012345"},
      {"012345.0001", "0123450001"},
      {"0123.45", "01230045"},
      {"0123.", "0123"},
      {"", ""},
      {"0123456", "3456"},                 // 7 characters: the first group is 4 wide
      {"12345678901", "678901"},           // 11 characters: 6 wide
      {"12345678.12", "3456780012"},
      {"  12.3", "00120003"},              // has a ".", so 4 wide despite its 6 characters
      {"12.  ", "0012"},                   // a blank tail is dropped
      {"12..5", "001200000005"},           // an empty inner group is kept as zeros
      {"1a2.3", "00010003"},               // digits end at the first non-digit
      {"-5.3", "00000003"},
      {"123456789012345678901234567890", "7890"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text \"" << c.Text << "\"");
    EXPECT_EQ(PackDottedNumber(c.Text), PackDigits(c.Digits));
  }
  EXPECT_EQ(PackDottedNumber("012345"), "\x81\x97\xAD");
}

}  // namespace
}  // namespace texlista::util
