/*
 * Drives CalendarPopup through the popup test rig: each test queues keys, keeps the calendar's
 * part of the screen as text, and checks the returned date, the drawn window or what is left
 * afterwards. The cases cover restoring, the highlight colour, every movement key and its redraw,
 * the year bounds, the pick keys, languages, six-week months, the fallback to today and the Alt+C
 * hot key.
 */
#include "popups/calendar_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/active_keys.h"
#include "input/key_reader.h"
#include "popups/popup_test_rig.h"

namespace texlista::popups {
namespace {

using input::KeyCode;

struct CalendarRig : PopupRig {
  explicit CalendarRig(const TerminalSettings& settings = {}) : PopupRig(settings) {}

  // Presses `pressed`, keeps the calendar's window as text, then presses `last`.
  std::string Run(const std::vector<KeyCode>& pressed, KeyCode last, std::string* window = nullptr) {
    std::string picked;
    const std::vector<std::string> screens =
        Script([&] { picked = CalendarPopup(screen, keys, active_keys, session).Run(); },
               {pressed, {last}});
    // Area cuts screen rows 1-24 and columns 59-80, the whole window, from the first kept screen,
    // which is taken before `last` is pressed.
    if (window != nullptr && !screens.empty()) *window = Area(screens[0], 1, 59, 24, 80);
    return picked;
  }

  input::ActiveKeys active_keys;
};

// A date as a date field shows it: ten places, padded with blanks.
std::string Field(std::string_view date) {
  // Picked dates come back ten places wide, so 5/1/2024 gains two blanks.
  std::string text(date);
  text.resize(10, ' ');
  return text;
}

// Row `row` (1-based) of a window kept by CalendarRig::Run.
std::string WindowRow(const std::string& window, int row) {
  // Row 1 is the top frame line, so WindowRow(n) is window row n - 1 and row 3 holds the first
  // month's title.
  std::size_t start = 0;
  for (int r = 1; r < row; ++r) start = window.find('\n', start) + 1;
  return window.substr(start, window.find('\n', start) - start);
}

TEST(CalendarPopupTest, ShowsTheQuarterOfTheWorkingDateAndLeavesNoTraceOnEsc) {
  CalendarRig rig;
  rig.console.Print("under the calendar");
  // As inside a field edit: the dialogue's lists saved, the field's own lists active.
  rig.active_keys.KeyListCommand("a", "d");
  rig.active_keys.KeyListCommand("+ea", "3b00");
  const std::string before = rig.console.ScreenText();
  const int cursor_shape = rig.console.CursorShape();

  std::string window;
  // Esc returns empty text. The rig starts on 5 January 2024, and 1 January, a Monday, fills the
  // first column.
  EXPECT_EQ(rig.Run({}, input::kEsc, &window), "");
  EXPECT_EQ(window,
            "┌─────── 2024 ───────┐\n"
            "│DL DT DC DJ DV DS DG│\n"
            "│       GENER        │\n"
            "│ 1  2  3  4  5  6  7│\n"
            "│ 8  9 10 11 12 13 14│\n"
            "│15 16 17 18 19 20 21│\n"
            "│22 23 24 25 26 27 28│\n"
            "│29 30 31            │\n"
            "│                    │\n"
            "│       FEBRER       │\n"
            "│          1  2  3  4│\n"
            "│ 5  6  7  8  9 10 11│\n"
            "│12 13 14 15 16 17 18│\n"
            "│19 20 21 22 23 24 25│\n"
            "│26 27 28 29         │\n"
            "│                    │\n"
            "│        MARÇ        │\n"
            "│             1  2  3│\n"
            "│ 4  5  6  7  8  9 10│\n"
            "│11 12 13 14 15 16 17│\n"
            "│18 19 20 21 22 23 24│\n"
            "│25 26 27 28 29 30 31│\n"
            "│                    │\n"
            "└────────────────────┘\n");

  // Everything the popup changed is back: the text under it and the cursor size, with no colour or
  // window left pushed.
  EXPECT_EQ(rig.console.ScreenText(), before);
  EXPECT_EQ(rig.console.CursorShape(), cursor_shape);
  EXPECT_EQ(rig.screen.Colours.StackDepth(), 0u);
  EXPECT_EQ(rig.screen.Windows.Depth(), 0);
  // The field's list is active again without the calendar's keys, and "-" still finds the
  // dialogue's list on the saved level.
  EXPECT_TRUE(rig.active_keys.IsListed(input::kF1));
  EXPECT_FALSE(rig.active_keys.IsListed(input::kEnter));
  EXPECT_FALSE(rig.active_keys.IsListed(input::kRight));
  rig.active_keys.KeyListCommand("-", "");
  EXPECT_FALSE(rig.active_keys.IsListed(input::kF1));
  EXPECT_TRUE(rig.active_keys.IsListed(input::kEnter));
}

TEST(CalendarPopupTest, ColoursTheHighlightedDayApartFromTheOthers) {
  CalendarRig rig;
  std::vector<uint8_t> attributes;
  // Runs while the popup waits for a key, so the highlight is showing.
  rig.console.SetIdleHandler([&] {
    // 5 January 2024, a Friday: window row 3, column 13; 4 January beside it, and the gap between
    // two days.
    for (int column : {72, 73, 69, 62}) attributes.push_back(rig.console.AttributeAt(4, column));
    rig.Press(input::kEsc);
  });
  CalendarPopup(rig.screen, rig.keys, rig.active_keys, rig.session).Run();
  // The highlighted day is in "u", the other days in "h" and the gaps in "n".
  EXPECT_EQ(attributes, (std::vector<uint8_t>{kAttributeU, kAttributeU, kAttributeH, kAttributeN}));
}

TEST(CalendarPopupTest, KeysMoveTheDayAndRedrawWhenTheQuarterChanges) {
  struct Case {
    std::string_view Start;
    std::vector<KeyCode> Keys;
    std::string_view Picked;
    std::string_view YearLine;  // the frame line, which carries the year
    std::string_view FirstTitle;
  };
  // Traces of Move: Down from 28 January is 35 - 31 = 4 February, and Up from 3 March is -4 + 29 =
  // 25 February. PgDn from 30 November is February 2025 held to 28 days, and PgUp from January is
  // October of the year before.
  const Case cases[] = {
      {"20240101", {input::kLeft}, "31/12/2023", "┌─────── 2023 ───────┐", "OCTUBRE"},
      {"20231231", {input::kRight}, "1/1/2024", "┌─────── 2024 ───────┐", "GENER"},
      {"20240128", {input::kDown}, "4/2/2024", "┌─────── 2024 ───────┐", "GENER"},
      {"20240303", {input::kUp}, "25/2/2024", "┌─────── 2024 ───────┐", "GENER"},
      {"20240331", {input::kRight}, "1/4/2024", "┌─────── 2024 ───────┐", "ABRIL"},
      {"20241130", {input::kPgDn}, "28/2/2025", "┌─────── 2025 ───────┐", "GENER"},
      {"20240131", {input::kPgDn}, "30/4/2024", "┌─────── 2024 ───────┐", "ABRIL"},
      {"20240115", {input::kPgUp}, "15/10/2023", "┌─────── 2023 ───────┐", "OCTUBRE"},
      {"20240815", {input::kHome}, "15/1/2024", "┌─────── 2024 ───────┐", "GENER"},
      {"20240815", {input::kEnd}, "15/12/2024", "┌─────── 2024 ───────┐", "OCTUBRE"},
      // Keys the calendar does not know, a click among them, change nothing.
      {"20240105", {'x', input::kEnter, input::kF1}, "5/1/2024", "┌─────── 2024 ───────┐", "GENER"},
      // The years a date field holds are the calendar's bounds.
      {"00010101", {input::kLeft, input::kPgUp}, "1/1/0001", "┌───────    1 ───────┐", "GENER"},
      {"99991231", {input::kRight}, "31/12/9999", "┌─────── 9999 ───────┐", "OCTUBRE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Start << " -> " << c.Picked);
    CalendarRig rig(WorkingDate(c.Start));
    // Every case first queues a click inside the window; the expected dates show it changes
    // nothing.
    rig.console.QueueClick(10, 65);
    std::string window;
    EXPECT_EQ(rig.Run(c.Keys, 'F', &window), Field(c.Picked));
    // WindowRow 1 carries the year, and WindowRow 3 the title of the quarter's first month.
    EXPECT_EQ(WindowRow(window, 1), c.YearLine);
    EXPECT_NE(WindowRow(window, 3).find(c.FirstTitle), std::string::npos) << WindowRow(window, 3);
  }
}

TEST(CalendarPopupTest, EveryPickKeyReturnsTheShownDate) {
  for (KeyCode key : {KeyCode{'F'}, KeyCode{'f'}, input::kAltF}) {
    CalendarRig rig;
    EXPECT_EQ(rig.Run({input::kRight}, key), Field("6/1/2024"));
  }
}

TEST(CalendarPopupTest, WeekdaysAndMonthNamesFollowTheLanguage) {
  struct Case {
    std::string_view Language;
    std::string_view Header;
    std::string_view January;
  };
  // An unknown code gets the same texts as CAT.
  const Case cases[] = {
      {"CAT", "│DL DT DC DJ DV DS DG│", "│       GENER        │"},
      {"SPA", "│ L  M  X  J  V  S  D│", "│       ENERO        │"},
      {"OCI", "│DL DT DC DJ DD DS DG│", "│        GÈR         │"},
      {"XYZ", "│DL DT DC DJ DV DS DG│", "│       GENER        │"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Language);
    CalendarRig rig(Language(c.Language));
    std::string window;
    rig.Run({}, input::kEsc, &window);
    EXPECT_EQ(WindowRow(window, 2), c.Header);
    EXPECT_EQ(WindowRow(window, 3), c.January);
  }
}

TEST(CalendarPopupTest, AMonthStartingOnSundayTakesAllSixWeekRows) {
  // Day 1 fills the seventh cell of the first week, so day 30 lands on cell 6 + 29 = 35: the first
  // column of the sixth week row, WindowRow 23.
  CalendarRig rig(WorkingDate("20240901"));  // a Sunday
  std::string window;
  rig.Run({}, input::kEsc, &window);
  EXPECT_EQ(WindowRow(window, 17), "│      SETEMBRE      │");
  EXPECT_EQ(WindowRow(window, 18), "│                   1│");
  EXPECT_EQ(WindowRow(window, 23), "│30                  │");
}

TEST(CalendarPopupTest, AWorkingDateThatIsNoDateStartsOnToday) {
  // The clock of the rig says 15 June 2025.
  for (std::string_view data : {"", "00000000", "20241301", "20230229"}) {
    SCOPED_TRACE(data);
    CalendarRig rig(WorkingDate(data));
    std::string window;
    EXPECT_EQ(rig.Run({}, 'f', &window), Field("15/6/2025"));
    EXPECT_EQ(WindowRow(window, 3), "│       ABRIL        │");
  }
}

TEST(CalendarPopupTest, TheFactoryRunsFromTheKeyReadersHotKey) {
  CalendarRig rig;
  rig.keys.SetCalendar(MakeCalendarPopup(rig.screen, rig.keys, rig.active_keys, rig.session));
  // Alt+C opens the calendar from inside the key reader; Down moves from 5 to 12 January and 'f'
  // picks it.
  rig.Press(input::kAltC);
  rig.Press(input::kDown);
  rig.Press('f');
  // WaitKey hands back Alt+C itself, and the picked text waits in PendingInput.
  EXPECT_EQ(rig.keys.WaitKey(), input::kAltC);
  EXPECT_EQ(rig.keys.PendingInput(), Field("12/1/2024"));
}

}  // namespace
}  // namespace texlista::popups
