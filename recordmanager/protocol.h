// The record manager's protocol, written once: the call's operation codes, statuses, open modes
// and lock bias, the position block, the file specification's byte layout with its one decoder
// and encoder, and the collation form that puts a key's values in the record manager's order.
// The engine, the record layer and the data utility all take these from here.
//
// The call:
//
//   status = Call(operation, position_block, data, &data_length, key, key_length, key_number)
//
// position_block: kPositionBlockSize bytes owned by the caller, written by Open, read by every
// later operation on that open file. data_length: in, the size of `data`; out, the bytes
// returned. key: in, a key value or a path; out, on every read that lands on a record, that
// record's key in the current key, whole (callers of reads provide 255 bytes there). Status 0 is
// success.
//
// The file specification (Create takes it, Stat gives it back; all numbers little-endian):
//
//   0-1 record length (4..4096)       2-3 page size (n*512, 512..4096)    4-5 number of keys (1..24)
//   6-9 records (Stat only)           10-11 file flags (0)                12-15 reserved
//   16.. segments, 16 bytes each, keys in order, each key's segments in order:
//        0-1 position from 1, 2-3 length, 4-5 flags (kSegment...), 6-9 unique values of the key
//        (Stat only), 10-15 reserved
//   then, when a segment has kSegmentAlternate: 0xAC, 8-byte name, 256-byte table (265 bytes)
#ifndef TEXLISTA_RECORDMANAGER_PROTOCOL_H_
#define TEXLISTA_RECORDMANAGER_PROTOCOL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace texlista::recordmanager {

inline constexpr std::size_t kPositionBlockSize = 128;

enum Operation : int16_t {
  kOpOpen = 0,
  kOpClose = 1,
  kOpInsert = 2,
  kOpUpdate = 3,
  kOpDelete = 4,
  kOpGetEqual = 5,
  kOpGetNext = 6,
  kOpGetPrevious = 7,
  kOpGetGreater = 8,
  kOpGetGreaterOrEqual = 9,
  kOpGetLess = 10,
  kOpGetLessOrEqual = 11,
  kOpGetFirst = 12,
  kOpGetLast = 13,
  kOpCreate = 14,
  kOpStat = 15,
  kOpBeginTransaction = 19,  // extension for the data utility: see engine.md
  kOpEndTransaction = 20,
  kOpAbortTransaction = 21,
  kOpGetPosition = 22,
  kOpGetDirect = 23,
  kOpUnlock = 27,
  kOpReset = 28,
  // Extension: data buffer = owner name, zero-terminated; empty removes it (engine.md). The
  // program never sets an owner; the data utility does.
  kOpSetOwner = 29,
};

// Added to a get operation (5 to 13, 23): lock the record read, without waiting.
inline constexpr int16_t kLockBias = 200;

// Open modes, passed as the key number of Open.
inline constexpr int8_t kOpenNormal = 0;
inline constexpr int8_t kOpenReadOnly = -2;
inline constexpr int8_t kOpenExclusive = -4;

enum Status : int16_t {
  kStatusSuccess = 0,
  kStatusInvalidOperation = 1,
  kStatusIoError = 2,
  kStatusFileNotOpen = 3,
  kStatusKeyNotFound = 4,
  kStatusDuplicateKey = 5,
  kStatusInvalidKeyNumber = 6,
  kStatusDifferentKeyNumber = 7,
  kStatusNoCurrentRecord = 8,
  kStatusEndOfFile = 9,
  kStatusKeyNotModifiable = 10,  // Update of a key without kSegmentModifiable
  kStatusFileNotFound = 12,
  kStatusDataBufferTooShort = 22,
  kStatusInvalidPageSize = 24,
  kStatusCreateFailed = 25,
  kStatusInvalidKeyPosition = 27,
  kStatusInvalidRecordLength = 28,
  kStatusInvalidKeyLength = 29,
  kStatusNotARecordFile = 30,
  kStatusNoRecordAtPosition = 43,
  kStatusAccessDenied = 46,
  kStatusWrongOwner = 51,
  kStatusFileExists = 59,
  kStatusRecordLocked = 84,
  kStatusFileInUse = 85,
};

// ---- The file specification.

inline constexpr uint16_t kSegmentDuplicates = 0x0001;
inline constexpr uint16_t kSegmentModifiable = 0x0002;
inline constexpr uint16_t kSegmentBinary = 0x0004;  // a number, least significant byte first
inline constexpr uint16_t kSegmentNextInKey = 0x0010;  // another segment of the same key follows
inline constexpr uint16_t kSegmentAlternate = 0x0020;
inline constexpr uint16_t kSegmentDescending = 0x0040;
inline constexpr uint16_t kSegmentCaseInsensitive = 0x0400;

// The flags by the names the data utility reads and prints (kSegmentNextInKey has none: the
// layout of the segments says it).
inline constexpr std::pair<uint16_t, const char*> kSegmentFlagNames[] = {
    {kSegmentDuplicates, "duplicates"}, {kSegmentModifiable, "modifiable"},
    {kSegmentBinary, "binary"},         {kSegmentAlternate, "alternate"},
    {kSegmentDescending, "descending"}, {kSegmentCaseInsensitive, "case-insensitive"},
};

inline constexpr int kMinRecordLength = 4;
inline constexpr int kMaxRecordLength = 4096;
inline constexpr int kPageSizeUnit = 512;
inline constexpr int kMaxPageSize = 4096;
inline constexpr int kMaxKeys = 24;
inline constexpr int kMaxKeyLength = 255;  // what a key length byte can say
inline constexpr std::size_t kSpecificationHeaderSize = 16;
inline constexpr std::size_t kSegmentSize = 16;
inline constexpr std::size_t kCollatingNameSize = 8;
inline constexpr std::size_t kCollatingSize = 265;  // signature, name, table
inline constexpr uint8_t kCollatingSignature = 0xAC;

struct Segment {
  uint16_t Position = 0;  // from 1
  uint16_t Length = 0;
  uint16_t Flags = 0;     // kSegmentNextInKey is set by the encoder, whatever stands here
  uint32_t UniqueValues = 0;  // of the segment's key, as Stat fills it in
};

struct KeyDefinition {
  std::vector<Segment> Segments;
  uint16_t Length = 0;      // sum of the segment lengths
  bool Duplicates = false;  // from the key's first segment
  bool Modifiable = false;  // from the key's first segment
};

struct FileSpecification {
  uint16_t RecordLength = 0;
  uint16_t PageSize = 0;
  uint16_t FileFlags = 0;
  uint32_t Records = 0;  // as Stat fills it in
  std::vector<KeyDefinition> Keys;
  bool HasAlternate = false;  // a segment uses the alternate collating table
  std::string CollatingName;  // 8 bytes as given; empty without a table
  std::array<uint8_t, 256> Alternate{};
  // The decoded bytes exactly as given (reserved bytes and unknown flags kept), counts cleared:
  // what a record file stores and Stat starts from.
  std::string Bytes;
};

// Decodes and checks the file specification at the start of `data` (bytes after it are not
// part of it). Returns 0, or the status Create gives for it: 28 record length, 24 page size or
// file flags, 29 number of keys or a key length (0, or over 255 in all), 27 a segment outside the
// record, 25 a buffer too short for the file specification it announces or a collating sequence
// without its signature.
int16_t DecodeSpecification(std::string_view data, FileSpecification* out);

// The bytes of `file`: the header, the keys' segments (kSegmentNextInKey set from the layout),
// then the collating sequence when HasAlternate. Counts are written as they stand in `file`.
std::string EncodeSpecification(const FileSpecification& file);

// A specification built from its parts, for the encoder: `keys` lists each key's segments.
FileSpecification MakeSpecification(uint16_t record_length,
                                    const std::vector<std::vector<Segment>>& keys,
                                    uint16_t page_size = 1024,
                                    std::string_view collating_table = {},
                                    std::string_view collating_name = "ALTERNAT");

// ---- Keys.

// The key's raw form: its segments' bytes as they stand in `record` (record_length bytes).
std::string RawKey(const KeyDefinition& key, std::string_view record);

// `key` (a raw key value) in the order the record manager keeps `definition`: compared as
// plain unsigned bytes, the results sort as the keys do. A binary segment shorter in `key` than
// in the definition is completed with zero bytes, its value as a number; other segments are
// converted as far as `key` reaches, and bytes beyond the key stay as they are. Callers that
// need the key's full width complete `key` with zero bytes first.
std::string CollationForm(const FileSpecification& file, const KeyDefinition& definition,
                          std::string key);

// ---- Little-endian words of the protocol's buffers.

inline uint16_t Load16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t Load32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
inline void Store16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void Store32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_PROTOCOL_H_
