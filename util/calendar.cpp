#include "util/calendar.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

namespace texlista::util {
namespace {

constexpr int kFirstGregorianYear = 1582;
constexpr int32_t kFirstGregorianDateNumber = 15821005;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int PairValue(unsigned char byte) { return (byte & 0x7F) % 100; }

char PackPair(int value) { return static_cast<char>(0x80 | value); }

// The rule a year is reckoned under when the calendar switch matters.
LeapRule RuleOfYear(int year) {
  return year < kFirstGregorianYear ? LeapRule::kJulian : LeapRule::kGregorian;
}

int DaysInYear(int year) { return IsLeapYear(year, RuleOfYear(year)) ? 366 : 365; }

// Days of months first..last (inclusive) of one year; none when last < first.
int32_t DaysInMonths(int first, int last, int year) {
  int32_t days = 0;
  const LeapRule rule = RuleOfYear(year);
  for (int month = first; month <= last; ++month) days += DaysInMonth(month, year, rule);
  return days;
}

bool Before(const CalendarDate& a, const CalendarDate& b) {
  return std::tie(a.Year, a.Month, a.Day) < std::tie(b.Year, b.Month, b.Day);
}

// Days from `from` to `to`. REQUIRES: !Before(to, from).
int32_t DaysBetween(const CalendarDate& from, const CalendarDate& to) {
  int32_t days = 0;
  if (from.Year < to.Year) {
    for (int year = from.Year + 1; year < to.Year; ++year) days += DaysInYear(year);
    days += DaysInMonths(from.Month, 12, from.Year);
    days += DaysInMonths(1, to.Month - 1, to.Year);
  } else {
    days += DaysInMonths(from.Month, to.Month - 1, from.Year);
  }
  return days + to.Day - from.Day;
}

int32_t CompletedYears(const CalendarDate& from, const CalendarDate& to) {
  int32_t years = to.Year - from.Year;
  if (from.Month > to.Month || (from.Month == to.Month && from.Day > to.Day)) --years;
  return years;
}

// Remainder in 0..divisor-1 whatever the sign of `value`.
int64_t FloorMod(int64_t value, int64_t divisor) {
  return ((value % divisor) + divisor) % divisor;
}

}  // namespace

PackedDigits PackDigits(std::string_view digits) {
  const size_t size = digits.size();
  const size_t first = digits.find_first_not_of(' ');
  const size_t last = digits.find_last_not_of(' ');
  const std::string_view trimmed =
      first == std::string_view::npos ? std::string_view() : digits.substr(first, last - first + 1);
  // Right-justified in zeros to its own length: the trimmed text sits at the end.
  const size_t zeros = size - trimmed.size();
  auto digit_at = [&](size_t i) {
    if (i < zeros || i >= size) return 0;
    const char c = trimmed[i - zeros];
    return IsDigit(c) ? c - '0' : 0;
  };
  PackedDigits packed((size + 1) / 2, '\0');
  for (size_t k = 0; k < packed.size(); ++k) {
    packed[k] = PackPair(10 * digit_at(2 * k) + digit_at(2 * k + 1));
  }
  return packed;
}

std::string UnpackDigits(std::string_view packed) {
  std::string digits;
  digits.reserve(2 * packed.size());
  for (const char byte : packed) {
    const int value = PairValue(static_cast<unsigned char>(byte));
    digits += static_cast<char>('0' + value / 10);
    digits += static_cast<char>('0' + value % 10);
  }
  return digits;
}

PackedDate PackDate(int year, int month, int day) {
  year = std::clamp(year, 0, 9999);
  month = std::clamp(month, 0, 99);
  day = std::clamp(day, 0, 99);
  return PackedDate{PackPair(year / 100), PackPair(year % 100), PackPair(month), PackPair(day)};
}

CalendarDate UnpackDate(std::string_view packed) {
  auto pair = [&](size_t i) {
    return i < packed.size() ? PairValue(static_cast<unsigned char>(packed[i])) : 0;
  };
  return CalendarDate{pair(0) * 100 + pair(1), pair(2), pair(3)};
}

bool IsLeapYear(int year, LeapRule rule) {
  if (year % 4 != 0) return false;
  if (rule == LeapRule::kJulian) return true;
  return year % 100 != 0 || year % 400 == 0;
}

int DaysInMonth(int month, int year, LeapRule rule) {
  // 31 and 30 alternate from March to July and again from August to December; the floor
  // remainder keeps that pattern (and the 30/31 answer) for any month number at all.
  int days = 30 + static_cast<int>(FloorMod(1 + FloorMod(int64_t{month} + 1, 9), 2));
  if (month == 2) days -= IsLeapYear(year, rule) ? 1 : 2;
  return days;
}

int32_t DateDifference(std::string_view date1, std::string_view date2, std::string_view unit) {
  CalendarDate from = UnpackDate(date1);
  CalendarDate to = UnpackDate(date2);
  if (Before(to, from)) std::swap(from, to);
  if (unit.size() != 1) return 0;
  switch (unit[0]) {
    case 'D': case 'd': return DaysBetween(from, to);
    case 'M': case 'm': return (to.Year - from.Year) * 12 + to.Month - from.Month;
    case 'A': case 'a': return CompletedYears(from, to);
    default: return 0;
  }
}

int16_t WeekdayOf(std::string_view date) {
  const CalendarDate day = UnpackDate(date);
  // Days since 1 January; a month-0 date lies before it and counts the distance the other way.
  CalendarDate from{day.Year, 1, 1};
  CalendarDate to = day;
  if (Before(to, from)) std::swap(from, to);
  const int64_t elapsed = DaysBetween(from, to);
  // The weekday of 1 January follows from the leap days of the years before it.
  const int64_t p = day.Year - 1;
  const int64_t january_first = DateNumber(day) < kFirstGregorianDateNumber
                                    ? FloorMod(p + p / 4, 7) + 6
                                    : FloorMod(p + p / 4 - p / 100 + p / 400, 7) + 1;
  return static_cast<int16_t>(FloorMod(january_first + elapsed - 1, 7) + 1);
}

}  // namespace texlista::util
