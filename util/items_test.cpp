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
    std::string Failure;  // empty when the item is a number
  } cases[] = {
      {"12", 12, ""},
      {" -7 ", -7, ""},
      {"+3", 3, ""},
      {"32767", 32767, ""},
      {"-32768", -32768, ""},
      {"32768", 0, "not a 16-bit number"},
      {"99999999999999999999", 0, "not a 16-bit number"},
      {"-99999999", 0, "not a 16-bit number"},
      {"abc", 0, "not a number"},
      {"", 0, "not a number"},
      {"12 34", 0, "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    const std::string text = c.Input + ",9";
    ItemReader reader(text);
    const Result<int16_t> number = reader.ReadNumber();
    if (c.Failure.empty()) {
      ASSERT_TRUE(number.ok()) << number.status().reason();
      EXPECT_EQ(*number, c.Value);
    } else {
      ASSERT_FALSE(number.ok());
      EXPECT_EQ(number.status().reason(), c.Failure);
    }
    // A bad item is passed over whole: the next one reads as it stands.
    const Result<int16_t> next = reader.ReadNumber();
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(*next, 9);
  }
}

TEST(ItemReader, LinesAndPositionsForCommentSkipping) {
  ItemReader reader("' a comment\r\n3,4\r\n");
  EXPECT_EQ(reader.ReadLine(), "' a comment");
  std::size_t line_start = reader.Position();
  EXPECT_EQ(reader.ReadLine(), "3,4");
  reader.Seek(line_start);
  EXPECT_EQ(reader.LineNumber(), 2);
  EXPECT_EQ(*reader.ReadNumber(), 3);
  EXPECT_EQ(*reader.ReadNumber(), 4);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadText(), "");  // reading past the end gives empty items, never a fault
}

}  // namespace
}  // namespace texlista::util
