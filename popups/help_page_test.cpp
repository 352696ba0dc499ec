/*
 * Checks EncodeHelpPage against the records and error reasons it must give, and HelpPage's rounded
 * line count and record slicing, all with the default 80-byte records.
 */
#include "popups/help_page.h"

#include <gtest/gtest.h>

#include <string>

namespace texlista::popups {
namespace {

// Pads to one record with blanks, as the encoder ends every line.
std::string Record(std::string bytes, std::size_t length = kHelpRecordLength) {
  bytes.resize(length, ' ');
  return bytes;
}

TEST(HelpPageEncodeTest, MarkupBecomesStyleBytesInBlankPaddedRecords) {
  struct Case {
    std::string Text;
    std::string Records;
  };
  // Exactly kShownColumns wide, the widest a line may be.
  const std::string wide(76, 'w');
  // In "{{h}" the "{{" yields a literal brace and the "h}" after it stays plain text; an empty
  // text gives no records.
  const Case cases[] = {
      {"Ajuda\n", Record("Ajuda")},
      {"a\r\nb", Record("a") + Record("b")},  // CR LF, and no line end after the last line
      {"\n\n", Record("") + Record("")},
      {"{h}F1{/h} {u}Data{/u} {r}Esc{/r}",
       Record("\x1E" "F1\x1E \x1F" "Data\x1F \x10" "Esc\x10")},
      {"{u}a{h}b{/h}{/u}", Record("\x1F" "a\x1E" "b\x1E\x1F")},
      {"{{h}", Record("{h}")},
      {"%% a note\nText", Record("Text")},
      {"Març, còpies, Intro ·", Record("Mar\x87, c\x95pies, Intro \xFA")},
      {"{h}" + wide + "{/h}", Record("\x1E" + wide + "\x1E")},  // style bytes take no column
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const util::Result<std::string> help = EncodeHelpPage(c.Text);
    ASSERT_TRUE(help.ok()) << help.status().reason();
    EXPECT_EQ(*help, c.Records);
  }
}

TEST(HelpPageEncodeTest, TextThatWouldShowDifferentlyIsRefusedWithItsLine) {
  struct Case {
    std::string Text;
    std::string Error;
  };
  // 77 columns is one over kShownColumns; six style bytes and 76 characters make 82 bytes, over
  // 80; a tab maps to a byte below a blank.
  const Case cases[] = {
      {"ok\n{x}bad", "line 2: unknown tag {x}"},
      {"{h}open", "line 1: {h} is not closed"},
      {"{/u}", "line 1: {/u} was not opened"},
      {"{h}{h}", "line 1: {h} is already open"},
      {"{h", "line 1: a \"{\" without \"}\" (\"{{\" stands for a \"{\" alone)"},
      {std::string(77, 'w'), "line 1: wider than 76 characters"},
      {"{h}{/h}{u}{/u}{r}{/r}" + std::string(76, 'w'),
       "line 1: more than 80 bytes with its style bytes"},
      {"\xE2\x82\xAC", "line 1: a character code page 850 cannot show"},  // the euro sign
      {"tab\there", "line 1: a character code page 850 cannot show"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const util::Result<std::string> help = EncodeHelpPage(c.Text);
    EXPECT_FALSE(help.ok());
    EXPECT_EQ(help.status().reason(), c.Error);
  }
}

TEST(HelpPageTest, LinesAreRecordsAndTheCountRoundsToTheNearest) {
  struct Case {
    std::size_t Bytes;
    int Lines;
  };
  // Half of an 80-byte record is 40: 39 bytes round to 0 lines, 199 to 2, 200 to 3.
  for (const Case c : {Case{0, 0}, Case{39, 0}, Case{40, 1}, Case{160, 2}, Case{199, 2},
                       Case{200, 3}}) {
    EXPECT_EQ(HelpPage(std::string(c.Bytes, 'x'), 80).LineCount(), c.Lines) << c.Bytes;
  }
  // 83 bytes are one full record and a three-byte tail: LineCount is (83 + 40) / 80 = 1, Line(2)
  // returns the tail, and Line(3) and Line(0) are empty.
  const HelpPage page(Record("one") + "two", 80);
  EXPECT_EQ(page.Line(1), Record("one"));
  EXPECT_EQ(page.Line(2), "two");
  EXPECT_EQ(page.Line(3), "");
  EXPECT_EQ(page.Line(0), "");
}

}  // namespace
}  // namespace texlista::popups
