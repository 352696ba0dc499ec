/*
 * Shows three months of one year in a framed window at the screen's right edge, moves a
 * highlighted day with keys and returns the chosen day as date text. Run sets up the key list,
 * colour, cursor and window scopes and draws the start date's quarter. It then loops: it
 * highlights the day, waits for a key, rewrites the day plain, and either ends or calls Move.
 * DrawQuarter records the shown year and first month; WriteDay needs them to place a day, and Run
 * compares them to decide on a redraw.
 */
#include "popups/calendar_popup.h"

#include <algorithm>
#include <cstdio>

#include "input/screen_scopes.h"
#include "util/calendar.h"
#include "util/date_text.h"
#include "util/language.h"
#include "util/text.h"

namespace texlista::popups {
namespace {

using input::KeyCode;
using util::CalendarDate;

constexpr int16_t kTop = 1;
constexpr int16_t kLeft = 59;
constexpr int16_t kBottom = 24;
constexpr int16_t kRight = 80;
constexpr int kInnerWidth = kRight - kLeft - 1;  // 20
constexpr int kCellsPerMonth = 42;               // six weeks of seven days
constexpr int kRowsPerMonth = 7;                 // the title and six weeks
constexpr int kFirstTitleRow = 2;
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;  // what a packed date holds

constexpr KeyCode kCalendarKeys[] = {input::kRight, input::kLeft, input::kDown, input::kUp,
                                     input::kPgDn,  input::kPgUp, input::kHome, input::kEnd,
                                     input::kAltF,  input::kEsc};

struct DayStep {
  KeyCode Key;
  int Days;
};
constexpr DayStep kDaySteps[] = {
    {input::kRight, 1}, {input::kLeft, -1}, {input::kDown, 7}, {input::kUp, -7}};

struct MonthStep {
  KeyCode Key;
  int Months;  // added to the month
  int SetTo;   // or, when not 0, the month of the year shown
};
constexpr MonthStep kMonthSteps[] = {
    {input::kPgDn, 3, 0}, {input::kPgUp, -3, 0}, {input::kHome, 0, 1}, {input::kEnd, 0, 12}};

constexpr KeyCode kPickKeys[] = {'F', 'f', input::kAltF};

int MonthLength(int month, int year) {
  return util::DaysInMonth(month, year, util::LeapRule::kGregorian);
}

// The quarter's first month: 8 gives (7 / 3) * 3 + 1 = 7, and 12 gives 10.
int QuarterStart(int month) { return (month - 1) / 3 * 3 + 1; }

// The 0-based place of day 1 in the six weeks of its month (its weekday - 1).
int FirstCell(int year, int month) {
  // 1 September 2024, a Sunday, gives 6, the last column of the first week.
  return util::WeekdayOf(util::PackDate(year, month, 1)) - 1;
}

std::string_view WeekdayHeader(std::string_view language_code) {
  return util::InLanguage(util::LanguageFromCode(language_code), "DL DT DC DJ DV DS DG",
                          " L  M  X  J  V  S  D", " L  M  X  J  V  S  D",
                          "DL DT DC DJ DD DS DG");
}

bool IsRealDate(const CalendarDate& date) {
  return date.Year >= kFirstYear && date.Year <= kLastYear && date.Month >= 1 &&
         date.Month <= 12 && date.Day >= 1 && date.Day <= MonthLength(date.Month, date.Year);
}

// Month numbers 0 and below or 13 and above into 1-12, the year moved to match.
void NormaliseMonth(CalendarDate& date) {
  // The division rounds down for negatives. Month -2 (January less a quarter) gives from_zero -3,
  // years -((11 + 3) / 12) = -1 and month -3 + 12 + 1 = 10 of the year before; month 14 gives
  // month 2 of the next year.
  const int from_zero = date.Month - 1;
  const int years = from_zero >= 0 ? from_zero / 12 : -((11 - from_zero) / 12);
  date.Year += years;
  date.Month = from_zero - years * 12 + 1;
}

}  // namespace

CalendarDate CalendarPopup::Move(const CalendarDate& date, KeyCode key) {
  CalendarDate moved = date;
  // No step exceeds seven days and no month is shorter than 28, so at most one month boundary is
  // crossed. For example, Left on 1 January 2024 gives day 0, then December 2023 and 0 + 31 = 31.
  if (auto step = std::ranges::find(kDaySteps, key, &DayStep::Key); step != std::end(kDaySteps)) {
    moved.Day += step->Days;
    if (moved.Day < 1) {
      --moved.Month;
      NormaliseMonth(moved);
      moved.Day += MonthLength(moved.Month, moved.Year);
    } else if (const int length = MonthLength(moved.Month, moved.Year); moved.Day > length) {
      moved.Day -= length;
      ++moved.Month;
      NormaliseMonth(moved);
    }
  } else if (auto month = std::ranges::find(kMonthSteps, key, &MonthStep::Key);
             month != std::end(kMonthSteps)) {
    // The day is clamped only after the month is set: 31 January with PgDn gives April and min(31,
    // 30) = 30.
    moved.Month = month->SetTo != 0 ? month->SetTo : moved.Month + month->Months;
    NormaliseMonth(moved);
    moved.Day = std::min(moved.Day, MonthLength(moved.Month, moved.Year));
  }
  // A result whose year falls outside 1-9999 is dropped whole, so Left on 1 January 0001 keeps the
  // date; a key in neither table also returns the date unchanged.
  return moved.Year >= kFirstYear && moved.Year <= kLastYear ? moved : date;
}

CalendarDate CalendarPopup::StartDate() const {
  const CalendarDate working = util::UnpackDate(session_.Settings().WorkingDate);
  if (session_.Settings().WorkingDate.size() >= 4 && IsRealDate(working)) return working;
  // A terminal whose settings hold no usable date still gets a calendar worth looking at.
  return session_.Clock().Today();
}

void CalendarPopup::DrawMonth(int year, int month, int title_row) {
  auto& windows = screen_.Windows;
  auto& console = screen_.Console;
  screen_.Colours.SelectColour("n");
  windows.LocateInWindow(static_cast<int16_t>(title_row), 1);
  console.PrintBlanks(kInnerWidth);
  const std::string name =
      util::FoldText(session_.FormatDate(util::PackDate(year, month, 1), util::kDateStyleLong, "m"));
  // The name is cut to the 20 inner columns and centred: five letters start at (20 - 5) / 2 + 1 =
  // 8.
  const int length = std::min<int>(static_cast<int>(name.size()), kInnerWidth);
  windows.LocateInWindow(static_cast<int16_t>(title_row),
                         static_cast<int16_t>((kInnerWidth - length) / 2 + 1));
  console.Print(std::string_view(name).substr(0, static_cast<std::size_t>(length)));

  screen_.Colours.SelectColour("h");
  const int first = FirstCell(year, month);
  const int days = MonthLength(month, year);
  // All 42 cells are written, with blanks outside the month, so the numbers of a previous quarter
  // are overwritten. Cell c goes to week row c / 7 and column c % 7 * 3 + 1.
  for (int cell = 0; cell < kCellsPerMonth; ++cell) {
    const int day = cell - first + 1;
    windows.LocateInWindow(static_cast<int16_t>(title_row + 1 + cell / 7),
                           static_cast<int16_t>(cell % 7 * 3 + 1));
    if (day >= 1 && day <= days) {
      char text[12];  // room for any int, which is all the compiler knows of day
      std::snprintf(text, sizeof text, "%2d", day);
      console.Print(text);
    } else {
      console.PrintBlanks(2);
    }
  }
}

void CalendarPopup::DrawQuarter(const CalendarDate& date) {
  // These are set before drawing, since WriteDay and Run's redraw test read them.
  shown_year_ = date.Year;
  shown_first_month_ = QuarterStart(date.Month);
  screen_.Colours.SelectColour("n");
  char year[8];
  std::snprintf(year, sizeof year, " %4d ", date.Year);
  screen_.Windows.LocateInWindow(0, (kInnerWidth - 6) / 2 + 1);
  screen_.Console.Print(year);
  screen_.Windows.LocateInWindow(1, 1);
  screen_.Console.Print(WeekdayHeader(session_.Settings().LanguageCode));
  for (int i = 0; i < 3; ++i) {
    DrawMonth(date.Year, shown_first_month_ + i, kFirstTitleRow + i * kRowsPerMonth);
  }
}

void CalendarPopup::WriteDay(const CalendarDate& date) {
  // Uses the same arithmetic as DrawMonth, so the date must lie in the quarter last drawn: 5
  // January 2024 is cell 4, window row 3, column 13.
  const int cell = FirstCell(date.Year, date.Month) + date.Day - 1;
  const int title_row = kFirstTitleRow + (date.Month - shown_first_month_) * kRowsPerMonth;
  screen_.Windows.LocateInWindow(static_cast<int16_t>(title_row + 1 + cell / 7),
                                 static_cast<int16_t>(cell % 7 * 3 + 1));
  char text[8];
  std::snprintf(text, sizeof text, "%2d", date.Day);
  screen_.Console.Print(text);
}

std::string CalendarPopup::Run() {
  // The lists keep a single saved level, which the field being edited already holds: saving
  // with "+" and restoring with "-" would hand that level back here and leave the field's own
  // lists lost. The scope restores both the lists and the level as they were.
  const input::ActiveKeysScope field_keys(active_keys_);
  active_keys_.ListOnly(kCalendarKeys);
  const input::ColourScope colour(screen_.Colours, "+n");
  const input::CursorShapeScope no_cursor(screen_.Console, 0);
  // The scopes are undone in reverse order of declaration: the window first, the key lists last.
  const input::WindowScope window(screen_.Windows, kTop, kLeft, kBottom, kRight);
  screen_.Windows.DrawFrame(console::kFrameSingle);

  CalendarDate date = StartDate();
  DrawQuarter(date);
  bool picked = false;
  while (true) {
    KeyCode key = 0;
    {
      // The scope ends before the second WriteDay, which rewrites the day in the colour in force
      // before it and so unmarks it before any move.
      const input::ColourScope highlight(screen_.Colours, "+u");
      WriteDay(date);
      key = keys_.WaitKey();
    }
    WriteDay(date);
    if (key == input::kEsc) break;
    if (std::ranges::find(kPickKeys, key) != std::end(kPickKeys)) {
      picked = true;
      break;
    }
    date = Move(date, key);
    // Only a new year or quarter redraws the months; otherwise just the two day cells change.
    if (date.Year != shown_year_ || QuarterStart(date.Month) != shown_first_month_) {
      DrawQuarter(date);
    }
  }

  if (!picked) return {};
  return session_.FormatDate(util::PackDate(date), util::kDateStyleNumeric, "dma");
}

std::function<std::string()> MakeCalendarPopup(console::Screen& screen, input::KeyReader& keys,
                                               input::ActiveKeys& active_keys,
                                               session::Session& session) {
  // Each call builds a fresh CalendarPopup, so no shown quarter carries over from one opening to
  // the next.
  return [&screen, &keys, &active_keys, &session] {
    return CalendarPopup(screen, keys, active_keys, session).Run();
  };
}

}  // namespace texlista::popups
