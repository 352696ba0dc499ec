// The file specification: the layout Create receives and Stat gives back (record length, page
// size, keys made of segments, the alternate collating table), parsed and checked once, and the
// collation form of a key built from it.
//
// The byte layout is the interface's (all numbers little-endian):
//
//   0-1 record length (4..4096)       2-3 page size (n*512, 512..4096)    4-5 number of keys (1..24)
//   6-9 records (Stat only)           10-11 file flags (0)                12-15 reserved
//   16.. segments, 16 bytes each:     0-1 position from 1, 2-3 length, 4-5 flags,
//                                     6-9 unique values (Stat only), 10-15 reserved
//   then, when a segment has 0x0020:  0xAC, 8-byte name, 256-byte table (265 bytes)
//
// The stored copy (FileSpecification::bytes) is exactly that many bytes with the Stat-only
// counts cleared; anything after it in Create's buffer is not part of the file specification.
#ifndef TEXLISTA_RECORDMANAGER_SPECIFICATION_H_
#define TEXLISTA_RECORDMANAGER_SPECIFICATION_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texlista::recordmanager {

inline constexpr uint16_t kFlagDuplicates = 0x0001;
inline constexpr uint16_t kFlagModifiable = 0x0002;
inline constexpr uint16_t kFlagBinary = 0x0004;
inline constexpr uint16_t kFlagNextSegment = 0x0010;
inline constexpr uint16_t kFlagAlternate = 0x0020;
inline constexpr uint16_t kFlagDescending = 0x0040;
inline constexpr uint16_t kFlagCaseInsensitive = 0x0400;

inline constexpr int kMaxKeys = 24;
inline constexpr int kMaxKeyLength = 255;
inline constexpr size_t kSegmentSize = 16;
inline constexpr size_t kCollatingSize = 265;
inline constexpr uint8_t kCollatingSignature = 0xAC;

struct Segment {
  uint16_t position = 0;  // from 1
  uint16_t length = 0;
  uint16_t flags = 0;
};

struct KeyDefinition {
  std::vector<Segment> segments;
  uint16_t length = 0;      // sum of the segment lengths
  bool duplicates = false;  // from the key's first segment
  bool modifiable = false;  // from the key's first segment
};

struct FileSpecification {
  uint16_t record_length = 0;
  uint16_t page_size = 0;
  std::vector<KeyDefinition> keys;
  bool has_alternate = false;
  std::array<uint8_t, 256> alternate{};
  std::string bytes;  // the normalised specification, counts cleared
};

// Parses and checks the file specification at the start of `data`. Returns 0, or the status that
// Create gives for it: 28 record length, 24 page size or file flags, 29 number of keys or a key
// length (0, or over 255 in all), 27 a segment outside the record, 25 a buffer too short for the
// specification it announces or a collating sequence without its signature.
int16_t ParseSpecification(std::string_view data, FileSpecification* out);

// The key's raw form: its segments' bytes as they stand in `record` (record_length bytes).
std::string RawKey(const KeyDefinition& key, std::string_view record);

// The collation form of a raw key value: its bytes compare as the key orders. `raw` shorter than
// the key is taken as completed with zero bytes.
std::string CollationForm(const FileSpecification& file, const KeyDefinition& key,
                          std::string_view raw);

// What the key column holds for a record: the collation form, followed for a key that allows
// duplicates by the position as 4 big-endian bytes, so duplicates stand in position order.
std::string KeyColumn(const FileSpecification& file, const KeyDefinition& key,
                      std::string_view record, uint32_t position);

// Little-endian helpers for the interface's buffers.
inline uint16_t Load16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t Load32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
inline void Store32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_SPECIFICATION_H_
