/*
 * Checks the packed-digit and packed-date codes and the calendar arithmetic of util/calendar.h
 * against fixed cases, clamped and malformed inputs, and a day-by-day walk. The table-driven tests
 * run each case under SCOPED_TRACE, so a failure names its input. Each difference case is run in
 * both argument orders to prove the result does not depend on which date comes first. The walk
 * ties WeekdayOf and DateDifference together across six centuries, including the October 1582
 * switch.
 */
#include "util/calendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace texlista::util {
namespace {

using namespace std::string_literals;

TEST(CalendarPackDigitsTest, PacksTwoDigitsPerByte) {
  struct Case {
    std::string Digits;
    std::string Packed;
  };
  // Worked through the header's rule 0x80 | pair: " 5 1" trims to "5 1", is right-justified to "05
  // 1", and its inner blank becomes 0, giving pairs 05 and 01, which are 0x85 and 0x81. "123" is
  // padded to "1230", giving pairs 12 and 30, which are 0x8C and 0x9E.
  const std::vector<Case> cases = {
      {"15821005", "\x8F\xD2\x8A\x85"},
      {"0101", "\x81\x81"},
      {"00000000", "\x80\x80\x80\x80"},
      {" 5 1", "\x85\x81"},  // right-justified in zeros, inner blank as 0: 0501
      {"123", "\x8C\x9E"},   // odd length: as if a 0 followed
      {"  ", "\x80"},
      {"4x", "\xA8"},  // a non-digit counts as 0
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("digits \"" + c.Digits + "\"");
    EXPECT_EQ(PackDigits(c.Digits), c.Packed);
  }
}

TEST(CalendarPackDigitsTest, UnpacksTwoDigitsPerByteIgnoringTheTopBit) {
  EXPECT_EQ(UnpackDigits("\x8F\xD2\x8A\x85"), "15821005");
  EXPECT_EQ(UnpackDigits("\x81\x81"), "0101");
  // A blank is 0x20, so (0x20 & 0x7F) % 100 reads as 32. 0x7F gives 127 % 100 = 27.
  EXPECT_EQ(UnpackDigits(" "), "32");
  EXPECT_EQ(UnpackDigits("\x7F"), "27");
  // The s suffix keeps the embedded zero byte, which reads as "00". Without it the literal would
  // stop at the NUL.
  EXPECT_EQ(UnpackDigits("\xFF\x00"s), "2700");
  EXPECT_EQ(UnpackDigits(""), "");
}

TEST(CalendarPackDateTest, PacksAndSplitsDates) {
  EXPECT_EQ(PackDate(2024, 1, 5), PackDigits("20240105"));
  EXPECT_EQ(PackDate(0, 0, 0), kZeroDate);
  EXPECT_EQ(UnpackDate(PackDate(1582, 10, 15)), (CalendarDate{1582, 10, 15}));
  // Dates order as unsigned bytes.
  EXPECT_LT(PackDate(1999, 12, 31), PackDate(2000, 1, 1));
  // The zero date sorts before year 1 because the second bytes compare as 0x80 < 0x81 when taken
  // as unsigned.
  EXPECT_LT(std::string(kZeroDate), PackDate(1, 1, 1));
}

TEST(CalendarPackDateTest, ClampsPartsAndToleratesOddTexts) {
  // 12345 clamps to 9999, 150 to 99 and -3 to 0, each part on its own.
  EXPECT_EQ(UnpackDate(PackDate(12345, 150, -3)), (CalendarDate{9999, 99, 0}));
  EXPECT_EQ(UnpackDate(PackDate(INT_MIN, INT_MAX, 0)), (CalendarDate{0, 99, 0}));
  EXPECT_EQ(UnpackDate(""), (CalendarDate{0, 0, 0}));
  // Bytes missing from a short text read as month 0 and day 0.
  EXPECT_EQ(UnpackDate("\x94\x98"), (CalendarDate{2024, 0, 0}));
  // The fifth byte is ignored.
  EXPECT_EQ(UnpackDate("\x94\x98\x81\x85\x99"), (CalendarDate{2024, 1, 5}));
  // Four blanks each read as 32, so they give the year 3232.
  EXPECT_EQ(UnpackDate("    "), (CalendarDate{3232, 32, 32}));
}

TEST(CalendarLeapYearTest, GregorianAndJulianRules) {
  struct Case {
    int Year;
    bool Gregorian;
    bool Julian;
  };
  // Year 0 is divisible by 400, so it is a leap year under both rules.
  const std::vector<Case> cases = {
      {2024, true, true}, {2023, false, false}, {1900, false, true},
      {2000, true, true}, {1500, false, true},  {0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Year);
    EXPECT_EQ(IsLeapYear(c.Year, LeapRule::kGregorian), c.Gregorian);
    EXPECT_EQ(IsLeapYear(c.Year, LeapRule::kJulian), c.Julian);
  }
}

TEST(CalendarDaysInMonthTest, MonthLengths) {
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    EXPECT_EQ(DaysInMonth(month, 2023, LeapRule::kGregorian), lengths[month - 1]);
  }
  EXPECT_EQ(DaysInMonth(2, 2024, LeapRule::kGregorian), 29);
  EXPECT_EQ(DaysInMonth(2, 1900, LeapRule::kGregorian), 28);
  EXPECT_EQ(DaysInMonth(2, 1900, LeapRule::kJulian), 29);
  // Months of zero or unchecked dates.
  EXPECT_EQ(DaysInMonth(0, 2024, LeapRule::kGregorian), 30);
  EXPECT_EQ(DaysInMonth(13, 2024, LeapRule::kGregorian), 30);
  // The month is widened to int64_t before the +1, so INT_MAX and INT_MIN do not overflow inside
  // the formula.
  for (int month : {INT_MIN, -7, -1, 99, INT_MAX}) {
    SCOPED_TRACE(month);
    EXPECT_GE(DaysInMonth(month, 2024, LeapRule::kGregorian), 30);
    EXPECT_LE(DaysInMonth(month, 2024, LeapRule::kGregorian), 31);
  }
}

TEST(CalendarDateDifferenceTest, CountsInEitherOrder) {
  struct Case {
    CalendarDate From;
    CalendarDate To;
    std::string Unit;
    int32_t Expected;
  };
  // Trace of 2000-01-01 to 2024-01-01: the years 2001-2023 give 23 * 365 + 5 leap days = 8400, and
  // all of 2000 adds 366, for 8766 in total. The "M" case gives 2 * 12 + 2 - 11 = 15. In the "A"
  // case, 29 February against 28 February counts one year less, giving 0.
  const std::vector<Case> cases = {
      {{2024, 2, 28}, {2024, 3, 1}, "D", 2},
      {{1900, 2, 28}, {1900, 3, 1}, "D", 1},  // Gregorian: 1900 common
      {{1500, 2, 28}, {1500, 3, 1}, "D", 2},  // Julian: 1500 leap
      {{1582, 10, 4}, {1582, 10, 15}, "D", 11},  // dropped days still counted
      {{2000, 1, 1}, {2024, 1, 1}, "D", 8766},
      {{1500, 1, 1}, {1600, 1, 1}, "D", 36525},  // 21 Julian + 4 Gregorian leap days
      {{2024, 1, 5}, {2024, 1, 5}, "D", 0},
      {{2024, 2, 28}, {2024, 3, 1}, "d", 2},
      {{2020, 3, 31}, {2020, 4, 1}, "M", 1},
      {{2019, 11, 30}, {2021, 2, 1}, "m", 15},
      {{2020, 2, 29}, {2021, 2, 28}, "A", 0},
      {{2000, 5, 5}, {2024, 5, 5}, "a", 24},
      {{2000, 5, 5}, {2024, 5, 4}, "A", 23},
      {{2000, 1, 1}, {2024, 1, 1}, "X", 0},
      {{2000, 1, 1}, {2024, 1, 1}, "DD", 0},
      {{2000, 1, 1}, {2024, 1, 1}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From.Year << "-" << c.From.Month << "-" << c.From.Day
                                    << " to " << c.To.Year << "-" << c.To.Month << "-" << c.To.Day
                                    << " in " << c.Unit);
    EXPECT_EQ(DateDifference(PackDate(c.From), PackDate(c.To), c.Unit), c.Expected);
    // The same case with the dates swapped must give the same count.
    EXPECT_EQ(DateDifference(PackDate(c.To), PackDate(c.From), c.Unit), c.Expected);
  }
}

TEST(CalendarDateDifferenceTest, ExtremeDatesStayInRange) {
  const PackedDate last = PackDate(9999, 99, 99);
  // Month 99 takes part in the sum through DaysInMonth's formula, so the span stays finite and
  // positive.
  EXPECT_GT(DateDifference(kZeroDate, last, "D"), 3'600'000);
  EXPECT_EQ(DateDifference(kZeroDate, last, "M"), 9999 * 12 + 99);
  const std::string odd = "\xFF\xFF\xFF\xFF";
  // Each 0xFF byte reads as 27, so the text is 2727-27-27. The empty text is the zero date. The
  // two orders must agree.
  EXPECT_EQ(DateDifference(odd, "", "D"), DateDifference("", odd, "D"));
}

TEST(CalendarWeekdayTest, KnownWeekdays) {
  struct Case {
    CalendarDate Date;
    int16_t Weekday;
  };
  const std::vector<Case> cases = {
      {{2024, 1, 1}, 1},    {{2000, 1, 1}, 6},   {{2024, 2, 29}, 4},
      {{1582, 10, 4}, 4},   {{1582, 10, 15}, 5}, {{1066, 10, 14}, 6},
      {{1, 1, 1}, 6},       {{1582, 10, 5}, 2},  // a dropped date, reckoned as Gregorian
      {{2100, 12, 31}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Date.Year << "-" << c.Date.Month << "-" << c.Date.Day);
    EXPECT_EQ(WeekdayOf(PackDate(c.Date)), c.Weekday);
  }
}

// Walks every real day from 1 January 1500 to the end of 2100: each day is the weekday after the
// one before (4 October 1582 is followed by 15 October), and the day count from the start grows by
// one a day.
TEST(CalendarWeekdayTest, ConsecutiveDaysAgreeWithDayCount) {
  // The first day seeds the previous weekday and is skipped inside the loop. day_number counts the
  // days walked after it.
  const PackedDate start = PackDate(1500, 1, 1);
  int16_t previous = WeekdayOf(start);
  int32_t day_number = 0;
  for (int year = 1500; year <= 2100; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // This matches the leap rule the calendar uses on either side of 1582.
      const LeapRule rule = year < 1582 ? LeapRule::kJulian : LeapRule::kGregorian;
      const int length = DaysInMonth(month, year, rule);
      for (int day = 1; day <= length; ++day) {
        if (year == 1500 && month == 1 && day == 1) continue;
        // Jumping from 5 to 15 October skips the ten dropped dates. The loop then carries on to
        // 31.
        if (year == 1582 && month == 10 && day == 5) day = 15;
        const PackedDate date = PackDate(year, month, day);
        const int16_t weekday = WeekdayOf(date);
        // previous % 7 + 1 wraps Sunday (7) round to Monday (1).
        ASSERT_EQ(weekday, previous % 7 + 1) << year << "-" << month << "-" << day;
        previous = weekday;
        ++day_number;
        // The day count is checked only on the first of each month, to keep the walk fast.
        if (day == 1) {
          // The count includes the ten dropped days, which the walk skips.
          const int32_t dropped = (year > 1582 || (year == 1582 && month > 10)) ? 10 : 0;
          ASSERT_EQ(DateDifference(start, date, "D"), day_number + dropped)
              << year << "-" << month;
        }
      }
    }
  }
}

TEST(CalendarWeekdayTest, AnyBytesGiveAWeekday) {
  for (const std::string& date : {std::string(kZeroDate), ""s, "\x00\x00\x00\x00"s,
                                  "\xFF\xFF\xFF\xFF"s, "\x94\x98\x80\x85"s}) {
    SCOPED_TRACE(UnpackDigits(date));
    const int16_t weekday = WeekdayOf(date);
    EXPECT_GE(weekday, 1);
    EXPECT_LE(weekday, 7);
  }
}

}  // namespace
}  // namespace texlista::util
