// Packed digits, packed dates and the calendar arithmetic on them.
//
// Digit codes (dates, property and department numbers, months of the listing criteria) are stored
// two decimal digits per byte, the way the suite's record files hold them:
//
//   byte = 0x80 | (10 * first digit + second digit)      "20" -> 0x94, "05" -> 0x85, "00" -> 0x80
//
// A PackedDate is the text yyyymmdd packed that way into 4 bytes:
//
//   | byte | holds                    | 5 January 2024 |
//   |------|--------------------------|----------------|
//   | 0    | century (yy of yyyy)     | 0x94  (20)     |
//   | 1    | year within the century  | 0x98  (24)     |
//   | 2    | month 01-12              | 0x81  (01)     |
//   | 3    | day 01-31                | 0x85  (05)     |
//
// The zero date (no date) is four bytes 0x80. Each byte grows with its digit pair, so comparing two
// PackedDates as unsigned bytes (std::string's operator< does) orders them by date.
//
// Dates before 5 October 1582 are Julian, dates from 15 October 1582 on Gregorian; the ten dates
// between do not exist. Nothing here fails: bytes that are not packed digits still read as two
// digits each, (byte & 0x7F) mod 100, and a zero date counts as year 0, month 0, day 0.
#ifndef TEXLISTA_UTIL_CALENDAR_H_
#define TEXLISTA_UTIL_CALENDAR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "util/clock.h"

namespace texlista::util {

using PackedDigits = std::string;
using PackedDate = std::string;

inline constexpr std::string_view kZeroDate = "\x80\x80\x80\x80";

// Packs a digit text into (size + 1) / 2 bytes. The text is first right-justified in zeros to its
// own length (so " 5 1" reads 0501); blanks left inside, and any other non-digit, count as 0, and
// an odd length packs as if a "0" followed.
PackedDigits PackDigits(std::string_view digits);

// Two digits per byte, (byte & 0x7F) mod 100; the top bit is not tested (a blank gives "32").
std::string UnpackDigits(std::string_view packed);

// Packs a date. Each part is clamped to what its bytes can hold: year 0-9999, month and day 0-99.
// No calendar check is made (day 31 of month 2 packs as given).
PackedDate PackDate(int year, int month, int day);
inline PackedDate PackDate(const CalendarDate& date) {
  return PackDate(date.Year, date.Month, date.Day);
}

// The year, month and day held by a PackedDate. Bytes missing from a short text read as 0 and bytes
// past the fourth are ignored, so any text gives a date with year 0-9999, month and day 0-99.
CalendarDate UnpackDate(std::string_view packed);

// year * 10000 + month * 100 + day, the form in which dates are tested against fixed bounds.
// REQUIRES: |year| below 200000 and month and day 0-99, so the number fits (any unpacked date).
constexpr int32_t DateNumber(const CalendarDate& date) {
  return date.Year * 10000 + date.Month * 100 + date.Day;
}

enum class LeapRule { kGregorian, kJulian };

bool IsLeapYear(int year, LeapRule rule);

// Days of month 1-12 of `year`. Other month numbers (a zero or unchecked date taking part in a
// difference) follow the same formula and get 30 or 31; the result is always 28 to 31.
int DaysInMonth(int month, int year, LeapRule rule);

// The distance between two dates, given in either order, so never negative: unit "D" days, "M"
// months (days ignored), "A" completed years; the letter in either case. Any other unit gives 0.
// Years below 1582 take the Julian leap rule, later ones the Gregorian; the ten days dropped in
// October 1582 are still counted (4 to 15 October 1582 is 11 days).
//
// The earlier date is the smaller (year, month, day). For real packed dates that is byte order; for
// bytes that are not packed digits it keeps the result symmetric and the counts meaningful.
int32_t DateDifference(std::string_view date1, std::string_view date2, std::string_view unit);

// 1 Monday ... 7 Sunday, Julian before 1582-10-05 and Gregorian from there on (so the dropped
// dates 5-14 October 1582 are reckoned as Gregorian). Always 1 to 7, whatever the bytes.
int16_t WeekdayOf(std::string_view date);

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_CALENDAR_H_
