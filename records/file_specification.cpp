/*
 * Reads a file specification's bytes: a header, fixed-size segments whose continues flag chains
 * them into keys, and a collating table after them. Words are little-endian, and reads past the
 * end give 0 or an empty table. CollationForm turns a key value into bytes that sort by unsigned
 * comparison: binary segments are reversed, alternate segments are mapped through the table,
 * caseless ones are folded, and descending ones are inverted.
 */
#include "records/file_specification.h"

#include <algorithm>

#include "util/text.h"

namespace texlista::records {
namespace {

// The byte's place in the order of a segment; a binary segment is put in order by reversal.
char CollateByte(char c, uint16_t flags, std::string_view table) {
  uint8_t byte = static_cast<uint8_t>(c);
  // Binary bytes skip the table and the folding, but they still invert when descending. With an
  // empty table an alternate byte is left as it is.
  if ((flags & kSegmentBinary) == 0) {
    if (flags & kSegmentAlternate) {
      if (!table.empty()) byte = static_cast<uint8_t>(table[byte]);
    } else if (flags & kSegmentCaseless) {
      byte = util::FoldByte(byte, util::FoldMode::kKeepAccents);
    }
  }
  // For example, 0x41 becomes 0xBE, so that a larger value sorts first.
  if (flags & kSegmentDescending) byte = static_cast<uint8_t>(255 - byte);
  return static_cast<char>(byte);
}

}  // namespace

uint16_t FileSpecification::Word(std::size_t offset) const {
  // Bytes 0x34 then 0x12 give 0x1234. A word running past the end gives 0.
  if (offset + 2 > bytes_.size()) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes_[offset]) |
                               static_cast<uint8_t>(bytes_[offset + 1]) << 8);
}

// True only when the whole segment lies within the bytes.
bool FileSpecification::HasSegment(std::size_t index) const {
  return kSpecificationHeaderSize + (index + 1) * kSegmentSize <= bytes_.size();
}

FileSpecification::Segment FileSpecification::SegmentAt(std::size_t index) const {
  const std::size_t offset = kSpecificationHeaderSize + index * kSegmentSize;
  return {Word(offset + 2), Word(offset + 4)};
}

// Counts segments up to the last one of the last key, stopping early if the bytes run out. For
// example, with 2 keys and only segment 0 continuing, segments 0 and 1 form key 0 and segment 2
// forms key 1, which gives 3.
std::size_t FileSpecification::SegmentCount() const {
  std::size_t index = 0;
  for (int key = 0; key < KeyCount() && HasSegment(index); ++index) {
    if ((SegmentAt(index).Flags & kSegmentContinues) == 0) ++key;
  }
  return index;
}

// The table follows the segments and its own header. Bytes that stop short give an empty view.
std::string_view FileSpecification::CollatingTable() const {
  const std::size_t start =
      kSpecificationHeaderSize + SegmentCount() * kSegmentSize + kCollatingHeaderSize;
  if (start + kCollatingTableSize > bytes_.size()) return {};
  return bytes_.substr(start, kCollatingTableSize);
}

// Sums the lengths of the key's segments and caps the sum at 0x7FFF. It gives 0 for an invalid key
// number, or when the bytes end before the key's last segment.
int16_t FileSpecification::KeyLength(int key_number) const {
  if (key_number < 0 || key_number >= KeyCount()) return 0;
  int key = 0;
  int sum = 0;
  for (std::size_t index = 0; HasSegment(index); ++index) {
    const Segment segment = SegmentAt(index);
    if (key == key_number) sum += segment.Length;
    if ((segment.Flags & kSegmentContinues) == 0) {
      if (key == key_number) return static_cast<int16_t>(std::min(sum, 0x7FFF));
      ++key;
    }
  }
  return 0;
}

// `p` is where the current segment starts inside the key. Only the segments of `key_number` touch
// the value, and an invalid key number returns it unchanged.
std::string FileSpecification::CollationForm(std::string key, int key_number) const {
  if (key_number < 0 || key_number >= KeyCount()) return key;
  const std::string_view table = CollatingTable();
  std::size_t p = 0;
  int current = 0;
  for (std::size_t index = 0; current <= key_number && HasSegment(index); ++index) {
    const Segment segment = SegmentAt(index);
    const std::size_t n = segment.Length;
    if (current == key_number) {
      if (segment.Flags & kSegmentBinary) {
        // A number stored least significant byte first: reversed, it sorts as a number.
        if (key.size() < p + n) key.resize(p + n, '\0');
        std::reverse(key.begin() + static_cast<std::ptrdiff_t>(p),
                     key.begin() + static_cast<std::ptrdiff_t>(p + n));
      }
      const std::size_t end = std::min(key.size(), p + n);
      for (std::size_t i = p; i < end; ++i) key[i] = CollateByte(key[i], segment.Flags, table);
      p += n;
    }
    if ((segment.Flags & kSegmentContinues) == 0) ++current;
  }
  return key;
}

}  // namespace texlista::records
