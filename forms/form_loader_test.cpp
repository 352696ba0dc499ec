/*
 * Tests the form loader on form text built in memory, with Mark as the translator so every
 * translated text comes back wrapped in angle brackets. Fields, kScreenOne and kSmallest assemble
 * valid records, and the refusal table pairs each broken file with the exact message after the
 * file's name, line included. Separate tests cover screen 1's defaults, SetValue's width rule,
 * choice fields, one-row windows and reading from a real file.
 */
#include "forms/form_loader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace texlista::forms {
namespace {

// Labels, option lists and headings come back marked, so the test sees what went through.
std::string Mark(std::string_view text) { return "<" + std::string(text) + ">"; }

// `count` plain field records: field j on row j, label "Fj", width 3, no list.
std::string Fields(int count) {
  std::string out;
  for (int j = 1; j <= count; ++j) {
    // Items: row j, column 2, label Fj, width 3, then LineWidth, TrailWidth, Flags, Kind and
    // BrowseList all 0, and an empty OptionList after the last comma.
    out += std::to_string(j) + ",2,F" + std::to_string(j) + ",3,0,0,0,0,0,\r\n";
  }
  return out;
}

// The smallest form the loader takes: screen 1 of twelve fields, screens 2 and 3 empty, no list.
const std::string kTwelve = Fields(12);
// The KeyList is quoted so its comma stays inside one item; then 12 fields, NextScreen 0 and
// WindowTop 0.
const std::string kScreenOne = "\"4800,5000\",12,0,0,0,0,0\r\n" + kTwelve;
// Empty KeyList, no fields, no continuation and no window.
const std::string kEmptyScreen = ",0,0,0,0,0,0\r\n";
// Three screens of twelve slots each and a list count of 0: the smallest form that passes every
// check.
const std::string kSmallest = "3,12\r\n" + kScreenOne + kEmptyScreen + kEmptyScreen + "0\r\n";

// Errors come back prefixed with "FORMS\T.PNL: ".
util::Result<FormDefinition> Parse(std::string_view content, std::string_view date = "01/02/2024") {
  return ParseFormDefinition(content, "FORMS\\T.PNL", Mark, date);
}

TEST(FormLoaderTest, ReadsScreensFieldsAndListsAcrossComments) {
  // MaxFields 14 with 12 fields leaves slots 13 and 14 empty; Fields(12).substr(Fields(2).size())
  // supplies fields 3 to 12, since fields 1 and 2 are written by hand. Field 1 has Flags 9 and
  // BrowseList 1, and screen 3's field names list 2 before the list count is read.
  const std::string content =
      "' header comment\r\n"
      "  ' indented comment\r\n"
      "3,14\r\n"
      "' before screen 1\r\n"
      "\"4800,5000\",12,2,0,0,0,0\r\n"
      "1,2,\" Name\",8,4,10,9,3,1,\"|C,Cap|A,Alt\"\r\n"
      "2,2, Plain  ,5,0,0,0,0,0,\r\n" +
      Fields(12).substr(Fields(2).size()) +
      "' between screens\r\n"
      "4800,0,0,5,10,20,70\r\n"
      "' before screen 3\r\n"
      "4800,1,0,0,0,0,0\r\n"
      "9,9,G,2,0,0,0,0,2,\r\n"
      "' before the list count\r\n"
      "2\r\n"
      "506,1,3,4,20,60,2,\"Properties\",2\r\n"
      "' between lists\r\n"
      "507,0,3,4,20,60,0,Depts,0\r\n"
      "anything after the last list is ignored\r\n";
  const util::Result<FormDefinition> result = Parse(content);
  ASSERT_TRUE(result.ok()) << result.status().reason();
  const FormDefinition& form = *result;
  EXPECT_EQ(form.ScreenCount(), 3);
  EXPECT_EQ(form.MaxFields(), 14);
  EXPECT_EQ(form.BrowseListCount(), 2);

  const Screen& first = form.GetScreen(1);
  EXPECT_EQ(first.KeyList, "4800,5000");  // never translated
  EXPECT_EQ(first.FieldCount, 12);
  EXPECT_EQ(first.NextScreen, 2);
  ASSERT_EQ(first.Fields.size(), 14u);

  const Field& name = form.GetField(1, 1);
  EXPECT_EQ(name.Label, "< Name>");  // the quotes keep the leading blank
  EXPECT_EQ(name.OptionList, "<|C,Cap|A,Alt>");
  // Flags 9 combines kStartBlank and kCursorAtEnd.
  EXPECT_EQ(std::vector<int16_t>({name.Row, name.Column, name.Width, name.LineWidth,
                                  name.TrailWidth, name.Flags, name.Kind, name.BrowseList}),
            std::vector<int16_t>({1, 2, 8, 4, 10, 9, 3, 1}));
  EXPECT_EQ(form.GetField(1, 2).Label, "<Plain  >");  // leading blank lost, trailing kept
  EXPECT_EQ(form.GetField(1, 13).Label, "");           // above FieldCount: empty
  EXPECT_EQ(form.GetField(1, 13).Value, "");

  EXPECT_EQ(form.GetScreen(2).FieldCount, 0);
  EXPECT_EQ(form.GetScreen(2).WindowRight, 70);
  // Width 2 and no defaults for screen 3, so the value is two blanks.
  EXPECT_EQ(form.GetField(3, 1).Value, "  ");  // other screens start blank

  const BrowseList& properties = form.GetList(1);
  // List 1 searches through screen 2 and nests into list 2.
  EXPECT_EQ(std::vector<int16_t>({properties.ListFile, properties.ListKey, properties.ListTop,
                                  properties.ListLeft, properties.ListBottom,
                                  properties.ListRight, properties.ListSearchScreen,
                                  properties.ListNested}),
            std::vector<int16_t>({506, 1, 3, 4, 20, 60, 2, 2}));
  EXPECT_EQ(properties.Heading, "<Properties>");
  EXPECT_EQ(form.GetList(2).Heading, "<Depts>");
}

TEST(FormLoaderTest, ScreenOneGetsItsDefaultsCutOrPadded) {
  // Field widths 10, 1, 1, 5, 2 and the rest 3; the file ends right after a list count of 0.
  std::string content = "3,12\r\n,12,0,0,0,0,0\r\n";
  const int widths[12] = {10, 1, 1, 5, 2, 3, 3, 3, 3, 3, 3, 3};
  for (int j = 0; j < 12; ++j) content += "1,1,L," + std::to_string(widths[j]) + ",0,0,0,0,0,\r\n";
  content += kEmptyScreen + kEmptyScreen + "0";
  // "1/2/24" in a width-10 field is padded with four blanks.
  const util::Result<FormDefinition> result = Parse(content, "1/2/24");
  ASSERT_TRUE(result.ok()) << result.status().reason();
  std::vector<std::string> values;
  for (int j = 1; j <= 12; ++j) values.push_back(result->GetField(1, j).Value);
  // Traced: "999" in width 2 is cut to "99", "1" and "0" fill width 1, and the empty ninth default
  // becomes three blanks.
  EXPECT_EQ(values, (std::vector<std::string>{"1/2/24    ", "1", "0", "999  ", "99", "01 ", "12 ",
                                              "I  ", "   ", "N  ", "N  ", "N  "}));

  // An empty date leaves field 1 all blanks, from its empty default.
  const util::Result<FormDefinition> no_date = Parse(content, "");
  ASSERT_TRUE(no_date.ok());
  EXPECT_EQ(no_date->GetField(1, 1).Value, std::string(10, ' '));
}

TEST(FormLoaderTest, SetValueKeepsTheWidth) {
  // Built by hand, as the loader would: one screen holding one field.
  FormDefinition form;
  form.Screens.resize(1);
  form.Screens[0].Fields.resize(1);
  form.GetField(1, 1).Width = 4;
  form.SetValue(1, 1, "abcdef");
  EXPECT_EQ(form.GetField(1, 1).Value, "abcd");
  form.SetValue(1, 1, "x");
  EXPECT_EQ(form.GetField(1, 1).Value, "x   ");
}

// What also names the test case; Error is compared in full.
struct Refusal {
  const char* What;
  std::string Content;
  const char* Error;  // the whole message after the file's name
};

// A screen record with twelve fields whose list number is taken from `browse`.
std::string ScreenWith(std::string_view record, int browse = 0) {
  // Only the first field carries the list number; the 11 plain fields after it make twelve.
  std::string fields = "1,1,L,3,0,0,0,0," + std::to_string(browse) + ",\r\n" +
                       Fields(11);
  return std::string(record) + "\r\n" + fields;
}

class FormRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(FormRefusalTest, RefusesWithOneMessage) {
  const util::Result<FormDefinition> result = Parse(GetParam().Content);
  EXPECT_FALSE(result.ok());
  // Each refusal carries exactly one reason, so the whole text can be compared.
  EXPECT_EQ(result.status().reason(), std::string("FORMS\\T.PNL: ") + GetParam().Error);
}

// Worked cases: "too many slots" is 3 × 32000 = 96000 > 65536; in "one field too many" the stray
// 13th field is read as a list count of 13, then list 1 takes 2 as ListFile and fails on "F13" as
// ListKey; in "comment between fields" the comment is data, so field 2's Row reads "' a note".
INSTANTIATE_TEST_SUITE_P(
    Limits, FormRefusalTest,
    ::testing::Values(
        Refusal{"empty", "", "the file ends before ScreenCount (line 1)"},
        Refusal{"only comments", "' nothing\r\n", "the file ends before ScreenCount (line 2)"},
        Refusal{"no screens", "0,12\r\n0", "ScreenCount must be at least 1 (line 1)"},
        Refusal{"too few fields", "1,11\r\n" + kScreenOne + "0",
                "MaxFields must be at least 12 (line 1)"},
        Refusal{"too many slots", "3,32000\r\n",
                "ScreenCount times MaxFields is above 65536 (line 1)"},
        Refusal{"not a number", "1,x12\r\n", "MaxFields is not a number (line 1)"},
        Refusal{"beyond 16 bits",
                "1,12\r\n,12,0,0,0,0,0\r\n1,1,L,40000,0,0,0,0,0,\r\n" + Fields(11) + "0",
                "Width of field 1 of screen 1 is not a 16-bit number (line 3)"},
        Refusal{"FieldCount above MaxFields", "1,12\r\n,13,0,0,0,0,0\r\n" + Fields(13) + "0",
                "FieldCount of screen 1 is not between 0 and MaxFields (line 2)"},
        Refusal{"FieldCount negative", "1,12\r\n,-1,0,0,0,0,0\r\n0",
                "FieldCount of screen 1 is not between 0 and MaxFields (line 2)"},
        Refusal{"screen 1 short", "1,12\r\n,11,0,0,0,0,0\r\n" + Fields(11) + "0",
                "screen 1 has 11 fields; it needs at least 12"},
        Refusal{"ends inside a field", "1,12\r\n,12,0,0,0,0,0\r\n" + Fields(11) + "1,1,L,3,0",
                "the file ends before TrailWidth of field 12 of screen 1 (line 14)"},
        Refusal{"no list count", "1,12\r\n" + kScreenOne,
                "the file ends before BrowseListCount (line 15)"},
        Refusal{"too few lists", "1,12\r\n" + kScreenOne + "1\r\n",
                "the file ends before ListFile of list 1 (line 16)"},
        Refusal{"one field too many", "1,12\r\n" + kScreenOne + "13,2,F13,3,0,0,0,0,0,\r\n0",
                "ListKey of list 1 is not a number (line 15)"},
        Refusal{"comment between fields",
                "1,12\r\n,12,0,0,0,0,0\r\n" + Fields(1) + "' a note\r\n" + Fields(11) + "0",
                "Row of field 2 of screen 1 is not a number (line 4)"},
        Refusal{"NextScreen", "1,12\r\n" + ScreenWith(",12,2,0,0,0,0") + "0",
                "NextScreen of screen 1 names no screen (line 2)"},
        Refusal{"BrowseList", "1,12\r\n" + ScreenWith(",12,0,0,0,0,0", 1) + "0",
                "BrowseList of field 1 of screen 1 names no list (line 3)"},
        Refusal{"ListSearchScreen", "1,12\r\n" + kScreenOne + "1\r\n1,1,1,1,9,9,2,H,0",
                "ListSearchScreen of list 1 names no screen (line 16)"},
        Refusal{"ListNested", "1,12\r\n" + kScreenOne + "1\r\n1,1,1,1,9,9,0,H,2",
                "ListNested of list 1 names no list (line 16)"},
        Refusal{"negative Width", "1,12\r\n,12,0,0,0,0,0\r\n1,1,L,-1,0,0,0,0,0,\r\n" +
                                      Fields(11) + "0",
                "Width of field 1 of screen 1 is negative (line 3)"},
        Refusal{"window below the console", "1,12\r\n" + ScreenWith(",12,0,5,1,26,80") + "0",
                "the window of screen 1 lies off the console (line 2)"},
        Refusal{"window right of the console", "1,12\r\n" + ScreenWith(",12,0,5,0,20,80") + "0",
                "the window of screen 1 lies off the console (line 2)"},
        Refusal{"window upside down", "3,12\r\n" + kScreenOne + ",0,0,12,10,11,70\r\n",
                "the window of screen 2 has its top below its bottom (line 15)"},
        Refusal{"window back to front", "3,12\r\n" + kScreenOne + ",0,0,5,71,20,70\r\n",
                "the window of screen 2 has its left column right of its right one (line 15)"},
        Refusal{"only screen 1", "1,12\r\n" + kScreenOne + "0",
                "the form has 1 screen; it needs screen 2, which confirms the criteria, and "
                "screen 3"},
        Refusal{"no screen 3", "2,12\r\n" + kScreenOne + kEmptyScreen + "0",
                "the form has 2 screens; it needs screen 2, which confirms the criteria, and "
                "screen 3"},
        Refusal{"continues into itself",
                "2,12\r\n" + kScreenOne + ",0,2,0,0,0,0\r\n0",
                "the continuations of screen 2 come back to screen 2"},
        Refusal{"chain back to its start",
                "3,12\r\n" + ScreenWith(",12,2,0,0,0,0") + ",0,3,0,0,0,0\r\n,0,1,0,0,0,0\r\n0",
                "the continuations of screen 3 come back to screen 1"}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
      std::string name;
      // Keeps only letters and digits, since test names may not hold blanks.
      for (const char* c = info.param.What; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

TEST(FormLoaderTest, ChoiceFieldsLoadOnEveryScreen) {
  // A choice field (kind 3) sets its screen's continuation to 2 or 3 as the form runs, so it may
  // name the screen it stands on; the dialogue enters no screen that is running already.
  const std::string choice = ",1,0,0,0,0,0\r\n1,1,V,1,0,0,0,3,0,\r\n";
  // Screen 1 needs twelve fields, so the choice field is the first of them.
  const std::string screen_one_choice =
      ",12,0,0,0,0,0\r\n1,1,V,1,0,0,0,3,0,\r\n" + Fields(11);
  const struct {
    const char* Where;
    std::string Content;
  } cases[] = {
      {"screen 1", "3,12\r\n" + screen_one_choice + kEmptyScreen + kEmptyScreen + "0"},
      {"screen 2", "3,12\r\n" + kScreenOne + choice + kEmptyScreen + "0"},
      {"screen 3", "3,12\r\n" + kScreenOne + kEmptyScreen + choice + "0"},
      {"screens 2 and 3", "3,12\r\n" + kScreenOne + choice + choice + "0"},
  };
  // Each case loads, since CheckContinuations follows only NextScreen and a choice field adds none
  // at load time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Where);
    const util::Result<FormDefinition> result = Parse(c.Content);
    EXPECT_TRUE(result.ok()) << result.status().reason();
  }
}

TEST(FormLoaderTest, WindowOfOneRowOrColumnLoads) {
  // Screen 2 has top equal to bottom and screen 3 left equal to right; the checks use strict
  // comparisons, so both load.
  const util::Result<FormDefinition> result =
      Parse("3,12\r\n" + kScreenOne + ",0,0,5,10,5,70\r\n,0,0,5,10,20,10\r\n0");
  ASSERT_TRUE(result.ok()) << result.status().reason();
  EXPECT_EQ(result->GetScreen(2).WindowBottom, 5);
  EXPECT_EQ(result->GetScreen(3).WindowRight, 10);
}

TEST(FormLoaderTest, LoadsFromTheFileAndNamesAMissingOne) {
  const testing::TempDir dir;
  // Writes kSmallest to a temporary file so the whole path through ReadFile is used.
  const std::string path = dir.Write("FORMS/T.PNL", kSmallest).string();
  const util::Result<FormDefinition> loaded = LoadFormDefinition(path, Mark, "x");
  ASSERT_TRUE(loaded.ok()) << loaded.status().reason();
  EXPECT_EQ(loaded->GetField(1, 1).Label, "<F1>");

  const std::string missing = dir.Prefix() + "FORMS/NONE.PNL";
  const util::Result<FormDefinition> none = LoadFormDefinition(missing, Mark, "x");
  EXPECT_FALSE(none.ok());
  // A missing file gets no line number, only the path and "does not exist".
  EXPECT_EQ(none.status().reason(), missing + ": does not exist");
}

}  // namespace
}  // namespace texlista::forms
