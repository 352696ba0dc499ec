// Field display, storing and pick-list choices of the criteria.
#include "criteria/criteria.h"

#include <gtest/gtest.h>

#include <string>

#include "criteria/criteria_test_rig.h"
#include "util/calendar.h"

namespace texlista::criteria {
namespace {

TEST(CriteriaField, DrawScreenShowsTitleLabelsAndValuesByKind) {
  CriteriaRig rig;
  rig.form.SetValue(1, 9, "CARTA");
  rig.form.SetValue(1, 10, "S");
  rig.criteria.DrawScreen(1);
  // Title " LLISTAT DE TEXT " (17 characters): 41 - 8.5 = 32.5, to even 32; the blank there.
  EXPECT_EQ(rig.Row(1), std::string(32, ' ') + "LLISTAT DE TEXT");
  const std::string rows[] = {
      " Data: 5/1/2024",
      " De la finca:   1            dept.:   0",
      " A la finca: 999             dept.: 999",
      // A number two wide shows in its two cells, as it is edited there.
      " Del mes:  1                 al mes: 12",
      " Variant: I",
      " Text: CARTA",
      " Carta de reclamacio",
      " Opcio 1: Si, a              Opcio 2: No",
      " Opcio 3: No",
  };
  for (int r = 3; r <= 11; ++r) EXPECT_EQ(rig.Row(r), rows[r - 3]) << "row " << r;
}

TEST(CriteriaField, TitleColumnRoundsTheWholeColumnHalfToEven) {
  // The title is shown with a blank on each side: its length is that of the setting plus two.
  struct Case {
    std::string Setting;
    std::size_t Length;
    std::size_t Column;
  } cases[] = {
      {"Llistat de textos", 19, 32},        // the shipped title: 31.5 goes to 32
      {"LLISTAT DE TEXT", 17, 32},          // 32.5 goes to 32
      {"LLISTAT DE TEXTOS 2", 21, 30},      // 30.5 goes to 30
      {"LLISTAT DE TEXTOS 22", 22, 30},     // even: no rounding
      {"LLISTAT DE TEXTOS DEL 2", 25, 28},  // 28.5 goes to 28
      {"A", 3, 40},                         // 39.5 goes to 40
      {"AB", 4, 39},
      {std::string(77, 'T'), 79, 2},  // 1.5 goes to 2
      {std::string(78, 'T'), 80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Setting);
    ASSERT_EQ(c.Setting.size() + 2, c.Length);
    CriteriaRig rig("CAT", c.Setting);
    rig.criteria.DrawScreen(1);
    // The title's leading blank stands at the column; its first letter one further on.
    EXPECT_EQ(rig.Row(1), std::string(c.Column, ' ') + c.Setting);
  }
}

TEST(CriteriaField, OptionLabelIsPaddedOverTheLongerOneAndNoMatchShowsNothing) {
  CriteriaRig rig;
  rig.form.SetValue(1, 10, "S");
  rig.criteria.ShowFieldValue(1, 10);
  rig.form.SetValue(1, 10, "N");
  rig.criteria.ShowFieldValue(1, 10);
  EXPECT_EQ(rig.Row(10), "          No");

  rig.criteria.ShowFieldValue(3, 4);  // value "X": no such option
  EXPECT_EQ(rig.Row(20), "");
}

TEST(CriteriaField, LongValueIsShownInLinesUnderItsFirst) {
  CriteriaRig rig;
  rig.form.SetValue(3, 1, std::string(40, 'a') + std::string(40, 'b') + std::string(40, 'c'));
  rig.criteria.ShowFieldValue(3, 1);
  EXPECT_EQ(rig.Row(14), std::string(8, ' ') + std::string(40, 'a'));
  EXPECT_EQ(rig.Row(15), std::string(8, ' ') + std::string(40, 'b'));
  EXPECT_EQ(rig.Row(16), std::string(8, ' ') + std::string(40, 'c'));
}

TEST(CriteriaField, HiddenValueShowsNothingButTheCursorMoves) {
  CriteriaRig rig;
  rig.criteria.ShowFieldValue(3, 2);
  EXPECT_EQ(rig.Row(18), "");
  EXPECT_EQ(rig.console.CursorRow(), 18);
  EXPECT_EQ(rig.console.CursorColumn(), 8);
}

TEST(CriteriaField, ContinuationFieldSetsTheNextScreen) {
  struct Case {
    std::string_view Value;
    int16_t Next;
  };
  const Case cases[] = {{"C", 2}, {"A", 3}, {"X", 0}, {"", 0}};
  CriteriaRig rig;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    rig.form.GetScreen(3).NextScreen = 9;
    rig.form.SetValue(3, 3, c.Value);
    rig.criteria.ShowFieldValue(3, 3);
    EXPECT_EQ(rig.form.GetScreen(3).NextScreen, c.Next);
  }
}

TEST(CriteriaField, TextNameShowsItsDescriptionOrThatItIsMissing) {
  struct Case {
    std::string_view Language;
    std::string_view Name;
    std::string_view Description;
  };
  const Case cases[] = {
      {"CAT", "AVIS", " Avis de pagament"},
      {"CAT", "NOTEXT", " *** text inexistent ***"},
      {"SPA", "NOTEXT", " *** texto inexistente ***"},
      {"CAT", "", ""},  // no lookup: the description is blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Language) + " " + std::string(c.Name));
    CriteriaRig rig(c.Language);
    rig.form.SetValue(1, 9, c.Name);
    rig.criteria.ShowFieldValue(1, 9);
    EXPECT_EQ(rig.Row(8), c.Name.empty() ? "" : std::string(7, ' ') + std::string(c.Name));
    EXPECT_EQ(rig.Row(9), c.Description);
  }
}

TEST(CriteriaField, StoreChecksAndStoresByKind) {
  struct Case {
    std::string_view What;
    int16_t Field;
    std::string Typed;
    bool Result;
    std::string Value;  // the field's Value afterwards
    int Row;
    std::string Shown;  // that row afterwards
  };
  const Case cases[] = {
      {"blank date: the working date", 1, "        ", kAccepted, "050124  ", 3, " Data: 5/1/2024"},
      {"typed date", 1, "1/3/24", kAccepted, "1/3/24  ", 3, " Data: 1/3/2024"},
      {"impossible date", 1, "31/2/24 ", kRejected, "050124  ", 3, " Data: 5/1/2024"},
      {"number", 2, "12 ", kAccepted, "12 ", 4, " De la finca:  12            dept.:   0"},
      {"number with a letter", 2, "1a ", kRejected, "1  ", 4,
       " De la finca:   1            dept.:   0"},
      {"text name in capitals", 9, "carta   ", kAccepted, "CARTA   ", 9, " Carta de reclamacio"},
      // A number is kept as the number it shows: blanks, wherever typed, are not part of it.
      {"number with an inner blank", 2, "5 5", kAccepted, "55 ", 4,
       " De la finca:  55            dept.:   0"},
      {"number after a blank", 2, " 7 ", kAccepted, "7  ", 4,
       " De la finca:   7            dept.:   0"},
      {"blank number", 2, "   ", kAccepted, "   ", 4, " De la finca:   0            dept.:   0"},
      {"two-wide number", 6, " 9", kAccepted, "9 ", 6, " Del mes:  9                 al mes: 12"},
      {"other: as typed", 8, "x", kAccepted, "x", 7, " Variant: x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CriteriaRig rig;
    rig.criteria.DrawScreen(1);
    std::string text = c.Typed;
    EXPECT_EQ(rig.criteria.StoreFieldValue(1, text, c.Field, input::kEnter), c.Result);
    EXPECT_EQ(rig.form.GetField(1, c.Field).Value, c.Value);
    EXPECT_EQ(rig.Row(c.Row), c.Shown);
  }
}

TEST(CriteriaField, BlankDateIsWrittenIntoTheTextHandedIn) {
  CriteriaRig rig;
  std::string text = "          ";  // wider than the edit text of a date: its length is kept
  EXPECT_EQ(rig.criteria.StoreFieldValue(1, text, 1, input::kEnter), kAccepted);
  EXPECT_EQ(text, "050124    ");
}

TEST(CriteriaField, TakeBrowseChoiceStoresTheKeyOfThePickedRecord) {
  struct Case {
    int16_t List;
    int16_t Field;
    std::string Value;
  };
  const Case cases[] = {
      {1, 2, "123"},       // property 0123
      {2, 3, "045"},       // department 0123 0045
      {3, 5, "045"},
      {4, 9, "CARTA   "},
      {5, 4, "999"},       // no such list: nothing stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.List);
    CriteriaRig rig;
    rig.variables.Property.replace(0, 2, util::PackDigits("0123"));
    rig.variables.Department.replace(0, 4, util::PackDigits("01230045"));
    rig.variables.Text.replace(0, 8, "CARTA   ");
    int16_t list = c.List;
    rig.criteria.TakeBrowseChoice(list, 1, c.Field);
    EXPECT_EQ(rig.form.GetField(1, c.Field).Value, c.Value);
    EXPECT_EQ(list, c.List);
  }
}

TEST(CriteriaField, PickListsAndHelpAreReachedOnlyOnceConnected) {
  CriteriaRig rig;
  EXPECT_FALSE(rig.criteria.RunBrowseList(1));
  rig.criteria.ShowHelp("TEXLISTA");  // nothing connected: nothing happens

  std::vector<int16_t> lists;
  std::string topic;
  rig.criteria.SetBrowseRunner([&](int16_t list) {
    lists.push_back(list);
    return true;
  });
  rig.criteria.SetHelpRunner([&](std::string_view t) { topic = t; });
  EXPECT_TRUE(rig.criteria.RunBrowseList(3));
  rig.criteria.ShowHelp("TEXLISTA");
  EXPECT_EQ(lists, std::vector<int16_t>{3});
  EXPECT_EQ(topic, "TEXLISTA");
}

TEST(CriteriaField, ScreensAndFieldsOutsideTheFormAreIgnored) {
  CriteriaRig rig;
  std::string text = "1";
  EXPECT_EQ(rig.criteria.StoreFieldValue(0, text, 0, input::kEnter), kRejected);
  EXPECT_EQ(rig.criteria.StoreFieldValue(1, text, 13, input::kEnter), kRejected);
  int16_t list = 1;
  rig.criteria.TakeBrowseChoice(list, 0, 0);  // where a nested pick list hands its record
  rig.criteria.ShowFieldValue(4, 1);
  rig.criteria.DrawScreen(9);
  EXPECT_EQ(rig.Screen(), std::string(24, '\n'));
}

}  // namespace
}  // namespace texlista::criteria
