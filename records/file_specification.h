// A record file's specification as Stat returns it (and Create takes it): the record length, the
// key segments and the alternate collating table. Only what the record layer needs is read.
//
// All numbers little-endian; byte offsets from 0.
//
//   bytes 0-1    record length               bytes 10-11  file flags
//   bytes 2-3    page size                   bytes 12-15  reserved
//   bytes 4-5    number of keys              bytes 16...  key segments, 16 bytes each, keys in
//   bytes 6-9    number of records                        order, each key's segments in order
//   after the segments, when a segment uses it: the alternate collating sequence, a signature
//   byte, an 8-byte name and the 256-byte translation table.
//
//   one key segment, at offset:
//     0-1  position in the record, from 1      4-5    flags (kSegment... below)
//     2-3  length                              6-9    unique values; 10-15 reserved
//
// A specification cut short (a damaged file, an engine that returns less) is read as far as it
// goes: what lies beyond its end counts as missing, never as bytes.
#ifndef TEXLISTA_RECORDS_FILE_SPECIFICATION_H_
#define TEXLISTA_RECORDS_FILE_SPECIFICATION_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace texlista::records {

inline constexpr std::size_t kSpecificationHeaderSize = 16;
inline constexpr std::size_t kSegmentSize = 16;
inline constexpr std::size_t kCollatingHeaderSize = 9;  // signature byte and name
inline constexpr std::size_t kCollatingTableSize = 256;

enum SegmentFlag : uint16_t {
  kSegmentDuplicates = 0x0001,
  kSegmentModifiable = 0x0002,
  kSegmentBinary = 0x0004,
  kSegmentContinues = 0x0010,  // another segment of the same key follows
  kSegmentAlternate = 0x0020,
  kSegmentDescending = 0x0040,
  kSegmentCaseless = 0x0400,
};

// Reads a specification held in `bytes`, which it must outlive.
class FileSpecification {
 public:
  explicit FileSpecification(std::string_view bytes) : bytes_(bytes) {}

  int32_t RecordLength() const { return Word(0); }
  int16_t KeyCount() const { return static_cast<int16_t>(Word(4)); }

  // The sum of the segment lengths of key `key_number`; 0 when the file has no such key or its
  // segments are cut off.
  int16_t KeyLength(int key_number) const;

  // `key` in the order the record manager keeps key `key_number`: compared as plain unsigned
  // bytes, the results sort as the record manager sorts the keys. A binary segment shorter in
  // `key` than in the key is completed with zero bytes, which is its value as a number; other
  // segments are converted as far as `key` reaches. Unknown keys leave `key` as it is.
  std::string CollationForm(std::string key, int key_number) const;

 private:
  struct Segment {
    uint16_t Length;
    uint16_t Flags;
  };
  uint16_t Word(std::size_t offset) const;
  bool HasSegment(std::size_t index) const;
  Segment SegmentAt(std::size_t index) const;
  // The index of the first segment past the last key; the segment count when cut short.
  std::size_t SegmentCount() const;
  // The alternate collating table, or an empty view when the file specification holds none.
  std::string_view CollatingTable() const;

  std::string_view bytes_;
};

}  // namespace texlista::records

#endif  // TEXLISTA_RECORDS_FILE_SPECIFICATION_H_
