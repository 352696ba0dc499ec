/*
 * Drives ScreenDialogue through a memory console, queuing keys, typed text and clicks either
 * before a run or from an idle handler. RecordingHooks logs the order of hook calls and stores
 * values into the form, and the tests check both. DialogueTest builds screens with AddScreen and
 * throws from the idle handler, so a script that runs out of input fails instead of hanging. The
 * route cases judge each movement by the sequence of stored fields, since every edit that does not
 * end with Esc, F1 or F4 is stored on the field where the key was pressed.
 */
#include "forms/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "console/screen.h"
#include "session/session_settings.h"
#include "testing/temp_dir.h"

namespace texlista::forms {
namespace {

using input::KeyCode;

// Logged as 17408; Move has no case for it, so an edit ended by F10 leaves the screen from any
// field.
constexpr KeyCode kF10 = input::Extended(0x44);
// Every key the dialogue moves by, and F10 to leave a screen with a key of no other meaning.
// End is left out: while it is listed the editor hands Enter back as End.
constexpr std::string_view kKeys = "0d,1b,4800,5000,4900,5100,3c00,3e00,4400";

// The criteria's side of the dialogue: records every call and stores what it is given.
class RecordingHooks : public DialogueHooks {
 public:
  explicit RecordingHooks(FormDefinition& form) : form_(form) {}

  void DrawScreen(int16_t screen) override { Log("draw " + std::to_string(screen)); }
  void ShowFieldValue(int16_t screen, int16_t field) override { Log("show " + Id(screen, field)); }
  // Every call is logged and added to stored_fields, even a rejected one; while rejections remain
  // it returns false, which makes the dialogue beep and edit the same text again.
  bool StoreFieldValue(int16_t screen, std::string& text, int16_t field,
                       KeyCode key) override {
    Log("store " + Id(screen, field) + " [" + text + "] " + std::to_string(key));
    stored_fields.push_back(Id(screen, field));
    if (rejections > 0) {
      --rejections;
      return false;
    }
    form_.SetValue(screen, field, text);
    return true;
  }
  // A true at the front of browse_outcomes means the list was left without a pick; each call uses
  // up one flag.
  bool RunBrowseList(int16_t list) override {
    Log("browse " + std::to_string(list));
    const bool no_pick = !browse_outcomes.empty() && browse_outcomes.front();
    if (!browse_outcomes.empty()) browse_outcomes.pop_front();
    return !no_pick;
  }
  // Setting list to 0 makes PickFromList run the same list again, once for each ask_again.
  void TakeBrowseChoice(int16_t& list, int16_t screen, int16_t field) override {
    Log("take " + std::to_string(list) + " " + Id(screen, field));
    form_.SetValue(screen, field, "PICK");
    if (ask_again > 0) {
      --ask_again;
      list = 0;
    }
  }
  // While keeps remains it returns false, so the dialogue starts the screen's fields over.
  bool ValidateCriteria(int16_t screen, KeyCode& key) override {
    Log("validate " + std::to_string(screen) + " " + std::to_string(key));
    if (keeps > 0) {
      --keeps;
      return false;
    }
    return true;
  }
  void ShowHelp(std::string_view topic) override { Log("help " + std::string(topic)); }

  std::vector<std::string> calls;
  std::vector<std::string> stored_fields;  // "s.f" of every StoreFieldValue
  int rejections = 0;                      // stores to reject before accepting
  int keeps = 0;                           // validations that keep the operator
  int ask_again = 0;                       // choices that ask for the list again
  std::deque<bool> browse_outcomes;        // no-pick flags; none left: a pick

 private:
  static std::string Id(int16_t screen, int16_t field) {
    return std::to_string(screen) + "." + std::to_string(field);
  }
  void Log(std::string call) { calls.push_back(std::move(call)); }
  FormDefinition& form_;
};

class DialogueTest : public ::testing::Test {
 protected:
  // Any wait for input beyond what the test queued throws, so the test fails where it would
  // otherwise block.
  DialogueTest() {
    console_.SetIdleHandler(
        [] { throw std::runtime_error("the dialogue waits for a key the script does not hold"); });
    form_.MaxFieldCount = 12;
  }

  // Adds a screen of `fields` fields: field j on row j, label "Fj:" at column 1, width 5, value
  // "vj". A screen with a window is placed at rows 10-16, columns 20-50.
  void AddScreen(int fields, int16_t next = 0, bool window = false) {
    Screen screen;
    screen.KeyList = std::string(kKeys);
    screen.FieldCount = static_cast<int16_t>(fields);
    screen.NextScreen = next;
    if (window) {
      screen.WindowTop = 10;
      screen.WindowLeft = 20;
      screen.WindowBottom = 16;
      screen.WindowRight = 50;
    }
    // Twelve field slots whatever the count, matching MaxFieldCount; slots above FieldCount keep
    // their defaults.
    screen.Fields.resize(12);
    form_.Screens.push_back(screen);
    // The screen just pushed is the last, so its number equals the count.
    const int s = form_.ScreenCount();
    for (int j = 1; j <= fields; ++j) {
      Field& field = form_.GetField(s, j);
      field.Row = static_cast<int16_t>(j);
      field.Column = 1;
      field.Label = "F" + std::to_string(j) + ":";
      field.Width = 5;
      form_.SetValue(s, j, "v" + std::to_string(j));
    }
  }

  // Keys 1-255 are queued as a character, others as an extended key whose high byte is the scan
  // code: kF10 queues 0, then 0x44.
  void Press(std::initializer_list<KeyCode> keys) {
    for (KeyCode key : keys) {
      if (key > 0 && key < 256) {
        console_.QueueKey(static_cast<uint8_t>(key));
      } else {
        console_.QueueKey(0, static_cast<uint8_t>(static_cast<uint16_t>(key) >> 8));
      }
    }
  }

  // screen goes by value because ScreenDialogue rewrites it; an empty RunningScreens afterwards
  // shows that every nested run popped its entry.
  KeyCode Run(int16_t screen, KeyCode key = 0) {
    ScreenDialogue(context_, screen, key);
    EXPECT_TRUE(context_.RunningScreens.empty());
    return key;
  }

  static session::SessionSettings Settings(const testing::TempDir& dir) {
    session::SessionSettings settings;
    settings.TmpDir = dir.Prefix();
    settings.ColourTable = session::ParseColourString(session::kDefaultColours);
    return settings;
  }

  testing::TempDir dir_;
  console::MemoryConsole console_;
  console::Screen screen_{console_, Settings(dir_)};
  input::KeyReader keys_{console_};
  input::ActiveKeys active_;
  FormDefinition form_;
  RecordingHooks hooks_{form_};
  // The trailing blanks of the menu name are trimmed before ShowHelp, so the help call is logged
  // as TOPIC.
  DialogueContext context_{form_, screen_, keys_, active_, hooks_, "TOPIC   "};
};

// A scripted route over the six-field screen of MovesByTheKey.
struct Route {
  const char* What;
  std::vector<KeyCode> Keys;   // negative: a click at row -entry / 100, column -entry % 100
  std::vector<std::string> Stored;  // the fields stored, in order: where each key was pressed
  KeyCode Ended;
};

class DialogueRouteTest : public DialogueTest, public ::testing::WithParamInterface<Route> {};

// Six fields, 3 and 5 display only.
TEST_P(DialogueRouteTest, MovesByTheKey) {
  AddScreen(6);
  form_.GetField(1, 3).Flags = kDisplayOnly;
  form_.GetField(1, 5).Flags = kDisplayOnly;
  for (KeyCode key : GetParam().Keys) {
    if (key < 0) {
      console_.QueueClick(-key / 100, -key % 100);
    } else {
      Press({key});
    }
  }
  // The validation comes last and carries the key the screen ended with.
  EXPECT_EQ(Run(1), GetParam().Ended);
  EXPECT_EQ(hooks_.stored_fields, GetParam().Stored);
  EXPECT_EQ(hooks_.calls.back(), "validate 1 " + std::to_string(GetParam().Ended));
}

// Values sit in columns 4-8, after the three-character labels. Click -401 (row 4, column 1) hits
// the label of field 4; -420 (column 20) misses every field; -301 lands on display-only field 3,
// which HitField skips. Enter on field 6 steps past last_ and leaves, while Down there stays.
INSTANTIATE_TEST_SUITE_P(
    Navigation, DialogueRouteTest,
    ::testing::Values(
        Route{"DownPassesOverDisplayOnly", {input::kDown, input::kDown, kF10},
              {"1.1", "1.2", "1.4"}, kF10},
        Route{"UpPassesOverDisplayOnly", {input::kDown, input::kDown, input::kUp, kF10},
              {"1.1", "1.2", "1.4", "1.2"}, kF10},
        Route{"EnterPassesOverDisplayOnly", {input::kDown, input::kDown, input::kEnter, kF10},
              {"1.1", "1.2", "1.4", "1.6"}, kF10},
        Route{"PgDnThenPgUp", {input::kPgDn, input::kPgUp, kF10}, {"1.1", "1.6", "1.1"}, kF10},
        Route{"UpOnFirstOfADirectScreenStays", {input::kUp, kF10}, {"1.1", "1.1"}, kF10},
        Route{"ClickOnDisplayOnlyDoesNothing", {-301, kF10}, {"1.1", "1.1"}, kF10},
        Route{"ClickOnALabelSelects", {-401, kF10}, {"1.1", "1.4"}, kF10},
        Route{"ClickOutsideEveryFieldStays", {-420, kF10}, {"1.1", "1.1"}, kF10},
        Route{"DownOnLastStays", {input::kPgDn, input::kDown, kF10}, {"1.1", "1.6", "1.6"},
              kF10},
        Route{"EnterOnLastLeaves", {input::kPgDn, input::kEnter}, {"1.1", "1.6"},
              input::kEnter},
        Route{"F2WithoutNextScreenStays", {input::kF2, kF10}, {"1.1", "1.1"}, kF10}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.What); });

// Field 2 covers Width / LineWidth rows from row 3: 10/5 gives rows 3-4, so row 4 selects it and
// row 5 does not. LineWidth 0 counts as one row, and 12 gives 10/12 = 0 rows, so not even row 3
// hits.
TEST_F(DialogueTest, AClickSelectsAnyLineOfAMultiLineField) {
  // Field 2 shows its ten characters in lines of `line_width` from row 3 on.
  struct Case {
    int16_t LineWidth;
    int ClickRow;
    const char* StoredAfter;
  };
  for (const Case& c : {Case{5, 4, "1.2"}, Case{5, 5, "1.1"}, Case{0, 4, "1.1"},
                        Case{12, 3, "1.1"}}) {
    form_.Screens.clear();
    AddScreen(2);
    Field& field = form_.GetField(1, 2);
    field.Row = 3;
    field.Width = 10;
    field.LineWidth = c.LineWidth;
    form_.SetValue(1, 2, "");
    hooks_.stored_fields.clear();
    // Made while the dialogue waits: a click queued between runs would be one made while the
    // program was busy, which the console drops.
    bool clicked = false;
    console_.SetIdleHandler([&] {
      if (clicked) throw std::runtime_error("the dialogue waits for a key the script does not hold");
      clicked = true;
      console_.QueueClick(c.ClickRow, 6);
      Press({kF10});
    });
    Run(1);
    // Index 1 is the store made after the click either moved the dialogue to field 2 or left it on
    // field 1.
    EXPECT_EQ(hooks_.stored_fields.at(1), c.StoredAfter) << c.LineWidth << " " << c.ClickRow;
  }
}

TEST_F(DialogueTest, TheTrailingAreaIsClearedAndAHiddenTextNeverShown) {
  AddScreen(2);
  form_.GetField(1, 1).TrailWidth = 4;
  form_.GetField(1, 2).TrailWidth = 4;
  form_.GetField(1, 2).Flags = kHidden;
  // TRAIL covers columns 9-13, over field 1's trailing area in 9-12, so clearing four columns
  // leaves only its last letter.
  console_.Locate(1, 9);
  console_.Print("TRAIL");
  console_.QueueText("ab");
  Press({input::kDown});
  console_.QueueText("pw");
  Press({kF10});
  Run(1);
  // Columns 4-5 hold the typed ab, columns 6-12 are blank and column 13 keeps the L.
  EXPECT_EQ(console_.RowText(1), "   ab" + std::string(7, ' ') + "L");
  EXPECT_EQ(console_.RowText(2).find("pw"), std::string::npos) << console_.RowText(2);
  // The hidden field started blank, so the pw typed into it is stored with three trailing blanks.
  EXPECT_EQ(form_.GetField(1, 2).Value, "pw   ");
}

TEST_F(DialogueTest, TheTrailingAreaSelectsItsFieldUpToItsLastColumn) {
  AddScreen(2);
  form_.GetField(1, 2).TrailWidth = 4;  // value in columns 4-8, trailing area in 9-12
  console_.QueueClick(2, 13);           // one column past it: nothing is selected
  console_.QueueClick(2, 12);
  Press({kF10});
  Run(1);
  // The click at column 13 changes nothing, so field 1 is stored twice before field 2.
  EXPECT_EQ(hooks_.stored_fields, (std::vector<std::string>{"1.1", "1.1", "1.2"}));
}

TEST_F(DialogueTest, EscGoesToTheFirstFieldThenLeaves) {
  AddScreen(3);
  Press({input::kPgDn, input::kEsc, input::kEsc});
  EXPECT_EQ(Run(1), input::kEsc);
  // PgDn stores field 1 (20736) and jumps to field 3. Each Esc only reshows its field: the first
  // moves to field 1, the second leaves with 27.
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"draw 1", "store 1.1 [v1   ] 20736",
                                                    "show 1.3", "show 1.1", "validate 1 27"}));
}

TEST_F(DialogueTest, ContinuationUpReturnsToTheParentFieldAndEnterEndsBoth) {
  AddScreen(3, 2);
  AddScreen(2, 0, true);
  // Enter on field 3 enters screen 2. Up on its first field turns into Esc, which ends the
  // continuation without ending screen 1, so field 3 is visited again before F10.
  Press({input::kPgDn, input::kEnter, input::kUp, kF10});
  EXPECT_EQ(Run(1), kF10);
  EXPECT_EQ(hooks_.stored_fields, (std::vector<std::string>{"1.1", "1.3", "2.1", "1.3"}));
  EXPECT_NE(std::find(hooks_.calls.begin(), hooks_.calls.end(), "validate 2 27"),
            hooks_.calls.end());

  hooks_.calls.clear();
  hooks_.stored_fields.clear();
  // Enter on the last field of screen 2 passes its end, and since Enter is in RunContinuation's
  // list, screen 1 leaves with it too.
  Press({input::kF2, input::kEnter, input::kEnter});  // F2 continues from any field
  EXPECT_EQ(Run(1), input::kEnter);
  EXPECT_EQ(hooks_.stored_fields, (std::vector<std::string>{"1.1", "2.1", "2.2"}));
  EXPECT_EQ(hooks_.calls.back(), "validate 1 13");
  EXPECT_EQ(hooks_.calls.end()[-2], "validate 2 13");
}

TEST_F(DialogueTest, AContinuationWindowIsFramedAndRestored) {
  AddScreen(1, 2);
  AddScreen(1, 0, true);
  console_.Locate(12, 21);
  console_.Print("underneath");
  std::string inside;
  console_.SetIdleHandler([&] {
    if (!inside.empty()) throw std::runtime_error("ran dry twice");
    inside = console_.ScreenText();
    Press({input::kEnter});
  });
  Press({input::kEnter});
  EXPECT_EQ(Run(1), input::kEnter);
  // The window's top frame row spans columns 20-50: 1 + 29 + 1 cells.
  const std::string row10 = "\xC9" + std::string(29, '\xCD') + "\xBB";
  std::vector<std::string> rows;
  for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
    end = inside.find('\n', start);
    rows.push_back(inside.substr(start, end - start));
  }
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[9].substr(19), row10);
  EXPECT_EQ(rows[11].substr(19), "\xBA" + std::string(29, ' ') + "\xBA");  // "underneath" covered
  EXPECT_EQ(rows[15].substr(19), "\xC8" + std::string(29, '\xCD') + "\xBC");
  // Once the window is popped, row 10 is empty again and the text under the window is back.
  EXPECT_EQ(console_.RowText(10), "");
  EXPECT_EQ(console_.RowText(12), std::string(20, ' ') + "underneath");
}

TEST_F(DialogueTest, AContinuationAlreadyRunningCountsAsNone) {
  AddScreen(2, 1);  // screen 1 continues into itself
  // Screen 1 is already in RunningScreens, so CanContinue fails and Enter on field 2 leaves as it
  // would on a screen without a continuation.
  Press({input::kDown, input::kEnter});
  EXPECT_EQ(Run(1), input::kEnter);
  EXPECT_EQ(hooks_.stored_fields, (std::vector<std::string>{"1.1", "1.2"}));
}

struct BlankCase {
  int16_t Flags;
  std::string Typed;
  std::string Stored;
};

TEST_F(DialogueTest, AFieldStartingBlankKeepsItsValueWhenLeftBlank) {
  // A blank edit of a start-blank or hidden field keeps the first Width characters of the old
  // value. A typed x replaces it, and with no flag x only overwrites the v.
  for (const BlankCase& c : {BlankCase{kStartBlank, "", "v1   "}, BlankCase{kHidden, "", "v1   "},
                             BlankCase{kStartBlank, "x", "x    "}, BlankCase{0, "x", "x1   "}}) {
    form_.Screens.clear();
    AddScreen(1);
    form_.GetField(1, 1).Flags = c.Flags;
    hooks_.calls.clear();
    console_.QueueText(c.Typed);
    Press({kF10});
    Run(1);
    // calls[0] is the draw, so calls[1] is the first store; 17408 is F10.
    EXPECT_EQ(hooks_.calls.at(1), "store 1.1 [" + c.Stored + "] 17408") << c.Flags << c.Typed;
  }
}

TEST_F(DialogueTest, ARejectedTextIsEditedAgainFromWhereTheCursorStarts) {
  // The rejected ab is edited again. From column 1, Z overwrites the a; kCursorAtEnd starts after
  // the trimmed text, at column 3.
  for (int16_t flags : {int16_t{0}, int16_t{kCursorAtEnd}}) {
    form_.Screens.clear();
    AddScreen(1);
    form_.SetValue(1, 1, "");
    form_.GetField(1, 1).Flags = flags;
    hooks_.rejections = 1;
    console_.QueueText("ab");
    Press({kF10});
    console_.QueueText("Z");
    Press({kF10});
    const int beeps = console_.Beeps();
    Run(1);
    EXPECT_EQ(console_.Beeps(), beeps + 1);
    EXPECT_EQ(form_.GetField(1, 1).Value, flags == 0 ? "Zb   " : "abZ  ");
  }
}

TEST_F(DialogueTest, ValidationThatKeepsTheOperatorReturnsToTheFirstField) {
  AddScreen(2);
  hooks_.keeps = 1;
  Press({input::kDown, kF10, kF10});
  EXPECT_EQ(Run(1), kF10);
  EXPECT_EQ(hooks_.stored_fields, (std::vector<std::string>{"1.1", "1.2", "1.1"}));
  // A kept screen is not drawn again; the dialogue only restarts at its first editable field.
  EXPECT_EQ(std::count(hooks_.calls.begin(), hooks_.calls.end(), "draw 1"), 1);
}

TEST_F(DialogueTest, F1ShowsHelpAndDropsWhatWasTyped) {
  AddScreen(1);
  console_.QueueText("zz");
  Press({input::kF1, kF10});
  Run(1);
  // F1 ends the edit without a store, so zz is lost and the field is visited again from its stored
  // v1.
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"draw 1", "help TOPIC",
                                                    "store 1.1 [v1   ] 17408", "validate 1 17408"}));

  // A blank menu name trims to empty, so F1 calls no help.
  context_.MenuName = "   ";
  hooks_.calls.clear();
  Press({input::kF1, kF10});
  Run(1);
  EXPECT_EQ(hooks_.calls.at(1), "store 1.1 [v1   ] 17408");
}

TEST_F(DialogueTest, F4PicksFromTheListAndMovesOn) {
  AddScreen(2);
  form_.GetField(1, 1).BrowseList = 7;
  form_.GetField(1, 2).BrowseList = 8;
  hooks_.browse_outcomes = {true};  // the first list is left without a pick
  hooks_.ask_again = 1;          // the first choice asks for the list again
  console_.QueueText("ab");
  // First F4: no pick, so the edit resumes after a beep. Second F4: picked twice because of
  // ask_again, then Down moves to field 2 without storing field 1. Third F4: on the last field of
  // a screen with no next one, so the pick ends with Enter.
  Press({input::kF4, input::kF4, input::kF4});
  EXPECT_EQ(Run(1), input::kEnter);  // the pick on the last field finishes the screen
  EXPECT_EQ(console_.Beeps(), 1);
  EXPECT_EQ(hooks_.calls,
            (std::vector<std::string>{"draw 1", "browse 7", "browse 7", "take 7 1.1", "browse 7",
                                      "take 7 1.1", "browse 8", "take 8 1.2", "validate 1 13"}));
  // Field 1 holds the hook's pick, not the typed ab.
  EXPECT_EQ(form_.GetField(1, 1).Value, "PICK ");
}

TEST_F(DialogueTest, AScreenWithoutEditableFieldsIsLeftWithTheIncomingKey) {
  AddScreen(1);
  form_.GetField(1, 1).Flags = kDisplayOnly;
  hooks_.keeps = 1;  // nothing to keep the operator on
  // With no editable field, first_ is past last_. No field is visited and the loop stops after one
  // validation even though that validation keeps; PgDn comes back unchanged.
  EXPECT_EQ(Run(1, input::kPgDn), input::kPgDn);
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"draw 1", "validate 1 20736"}));
}

}  // namespace
}  // namespace texlista::forms
