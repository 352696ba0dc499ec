/*
 * Checks the date-text functions table by table: each test lists cases, runs the function on each
 * under SCOPED_TRACE so a failure names its input, and compares the result with the expected text
 * or date. Dates are compared through Describe, so a mismatch prints year-month-day numbers. The
 * round-trip test ties ParseDate to DateToEditText, and the window-edge tests show where each
 * reader completes a two-digit year. The current year is kThisYear unless a case sets its own.
 */
#include "util/date_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texlista::util {
namespace {

using namespace std::string_literals;

constexpr int kThisYear = 2024;

// Unpacks to plain numbers for messages and comparisons, e.g. PackDate(2024, 1, 5) gives
// "2024-1-5"; two dates compare equal here when their year, month and day match.
std::string Describe(std::string_view date) {
  const CalendarDate d = UnpackDate(date);
  return std::to_string(d.Year) + "-" + std::to_string(d.Month) + "-" + std::to_string(d.Day);
}

TEST(DateDisplayTest, FixedWidthFieldsWithDefaults) {
  struct Case {
    std::string Caracter;
    std::string Ordre;
    char Separator;
    std::string Order;
  };
  // Each value is taken as a fixed field: ".x" keeps only '.', "AMDX" is cut to "AMD", "D" is
  // padded to "D  ", and lower-case letters are kept as given, so FormatDate later leaves them
  // out.
  const std::vector<Case> cases = {
      {"", "", '/', "DMA"},       {" ", "   ", '/', "DMA"},   {"-", "AMD", '-', "AMD"},
      {".x", "AMDX", '.', "AMD"}, {"", "D", '/', "D  "},     {"", "dma", '/', "dma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.Caracter << "\", \"" << c.Ordre << '"');
    const DateDisplay display = MakeDateDisplay(c.Caracter, c.Ordre);
    EXPECT_EQ(display.Separator, c.Separator);
    EXPECT_EQ(display.Order, c.Order);
  }
}

TEST(FormatDateTest, StylesOrdersAndLanguages) {
  const DateDisplay defaults;
  // Separator '-' and year-month-day order, used where the display order must win over the order
  // of the components text.
  const DateDisplay year_first = MakeDateDisplay("-", "AMD");
  struct Case {
    PackedDate Date;
    int16_t Style;
    std::string Components;
    DateDisplay Display;
    std::string Language;
    std::string Expected;
  };
  const PackedDate jan5 = PackDate(2024, 1, 5);
  const PackedDate apr1 = PackDate(2024, 4, 1);
  // Numeric "dma" is 2 + 2 + 2 + 4 = 10 wide, so "5/1/2024" gets two blanks; "ma" is 1 + 2 + 4 =
  // 7, so "1/2024" gets one. Short month makes M three wide, giving 11. Year 24 is written as
  // 0024. Style 5 stands for any style above 1, and -7 for any negative style.
  const std::vector<Case> cases = {
      {jan5, 0, "dma", defaults, "CAT", "5/1/2024  "},
      {jan5, 0, "DAM", defaults, "CAT", "5/1/2024  "},  // the display order rules
      {jan5, 0, "dma", year_first, "CAT", "2024-1-5  "},
      {jan5, 0, "ma", defaults, "CAT", "1/2024 "},
      {jan5, 0, "dma", MakeDateDisplay("", "dMA"), "CAT", "1/2024    "},
      {PackDate(24, 12, 25), 0, "dma", defaults, "CAT", "25/12/0024"},
      {jan5, 1, "dma", defaults, "CAT", "5/gen/2024 "},
      {PackDate(2024, 3, 5), 1, "dma", defaults, "OCI", "5/mar/2024 "},
      {jan5, 2, "dma", defaults, "CAT", "5 de gener del 2024"},
      {apr1, 2, "dma", defaults, "CAT", "1 d'abril del 2024"},
      {PackDate(2024, 3, 5), 2, "dma", defaults, "CAT", "5 de mar\x87 del 2024"},
      {jan5, 2, "dma", defaults, "SPA", "5 de enero de 2024"},
      {apr1, 2, "dma", defaults, "SPA", "1 de abril de 2024"},
      {jan5, 2, "dma", defaults, "GLG", "5 de janeiro do 2024"},
      {jan5, 2, "dma", defaults, "OCI", "5 de g\x8Ar deth 2024"},
      {apr1, 2, "dma", defaults, "OCI", "1 d'abriu deth 2024"},
      {jan5, 2, "dma", defaults, "Spa", "5 de gener del 2024"},  // not a known code: Catalan
      {jan5, 2, "ma", defaults, "CAT", "gener del 2024"},
      {jan5, 2, "m", defaults, "CAT", "gener"},
      {jan5, 5, "dma", year_first, "CAT", "2024 de gener del 5"},
      {jan5, -1, "m", year_first, "CAT", "2024-01-05"},
      {jan5, -7, "", defaults, "CAT", "2024-01-05"},
      {std::string(kZeroDate), 0, "dma", defaults, "CAT", "          "},
      {std::string(kZeroDate), 2, "dma", defaults, "CAT", ""},
      {std::string(kZeroDate), -1, "dma", defaults, "CAT", "0000-00-00"},
      {PackDate(2024, 13, 5), 2, "dma", defaults, "CAT", "5 de 13 del 2024"},
      {PackDate(2024, 0, 5), 1, "dma", defaults, "CAT", "5/0/2024   "},
      {jan5, 0, "", defaults, "CAT", ""},
      {"", 0, "dma", defaults, "CAT", "          "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Describe(c.Date) << " style " << c.Style << " \""
                                    << c.Components << "\" " << c.Display.Order << " "
                                    << c.Language);
    EXPECT_EQ(FormatDate(c.Date, c.Style, c.Components, c.Display, c.Language), c.Expected);
  }
}

// For months 4, 8 and 10 the Catalan long style is expected to begin "1 d'", and for every other
// month "1 de".
TEST(FormatDateTest, CatalanElidesBeforeVowelMonths) {
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    // {} gives the default display; "dm" leaves out the year, so each text begins with the day.
    const std::string text = FormatDate(PackDate(2024, month, 1), 2, "dm", {}, "CAT");
    const bool vowel = month == 4 || month == 8 || month == 10;
    EXPECT_EQ(text.substr(0, 4), vowel ? "1 d'" : "1 de") << text;
  }
}

TEST(DateToEditTextTest, TwoDigitYearsInsideTheWindow) {
  struct Case {
    PackedDate Date;
    std::string Expected;
  };
  // With kThisYear 2024 the two-digit window is 1974..2073: 1974 and 2073 give six digits, 1973
  // and 2074 eight. A date with no day and no month gives an empty text, and year 24 lies outside
  // the window, so it keeps four digits.
  const std::vector<Case> cases = {
      {std::string(kZeroDate), ""},
      {PackDate(2024, 0, 0), ""},
      {PackDate(2024, 1, 5), "050124"},
      {PackDate(1920, 1, 5), "05011920"},
      {PackDate(1974, 12, 31), "311274"},
      {PackDate(1973, 12, 31), "31121973"},
      {PackDate(2073, 1, 1), "010173"},
      {PackDate(2074, 1, 1), "01012074"},
      {PackDate(24, 1, 5), "05010024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.Date));
    EXPECT_EQ(DateToEditText(c.Date, kThisYear), c.Expected);
  }
}

TEST(ParseDateTest, ReadsTypedDates) {
  struct Case {
    std::string Text;
    int CurrentYear;
    PackedDate Expected;
  };
  const PackedDate zero(kZeroDate);
  const PackedDate jan5 = PackDate(2024, 1, 5);
  // In 1999 the window is 1949..2048, so 49 reads as 1949 and 48 as 2048. Three-digit 123 lands on
  // 2023, inside 1974..2073. Leading zeros do not make a year too long ("000000002024"), but 12345
  // does. The 1 << 20 texts check that long input is scanned without fault.
  const std::vector<Case> cases = {
      {"050124", 2024, jan5},
      {"05012024", 2024, jan5},
      {"5/1/24", 2024, jan5},
      {"5.1.24", 2024, jan5},
      {"05-01-2024", 2024, jan5},
      {"5/1/2024", 2024, jan5},
      {" 5/ 1/24   ", 2024, jan5},
      {"050124   ", 2024, jan5},
      {"5/1/73", 2024, PackDate(2073, 1, 5)},
      {"5/1/74", 2024, PackDate(1974, 1, 5)},
      {"5/1/75", 2024, PackDate(1975, 1, 5)},
      {"5/1/24", 1999, PackDate(2024, 1, 5)},
      {"5/1/48", 1999, PackDate(2048, 1, 5)},
      {"5/1/49", 1999, PackDate(1949, 1, 5)},  // exactly fifty back stays behind
      {"5/1/50", 1999, PackDate(1950, 1, 5)},
      {"010148", 1999, PackDate(2048, 1, 1)},
      {"010149", 1999, PackDate(1949, 1, 1)},
      {"010150", 1999, PackDate(1950, 1, 1)},
      {"5/1/", 2024, PackDate(2000, 1, 5)},  // an empty year reads as 00
      {"5/1/0024", 2024, PackDate(24, 1, 5)},
      {"5/1/024", 2024, jan5},
      {"5/1/123", 2024, PackDate(2023, 1, 5)},  // completed like a two-digit year
      {"31/2/24", 2024, PackDate(2024, 2, 31)},  // no calendar check
      {"5/1/000000002024", 2024, jan5},
      {"5/1", 2024, zero},
      {"5/1/2/4", 2024, zero},
      {"5a1/24", 2024, zero},
      {"", 2024, zero},
      {"5/1\0/24"s, 2024, zero},
      {"5/1/12345", 2024, zero},  // too large for a date, not cut down to one
      {"123/1/24", 2024, zero},
      {"5/100/24", 2024, zero},
      {"5/1/99999999999999999999", 2024, zero},
      {std::string(1 << 20, '7'), 2024, zero},
      {std::string(1 << 20, ' ') + "5/1/24", 2024, jan5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.Text.substr(0, 40) << "\" in " << c.CurrentYear);
    EXPECT_EQ(Describe(ParseDate(c.Text, c.CurrentYear)), Describe(c.Expected));
  }
}

// What DateToEditText writes, ParseDate reads back as the same date.
TEST(ParseDateTest, ReadsBackEditTexts) {
  // The years reach both edges of the 2024 window (1973/1974, 2073/2074) and both ends of 1..9999,
  // so the six-digit and the eight-digit edit texts are both read back.
  for (int year : {1, 1582, 1900, 1973, 1974, 2000, 2024, 2073, 2074, 9999}) {
    for (const CalendarDate& date :
         {CalendarDate{year, 1, 1}, CalendarDate{year, 2, 28}, CalendarDate{year, 12, 31}}) {
      SCOPED_TRACE(testing::Message() << date.Year << "-" << date.Month << "-" << date.Day);
      const PackedDate packed = PackDate(date);
      EXPECT_EQ(ParseDate(DateToEditText(packed, kThisYear), kThisYear), packed);
    }
  }
}

TEST(CheckDateTextTest, AcceptsOnlyRealDates) {
  struct Case {
    std::string Text;
    int16_t Expected;
  };
  // 1/1/0 completes year 0 to 2000 and is accepted. 0005/01/24 shows that leading zeros in a day
  // part are accepted. 1500 is no leap year under the Gregorian rule, even though it comes before
  // October 1582.
  const std::vector<Case> cases = {
      {"29/2/24", 0},      {"29/2/23", -1},     {"29/2/1900", -1},   {"29/2/2000", 0},
      {"29/2/1500", -1},  // Gregorian rule for every year
      {"4/10/1582", 0},    {"15/10/1582", 0},   {"5/10/1582", -1},   {"14/10/1582", -1},
      {"050124", 0},       {"31/12/9999", 0},   {"1/1/0", 0},        {"31/4/24", -1},
      {"0/1/24", -1},      {"5/0/24", -1},      {"32/1/24", -1},     {"5/13/24", -1},
      {"5/1", -1},         {"5/1/2/4", -1},     {"5a1/24", -1},      {"", -1},
      {"5/1\0/24"s, -1},   {"5/1/12345", -1},   {"5/1/99999", -1},   {"0005/01/24", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.Text << '"');
    EXPECT_EQ(CheckDateText(c.Text, kThisYear), c.Expected);
  }
}

// The check only says yes or no, so the century a two-digit year lands in shows through days that
// exist in one century and not the other: 29 February of 1900 and 2000, and the days dropped from
// October 1582.
TEST(CheckDateTextTest, CompletesTwoDigitYearsAroundTheWindowEdges) {
  struct Case {
    std::string Text;
    int CurrentYear;
    int16_t Expected;
  };
  // CheckDateText's window takes in both ends, current - 50 and current + 50: in 1950, 00 may
  // still be 1900, and in 1532, 82 may still be 1582. One year later, or earlier, moves the year
  // into the other century.
  const std::vector<Case> cases = {
      {"29/2/00", 1949, -1},  // 1900, forty-nine back
      {"29/2/00", 1950, -1},  // 1900, exactly fifty back
      {"29/2/00", 1951, 0},   // 2000: 1900 would be fifty-one back
      {"290200", 1950, -1},
      {"290200", 1951, 0},
      {"10/10/82", 1532, -1},  // 1582, exactly fifty ahead, stays ahead
      {"10/10/82", 1531, 0},   // 1482: 1582 would be fifty-one ahead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.Text << "\" in " << c.CurrentYear);
    EXPECT_EQ(CheckDateText(c.Text, c.CurrentYear), c.Expected);
  }
  // The same typed year fifty ahead is stored a century back: the two readings differ there.
  EXPECT_EQ(ParseDate("10/10/82", 1532), PackDate(1482, 10, 10));
}

TEST(CheckDateTextTest, HugeTextsAndOddCurrentYears) {
  EXPECT_EQ(CheckDateText(std::string(1 << 20, '1'), kThisYear), -1);
  EXPECT_EQ(CheckDateText(std::string(1 << 20, '/'), kThisYear), -1);
  // Current years far outside 0..9999 are taken within that range, and 5/1/24 is still accepted at
  // both extremes.
  EXPECT_EQ(CheckDateText("5/1/24", INT32_MAX), 0);
  EXPECT_EQ(CheckDateText("5/1/24", INT32_MIN), 0);
  // INT32_MIN is taken as 0, whose window -50..49 holds 24, so the year stays 24.
  EXPECT_EQ(ParseDate("5/1/24", INT32_MIN), PackDate(24, 1, 5));
  // INT32_MAX is taken as 9999, and 2024 lies outside 9949..10048, so the year is written with
  // four digits.
  EXPECT_EQ(DateToEditText(PackDate(2024, 1, 5), INT32_MAX), "05012024");
}

}  // namespace
}  // namespace texlista::util
