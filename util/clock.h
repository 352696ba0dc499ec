// The local calendar date, behind an interface so that tests can fix "today".
//
// Date texts complete two-digit years relative to the current year and the calendar opens on
// today's date; both read the clock afresh on every call, never a date cached at start-up.
#ifndef TEXLISTA_UTIL_CLOCK_H_
#define TEXLISTA_UTIL_CLOCK_H_

namespace texlista::util {

struct CalendarDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CalendarDate Today() const = 0;
};

// The local date of the system clock.
class SystemClock final : public Clock {
 public:
  CalendarDate Today() const override;
};

// A clock that always answers the date it was given (tests, benchmarks).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(CalendarDate today) : today_(today) {}
  CalendarDate Today() const override { return today_; }
  void Set(CalendarDate today) { today_ = today; }

 private:
  CalendarDate today_;
};

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_CLOCK_H_
