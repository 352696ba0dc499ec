#include "util/items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texlista::util {
namespace {

std::vector<std::string> AllTexts(std::string_view text) {
  ItemReader reader(text);
  std::vector<std::string> items;
  while (!reader.AtEnd()) items.push_back(reader.ReadText());
  return items;
}

using Items = std::vector<std::string>;

TEST(ItemReader, TextItems) {
  struct Case {
    std::string Input;
    Items Expected;
  } cases[] = {
      {"a,b\r\nc,d\r\n", {"a", "b", "c", "d"}},
      {"a,b\nc\n", {"a", "b", "c"}},                          // LF alone ends lines too
      {"  Nom  ,x\r\n", {"Nom  ", "x"}},                      // leading blanks go, trailing stay
      {"\" Nom\",x\r\n", {" Nom", "x"}},                      // quotes keep leading blanks
      {"\"a, b\"  ,c\r\n", {"a, b", "c"}},                    // a quoted comma
      {"\"a\"junk,c", {"a", "c"}},                            // after a quote, up to the comma
      {"a,\r\nb\r\n", {"a", "", "b"}},                        // comma before a line end
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},                     // an empty line is one item
      {"t\tab\r\n", {"tab"}},                                 // tabs dropped from plain text
      {"\"open,x\r\ny", {"open,x", "y"}},                     // an unclosed quote ends at the line
      {std::string("a\0b,c", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    EXPECT_EQ(AllTexts(c.Input), c.Expected);
  }
}

TEST(ItemReader, Numbers) {
  struct Case {
    std::string Input;
    int16_t Value;
    bool Ok;
  } cases[] = {
      {"12,", 12, true},    {" -7 ,", -7, true},    {"+3\r\n", 3, true},
      {"32767", 32767, true}, {"-32768", -32768, true}, {"32768", 32767, false},
      {"99999999999999999999", 32767, false}, {"-99999999", -32768, false},
      {"abc,", 0, false},   {",", 0, false},        {"12 34,", 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    ItemReader reader(c.Input);
    bool ok = !c.Ok;
    EXPECT_EQ(reader.ReadNumber(&ok), c.Value);
    EXPECT_EQ(ok, c.Ok);
  }
}

TEST(ItemReader, LinesAndPositionsForCommentSkipping) {
  ItemReader reader("' a comment\r\n3,4\r\n");
  EXPECT_EQ(reader.ReadLine(), "' a comment");
  std::size_t line_start = reader.Position();
  EXPECT_EQ(reader.ReadLine(), "3,4");
  reader.Seek(line_start);
  EXPECT_EQ(reader.LineNumber(), 2);
  EXPECT_EQ(reader.ReadNumber(), 3);
  EXPECT_EQ(reader.ReadNumber(), 4);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadText(), "");  // reading past the end gives empty items, never a fault
}

}  // namespace
}  // namespace texlista::util
