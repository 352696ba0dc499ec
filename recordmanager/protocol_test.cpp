/*
 * Round-trip and collation tests for the protocol's file specification. The first test builds a
 * specification, encodes it, decodes it and compares the fields and the stored bytes. It also
 * checks that a cut buffer is refused. The second test runs a table of cases through
 * CollationForm, each with its own keys, and compares the ordering form with the expected bytes.
 */
#include "recordmanager/protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace texlista::recordmanager {
namespace {

// The file specification's fields survive the encoder and the decoder, and the stored form keeps the
// bytes as given with the Stat-only counts cleared.
TEST(ProtocolTest, DecodingReadsWhatEncodingWrote) {
  std::string table(256, '\0');
  table['a'] = 'A';
  FileSpecification file = MakeSpecification(
      56, {{{1, 2, kSegmentBinary}, {3, 2, kSegmentModifiable}}, {{9, 8, kSegmentDuplicates | kSegmentAlternate}}},
      512, table, "TABLE");
  file.Records = 7;
  file.Keys[1].Segments[0].UniqueValues = 3;
  const std::string bytes = EncodeSpecification(file);
  // One segment carries the alternate flag, so the 265-byte collating block follows the three
  // segments.
  ASSERT_EQ(bytes.size(), kSpecificationHeaderSize + 3 * kSegmentSize + kCollatingSize);

  FileSpecification decoded;
  // Bytes after the specification are ignored by the decoder.
  ASSERT_EQ(DecodeSpecification(bytes + "padding", &decoded), kStatusSuccess);
  EXPECT_EQ(decoded.RecordLength, 56);
  EXPECT_EQ(decoded.PageSize, 512);
  EXPECT_EQ(decoded.Records, 7u);
  ASSERT_EQ(decoded.Keys.size(), 2u);
  EXPECT_EQ(decoded.Keys[0].Length, 4);
  EXPECT_EQ(decoded.Keys[0].Segments.size(), 2u);
  // The encoder marks key 0's first segment as continued because a second segment follows it; the
  // key length 4 is 2 + 2.
  EXPECT_EQ(decoded.Keys[0].Segments[0].Flags, kSegmentBinary | kSegmentNextInKey);
  EXPECT_FALSE(decoded.Keys[0].Duplicates);
  EXPECT_TRUE(decoded.Keys[1].Duplicates);
  EXPECT_EQ(decoded.Keys[1].Segments[0].UniqueValues, 3u);
  EXPECT_TRUE(decoded.HasAlternate);
  // The collating name is padded with blanks to its 8 bytes.
  EXPECT_EQ(decoded.CollatingName, "TABLE   ");
  EXPECT_EQ(decoded.Alternate['a'], 'A');

  std::string cleared = bytes;
  // Bytes 6 to 9 hold the record count, which the stored copy clears.
  std::fill_n(cleared.begin() + 6, 4, '\0');
  // Key 1's only segment starts at 16 + 2 * 16 = 48, after the header and key 0's two segments, so
  // its unique-value count sits at 48 + 6 = 54.
  std::fill_n(cleared.begin() + 16 + 2 * 16 + 6, 4, '\0');
  EXPECT_EQ(decoded.Bytes, cleared);

  // Cut inside key 1, or inside the collating sequence: not a specification.
  EXPECT_EQ(DecodeSpecification(bytes.substr(0, 16 + 2 * 16), &decoded), kStatusCreateFailed);
  EXPECT_EQ(DecodeSpecification(bytes.substr(0, bytes.size() - 1), &decoded), kStatusCreateFailed);
}

TEST(ProtocolTest, CollationFormSortsAsTheRecordManagerDoes) {
  std::string table(256, '\0');
  // An identity table, so only the entries changed below affect the alternate cases.
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = static_cast<char>(b);
  table['a'] = 'A';
  table['B'] = 'b';
  struct Case {
    const char* What;
    std::vector<std::vector<Segment>> Keys;
    int Key;
    std::string Text;
    std::string Expected;
  };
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
      {"caseless", {{{1, 3, kSegmentCaseInsensitive}}}, 0, "abC", "ABC"},
      {"descending", {{{1, 2, kSegmentDescending}}}, 0, "\x01\xFE", "\xFE\x01"},
      {"beyond the key unchanged", {{{1, 1, kSegmentBinary}}}, 0, "xyz", "xyz"},
      // Key 1's text starts at its own first byte.
      {"second key", {{{1, 2, kSegmentCaseInsensitive}}, {{3, 2, kSegmentBinary}}}, 1, "ab", "ba"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case uses a 16-byte record with a 1024-byte page, so every segment fits inside the
    // record.
    const FileSpecification file = MakeSpecification(16, c.Keys, 1024, table);
    EXPECT_EQ(CollationForm(file, file.Keys[static_cast<std::size_t>(c.Key)], c.Text), c.Expected);
  }
}

}  // namespace
}  // namespace texlista::recordmanager
