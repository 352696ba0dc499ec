// The calendar the operator opens with Alt+C from any input: three months of one year at the
// right edge of the screen, a highlighted day moved with the cursor keys, and the day picked typed
// into whatever is being edited (the key reader puts the returned text in PendingInput).
//
// Layout of the window (screen rows 1-24, columns 59-80, single frame; rows and columns below are
// window positions, row 0 being the top frame line and column 1 the first inside it):
//
//   | row          | holds                                                                  |
//   |--------------|------------------------------------------------------------------------|
//   | 0            | " yyyy " centred on the frame line                                     |
//   | 1            | the weekday initials, Monday first, by language                        |
//   | 2, 9, 16     | the name of each month of the quarter, in capitals, centred            |
//   | 3-8, 10-15,  | six week rows per month; day d sits in column (weekday - 1) * 3 + 1,   |
//   | 17-22        | two places wide, and the row its week of the month gives               |
//
// Keys: Right/Left a day, Down/Up a week, PgDn/PgUp a quarter (the day held to the month's
// length), Home/End January/December of the year shown, F, f or Alt+F pick, Esc leaves with
// nothing. Everything else, clicks included, is ignored.
//
// The pop-up lives for one call of Run(): it saves the active-key lists (with their saved level),
// the colour, the cursor shape and the screen area it covers, and puts all of them back whichever
// way it ends. The
// references it holds are start-up's and outlive it.
#ifndef TEXLISTA_POPUPS_CALENDAR_POPUP_H_
#define TEXLISTA_POPUPS_CALENDAR_POPUP_H_

#include <functional>
#include <string>

#include "console/screen.h"
#include "input/active_keys.h"
#include "input/key_codes.h"
#include "input/key_reader.h"
#include "session/session.h"
#include "util/clock.h"

namespace texlista::popups {

class CalendarPopup {
 public:
  CalendarPopup(console::Screen& screen, input::KeyReader& keys, input::ActiveKeys& active_keys,
                session::Session& session)
      : screen_(screen), keys_(keys), active_keys_(active_keys), session_(session) {}

  // Runs the calendar from the session's WorkingDate, or from today when that is not a real
  // date (missing, the zero date, a month or day out of range). Returns the picked date as the
  // session writes date fields (FormatDate style 0, "dma": 5/1/2024 and two blanks by default),
  // or an empty text on Esc.
  std::string Run();

  // The date a key moves `date` to; `date` itself for a key that does not move. Years stay
  // within 1-9999: a move that would leave them is not made.
  static util::CalendarDate Move(const util::CalendarDate& date, input::KeyCode key);

 private:
  void DrawQuarter(const util::CalendarDate& date);
  void DrawMonth(int year, int month, int title_row);
  void WriteDay(const util::CalendarDate& date);
  util::CalendarDate StartDate() const;

  console::Screen& screen_;
  input::KeyReader& keys_;
  input::ActiveKeys& active_keys_;
  session::Session& session_;
  int shown_year_ = 0;
  int shown_first_month_ = 0;
};

// The Alt+C pop-up for KeyReader::SetCalendar. The references must outlive the function.
std::function<std::string()> MakeCalendarPopup(console::Screen& screen, input::KeyReader& keys,
                                               input::ActiveKeys& active_keys,
                                               session::Session& session);

}  // namespace texlista::popups

#endif  // TEXLISTA_POPUPS_CALENDAR_POPUP_H_
