/*
 * Checks FileSpecification against specifications built by FileSpecificationBytes, where each
 * segment is written as position, length and flags. KeyLength is tested on keys inside and outside
 * the range and on a specification cut inside a key. CollationForm is tested on each segment kind,
 * with and without a collating table.
 */
#include "records/file_specification.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/recording_record_manager.h"

namespace texlista::records {
namespace {

using testing::FileSpecificationBytes;

TEST(FileSpecificationTest, KeyLengthSumsTheSegmentsOfOneKey) {
  // Key 0 is 2 + 2 = 4 bytes and key 1 is 8 + 1 + 2 = 11 bytes; a key number past the last key or
  // below 0 must give 0 and not read further bytes.
  const std::string bytes =
      FileSpecificationBytes(56, {{{1, 2, 0}, {3, 2, 0}}, {{9, 8, 0}, {5, 1, 0}, {7, 2, 0}}});
  const FileSpecification layout(bytes);
  EXPECT_EQ(layout.RecordLength(), 56);
  EXPECT_EQ(layout.KeyLength(0), 4);
  EXPECT_EQ(layout.KeyLength(1), 11);
  EXPECT_EQ(layout.KeyLength(2), 0);
  EXPECT_EQ(layout.KeyLength(-1), 0);
  // Cut inside key 1: its length is unknown, not the part that arrived.
  EXPECT_EQ(FileSpecification(std::string_view(bytes).substr(0, 16 + 3 * 16)).KeyLength(1), 0);
}

TEST(FileSpecificationTest, CollationFormSortsAsTheRecordManagerDoes) {
  // An identity table except that 'a' maps to 'A' and 'B' maps to 'b', so only bytes that went
  // through the table change, and in opposite directions of case.
  std::string table(256, '\0');
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = static_cast<char>(b);
  table['a'] = 'A';
  table['B'] = 'b';
  struct Case {
    const char* what;
    std::vector<std::vector<testing::KeySegmentLayout>> keys;
    int key;
    std::string text;
    std::string expected;
  };
  // Traced examples: a 4-byte binary segment given "\x05" is completed to four bytes before it is
  // ordered, and "xyz" keeps "yz" because a 1-byte key ends after the first byte. In the "second
  // key" case only key 1's binary segment applies, so the caseless flag of key 0 leaves "ab"
  // untouched and the result is "ba".
  const Case cases[] = {
      {"binary reversed", {{{1, 2, kSegmentBinary}}}, 0, "\x01\x02", "\x02\x01"},
      {"short binary padded first",
       {{{1, 4, kSegmentBinary}}},
       0,
       "\x05",
       std::string("\0\0\0\x05", 4)},
      {"plain then binary", {{{1, 2, 0}, {3, 2, kSegmentBinary}}}, 0, "ab\x01\x02", "ab\x02\x01"},
      {"alternate table", {{{1, 3, kSegmentAlternate}}}, 0, "aBc", "Abc"},
      {"alternate stops at the text's end", {{{1, 8, kSegmentAlternate}}}, 0, "a", "A"},
      {"caseless", {{{1, 3, kSegmentCaseless}}}, 0, "abC", "ABC"},
      {"descending", {{{1, 2, kSegmentDescending}}}, 0, "\x01\xFE", "\xFE\x01"},
      {"beyond the key unchanged", {{{1, 1, kSegmentBinary}}}, 0, "xyz", "xyz"},
      // Key 1's text starts at its own first byte; key 0's segments only move the walk.
      {"second key", {{{1, 2, kSegmentCaseless}}, {{3, 2, kSegmentBinary}}}, 1, "ab", "ba"},
      {"unknown key", {{{1, 2, kSegmentBinary}}}, 1, "ab", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a fresh specification with 16-byte records and the table appended after the
    // segments.
    const std::string bytes = FileSpecificationBytes(16, c.keys, table);
    EXPECT_EQ(FileSpecification(bytes).CollationForm(c.text, c.key), c.expected);
  }
  // Without its table an alternate segment is left as it is.
  const std::string bare = FileSpecificationBytes(16, {{{1, 3, kSegmentAlternate}}});
  // The same text as the "alternate table" case, but with no table after the segments the
  // alternate flag has nothing to apply.
  EXPECT_EQ(FileSpecification(bare).CollationForm("aBc", 0), "aBc");
}

}  // namespace
}  // namespace texlista::records
