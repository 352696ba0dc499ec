// The criteria of screen 1 as a whole, and the confirmation on screen 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "criteria/criteria.h"
#include "criteria/criteria_test_rig.h"
#include "records/record_files_test_rig.h"

namespace texlista::criteria {
namespace {

// A value to set on a field of screen 1 before the criteria are validated.
struct Criterion {
  int16_t Field;
  std::string_view Value;
};

// Each case starts from a fresh rig, so nothing carries into the next one. The counts of screen-2
// runs and beeps show which checks in ValidateCriteria were reached.
TEST(CriteriaValidation, CasesByFieldValues) {
  struct Case {
    std::string_view What;
    std::vector<Criterion> Values;  // on top of the form's defaults
    input::KeyCode Key;
    int16_t Screen;
    bool Result;
    bool Confirmed;  // screen 2 ran
    int Beeps;       // the message about the text name
  };
  const Case cases[] = {
      {"defaults", {}, input::kEnter, 1, kAccepted, true, 0},
      {"Esc leaves whatever the ranges",
       {{2, "5"}, {4, "3"}, {6, "12"}, {7, "01"}, {8, "C"}}, input::kEsc, 1, kAccepted, false, 0},
      {"another screen is not checked", {{2, "5"}, {4, "3"}}, input::kEnter, 3, kAccepted, false,
       0},
      {"same property, departments reversed", {{2, "5"}, {3, "10"}, {4, "5"}, {5, "3"}},
       input::kEnter, 1, kRejected, false, 0},
      {"the property decides first", {{2, "5"}, {3, "10"}, {4, "6"}, {5, "3"}}, input::kEnter, 1,
       kAccepted, true, 0},
      {"one property, one department", {{2, "7"}, {3, "2"}, {4, "7"}, {5, "2"}}, input::kEnter,
       1, kAccepted, true, 0},
      {"months reversed", {{6, "12"}, {7, "01"}}, input::kEnter, 1, kRejected, false, 0},
      {"one month", {{6, "03"}, {7, "03"}}, input::kEnter, 1, kAccepted, true, 0},
      // Stored from typing, a month is left-justified: "3 " is March, not the 30th month.
      {"months as typed", {{6, "3"}, {7, "12"}}, input::kEnter, 1, kAccepted, true, 0},
      {"months as typed, reversed", {{6, "12"}, {7, "3"}}, input::kEnter, 1, kRejected, false,
       0},
      {"C, text exists, no option", {{8, "C"}, {9, "CARTA"}}, input::kEnter, 1, kRejected, false,
       0},
      {"C, text exists, one option", {{8, "C"}, {9, "CARTA"}, {12, "S"}}, input::kEnter, 1,
       kAccepted, true, 0},
      {"C, no such text", {{8, "C"}, {9, "NOTEXT"}, {10, "S"}}, input::kEnter, 1, kRejected, false,
       1},
      {"C, blank name", {{8, "C"}, {10, "S"}}, input::kEnter, 1, kRejected, false, 1},
      {"C, no such text and months reversed: still told",
       {{6, "12"}, {7, "01"}, {8, "C"}, {9, "NOTEXT"}, {10, "S"}}, input::kEnter, 1, kRejected,
       false, 1},
      {"I needs no text nor option", {{8, "I"}}, input::kEnter, 1, kAccepted, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CriteriaRig rig;
    // Whenever the rig would wait for input, an Enter (13) is queued, so the message box and
    // screen 2 get an answer and no case blocks.
    rig.console.SetIdleHandler([&rig] { rig.console.QueueKey(13); });
    for (const Criterion& v : c.Values) rig.form.SetValue(1, v.Field, v.Value);
    input::KeyCode key = c.Key;
    // The key goes by reference because ValidateCriteria hands it to screen 2, which can change
    // it.
    EXPECT_EQ(rig.criteria.ValidateCriteria(c.Screen, key), c.Result);
    EXPECT_EQ(rig.confirmations.size(), c.Confirmed ? 1u : 0u);
    EXPECT_EQ(rig.console.Beeps(), c.Beeps);
    // A depth of 0 shows that any message box about the text name was popped after its key.
    EXPECT_EQ(rig.screen.Windows.Depth(), 0);
  }
}

// The range is compared on the numbers the operator sees: property "5 5" is 55, above 6.
TEST(CriteriaValidation, ATypedNumberIsComparedAsTheNumberShown) {
  struct Case {
    std::string_view UpperProperty;
    bool Result;
  };
  // The lower property "5 5" packs as 55. Against an upper of 6 the range is reversed and
  // rejected; against 60 it holds.
  for (const Case& c : {Case{"6", kRejected}, Case{"60", kAccepted}}) {
    SCOPED_TRACE(c.UpperProperty);
    CriteriaRig rig;
    rig.console.SetIdleHandler([&rig] { rig.console.QueueKey(13); });
    for (const Criterion& typed : {Criterion{2, "5 5"}, Criterion{4, c.UpperProperty}}) {
      std::string text(typed.Value);
      // Stored through StoreFieldValue with Enter, as an edited text is, rather than set directly
      // into the form.
      ASSERT_EQ(rig.criteria.StoreFieldValue(1, text, typed.Field, input::kEnter), kAccepted);
    }
    input::KeyCode key = input::kEnter;
    EXPECT_EQ(rig.criteria.ValidateCriteria(1, key), c.Result);
  }
}

TEST(CriteriaValidation, MissingTextIsToldInABoxThatWaitsForAFreshKey) {
  CriteriaRig rig;
  rig.form.SetValue(1, 8, "C");
  rig.form.SetValue(1, 10, "S");
  // Queued before the box appears; TellMissingText flushes it, so only the space from the idle
  // handler dismisses the box.
  rig.console.QueueText("xy");  // typed ahead: must not dismiss the message
  std::vector<std::string> shown;
  rig.console.SetIdleHandler([&rig, &shown] {
    shown.push_back(rig.Screen());
    rig.console.QueueKey(' ');
  });
  input::KeyCode key = input::kEnter;
  EXPECT_EQ(rig.criteria.ValidateCriteria(1, key), kRejected);

  // One idle wait means one box and one key read for it, and no confirmation after a rejected
  // text.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], records::BoxScreen(12, "HEU D'INDICAR UN NOM DE TEXT"));
  EXPECT_EQ(rig.console.Beeps(), 1);
  EXPECT_EQ(rig.console.PendingInput(), 0u);
  // 25 empty rows: PopWindow restored the blank screen that was under the box.
  EXPECT_EQ(rig.Screen(), std::string(24, '\n'));  // the box is gone
  EXPECT_TRUE(rig.confirmations.empty());
}

// The rig's session is built with SPA, so Translate gives the message in that language. No option
// is set, yet the box still appears, since the text is looked up before the options are checked.
TEST(CriteriaValidation, MissingTextMessageIsTranslated) {
  CriteriaRig rig("SPA");
  rig.form.SetValue(1, 8, "C");
  std::string shown;
  rig.console.SetIdleHandler([&rig, &shown] {
    shown = rig.Screen();
    rig.console.QueueKey(' ');
  });
  input::KeyCode key = input::kEnter;
  EXPECT_EQ(rig.criteria.ValidateCriteria(1, key), kRejected);
  EXPECT_EQ(shown, records::BoxScreen(12, "DEBE INDICAR UN NOMBRE DE TEXTO"));
}

// One rig serves every case, so each run also shows that the answer left by the previous case does
// not confirm the next.
TEST(CriteriaValidation, OnlyAnAnswerOfYesConfirmsAndEachRunStartsBlank) {
  struct Case {
    std::string Answer;
    input::KeyCode AnswerKey;
    bool Result;
  };
  const Case cases[] = {
      {"", input::kEnter, kRejected},
      {"N", input::kEnter, kRejected},
      {"S", input::kEsc, kAccepted},  // the answer decides, not the key that ended screen 2
      {"S", input::kEnter, kAccepted},
  };
  CriteriaRig rig;
  rig.form.SetValue(2, 1, "S");  // an answer left from before never counts
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    // The reply screen 2 is to give and the key it ends with; that key comes back to the caller
    // through ValidateCriteria.
    rig.answer = c.Answer;
    rig.answer_key = c.AnswerKey;
    input::KeyCode key = input::kEnter;
    EXPECT_EQ(rig.criteria.ValidateCriteria(1, key), c.Result);
    EXPECT_EQ(key, c.AnswerKey);
    ASSERT_FALSE(rig.confirmations.empty());
    // The confirmation field as screen 2 found it: blank, since Confirm clears it before each run.
    EXPECT_EQ(rig.confirmations.back(), " ");
  }
}

// Confirm rejects when no runner is set and when screen 2 has no confirmation field.
TEST(CriteriaValidation, WithoutAConfirmationScreenNothingIsAccepted) {
  CriteriaRig rig;
  rig.criteria.SetScreenRunner(nullptr);
  input::KeyCode key = input::kEnter;
  EXPECT_EQ(rig.criteria.ValidateCriteria(1, key), kRejected);

  CriteriaRig one_screen;
  // With a single screen, FieldAt(2, 1) finds nothing, so screen 2 is never run.
  one_screen.form.Screens.resize(1);
  EXPECT_EQ(one_screen.criteria.ValidateCriteria(1, key), kRejected);
  EXPECT_TRUE(one_screen.confirmations.empty());
}

// Only trailing blanks are dropped before the exact comparison. A leading blank or lower case
// fails, and an all-blank value equals an empty one.
TEST(CriteriaValidation, ValueIsIgnoresTrailingBlanksOnly) {
  EXPECT_TRUE(ValueIs("S", "S"));
  EXPECT_TRUE(ValueIs("S  ", "S"));
  EXPECT_FALSE(ValueIs(" S", "S"));
  EXPECT_FALSE(ValueIs("s", "S"));
  EXPECT_FALSE(ValueIs("", "S"));
  EXPECT_TRUE(ValueIs("   ", ""));
}

}  // namespace
}  // namespace texlista::criteria
