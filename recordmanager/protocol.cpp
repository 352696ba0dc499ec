/*
 * Encodes and decodes the file specification's little-endian byte layout, and turns key values
 * into bytes that sort in the record manager's order. DecodeSpecification checks the header in a
 * fixed order, groups segments into keys by kSegmentNextInKey, reads the collating block when any
 * segment needs it, and keeps the decoded bytes with their counts zeroed. EncodeSpecification
 * writes the same layout back and rebuilds kSegmentNextInKey from where each segment stands in its
 * key. RawKey gathers a key's bytes from a record, and CollationForm maps them byte by byte
 * through CollateByte.
 */
#include "recordmanager/protocol.h"

#include <algorithm>
#include <cstring>

#include "util/text.h"

namespace texlista::recordmanager {
namespace {

// Zeroes a four-byte count in place, used on the records count and on each segment's unique-value
// count.
void Clear32(std::string& bytes, std::size_t offset) { std::memset(bytes.data() + offset, 0, 4); }

// The low byte goes first: 0x1234 is written as 0x34 then 0x12.
void Put16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xFFFF));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// The byte's place in the order of a segment; a binary segment is put in order by reversal.
uint8_t CollateByte(uint8_t byte, uint16_t flags, const FileSpecification& file) {
  // Binary segments skip the alternate table and case folding. Only descending order changes their
  // bytes.
  if ((flags & kSegmentBinary) == 0) {
    if ((flags & kSegmentAlternate) != 0) {
      // Alternate is taken over case-insensitive when both flags are set. Without a table, the
      // byte stays as it is.
      if (file.HasAlternate) byte = file.Alternate[byte];
    } else if ((flags & kSegmentCaseInsensitive) != 0) {
      byte = util::FoldByte(byte, util::FoldMode::kKeepAccents);
    }
  }
  // Inverted after the mapping, so a larger byte sorts first; 0x41 becomes 0xBE.
  if ((flags & kSegmentDescending) != 0) byte = static_cast<uint8_t>(255 - byte);
  return byte;
}

}  // namespace

int16_t DecodeSpecification(std::string_view data, FileSpecification* out) {
  if (data.size() < kSpecificationHeaderSize) return kStatusCreateFailed;
  FileSpecification file;
  file.RecordLength = Load16(data.data());
  file.PageSize = Load16(data.data() + 2);
  const uint16_t key_count = Load16(data.data() + 4);
  file.Records = Load32(data.data() + 6);
  file.FileFlags = Load16(data.data() + 10);
  // Record length is checked first, so a specification wrong in several ways gets status 28.
  if (file.RecordLength < kMinRecordLength || file.RecordLength > kMaxRecordLength) {
    return kStatusInvalidRecordLength;
  }
  // 1024 passes; 1000 (not a multiple of 512) and 4608 (over 4096) give status 24.
  if (file.PageSize < kPageSizeUnit || file.PageSize > kMaxPageSize ||
      file.PageSize % kPageSizeUnit != 0 || file.FileFlags != 0) {
    return kStatusInvalidPageSize;
  }
  if (key_count < 1 || key_count > kMaxKeys) return kStatusInvalidKeyLength;

  std::size_t offset = kSpecificationHeaderSize;
  for (int k = 0; k < key_count; ++k) {
    KeyDefinition key;
    bool more = true;
    while (more) {
      if (offset + kSegmentSize > data.size()) return kStatusCreateFailed;
      const char* s = data.data() + offset;
      const Segment segment{Load16(s), Load16(s + 2), Load16(s + 4), Load32(s + 6)};
      offset += kSegmentSize;
      if (segment.Length == 0) return kStatusInvalidKeyLength;
      // Widened to 32 bits so the end cannot wrap. Position 4090 with length 10 ends at 4099, past
      // a 4096-byte record, giving status 27.
      if (segment.Position < 1 ||
          uint32_t{segment.Position} + segment.Length - 1 > file.RecordLength) {
        return kStatusInvalidKeyPosition;
      }
      // Duplicates and Modifiable come only from a key's first segment.
      if (key.Segments.empty()) {
        key.Duplicates = (segment.Flags & kSegmentDuplicates) != 0;
        key.Modifiable = (segment.Flags & kSegmentModifiable) != 0;
      }
      if ((segment.Flags & kSegmentAlternate) != 0) file.HasAlternate = true;
      key.Length = static_cast<uint16_t>(key.Length + segment.Length);
      // Checked after each segment: segments of 200 and 60 bytes reach 260 and give status 29.
      if (key.Length > kMaxKeyLength) return kStatusInvalidKeyLength;
      // A segment without kSegmentNextInKey ends its key, and the next segment starts the next
      // key.
      more = (segment.Flags & kSegmentNextInKey) != 0;
      key.Segments.push_back(segment);
    }
    file.Keys.push_back(std::move(key));
  }
  // Marks where count clearing stops, so the collating block that follows is left untouched.
  const std::size_t segments_end = offset;
  if (file.HasAlternate) {
    if (offset + kCollatingSize > data.size()) return kStatusCreateFailed;
    if (static_cast<uint8_t>(data[offset]) != kCollatingSignature) return kStatusCreateFailed;
    file.CollatingName.assign(data.substr(offset + 1, kCollatingNameSize));
    std::memcpy(file.Alternate.data(), data.data() + offset + 1 + kCollatingNameSize, 256);
    offset += kCollatingSize;
  }
  // Bytes after the specification are not kept; bytes within it are kept exactly.
  file.Bytes.assign(data.substr(0, offset));
  Clear32(file.Bytes, 6);
  for (std::size_t s = kSpecificationHeaderSize; s < segments_end; s += kSegmentSize) {
    // Each segment's unique-value count sits at offset 6 within its 16 bytes.
    Clear32(file.Bytes, s + 6);
  }
  *out = std::move(file);
  return kStatusSuccess;
}

std::string EncodeSpecification(const FileSpecification& file) {
  std::string out;
  Put16(out, file.RecordLength);
  Put16(out, file.PageSize);
  Put16(out, static_cast<uint16_t>(file.Keys.size()));
  Put32(out, file.Records);
  Put16(out, file.FileFlags);
  // Header bytes 12 to 15 are reserved and written as zero.
  out.append(4, '\0');
  for (const KeyDefinition& key : file.Keys) {
    for (std::size_t i = 0; i < key.Segments.size(); ++i) {
      const Segment& segment = key.Segments[i];
      const bool continues = i + 1 < key.Segments.size();
      Put16(out, segment.Position);
      Put16(out, segment.Length);
      // The caller's kSegmentNextInKey is dropped and the flag is set on every segment but a key's
      // last one.
      Put16(out, static_cast<uint16_t>((segment.Flags & ~kSegmentNextInKey) |
                                       (continues ? kSegmentNextInKey : 0)));
      Put32(out, segment.UniqueValues);
      // Segment bytes 10 to 15 are reserved.
      out.append(6, '\0');
    }
  }
  if (file.HasAlternate) {
    out.push_back(static_cast<char>(kCollatingSignature));
    std::string name = file.CollatingName;
    // A name is padded with spaces or cut to 8 bytes.
    name.resize(kCollatingNameSize, ' ');
    out += name;
    out.append(reinterpret_cast<const char*>(file.Alternate.data()), file.Alternate.size());
  }
  return out;
}

FileSpecification MakeSpecification(uint16_t record_length,
                                    const std::vector<std::vector<Segment>>& keys,
                                    uint16_t page_size, std::string_view collating_table,
                                    std::string_view collating_name) {
  FileSpecification file;
  file.RecordLength = record_length;
  file.PageSize = page_size;
  // Nothing is checked here. A key with no segments gets length 0 and both flags false.
  for (const auto& segments : keys) {
    KeyDefinition key;
    key.Segments = segments;
    for (const Segment& segment : segments) {
      key.Length = static_cast<uint16_t>(key.Length + segment.Length);
    }
    if (!segments.empty()) {
      key.Duplicates = (segments.front().Flags & kSegmentDuplicates) != 0;
      key.Modifiable = (segments.front().Flags & kSegmentModifiable) != 0;
    }
    file.Keys.push_back(std::move(key));
  }
  if (!collating_table.empty()) {
    file.HasAlternate = true;
    file.CollatingName.assign(collating_name);
    // At most 256 bytes are copied, and a shorter table leaves the remaining entries zero.
    std::memcpy(file.Alternate.data(), collating_table.data(),
                std::min(collating_table.size(), file.Alternate.size()));
  }
  return file;
}

std::string RawKey(const KeyDefinition& key, std::string_view record) {
  std::string raw;
  raw.reserve(key.Length);
  for (const Segment& segment : key.Segments) {
    // Positions count from 1: position 5 with length 3 takes zero-based bytes 4 to 6.
    raw.append(record.substr(segment.Position - 1, segment.Length));
  }
  return raw;
}

std::string CollationForm(const FileSpecification& file, const KeyDefinition& definition,
                          std::string key) {
  std::size_t p = 0;
  for (const Segment& segment : definition.Segments) {
    const std::size_t n = segment.Length;
    if ((segment.Flags & kSegmentBinary) != 0) {
      // A number stored least significant byte first: reversed, it sorts as a number.
      if (key.size() < p + n) key.resize(p + n, '\0');
      std::reverse(key.begin() + static_cast<std::ptrdiff_t>(p),
                   key.begin() + static_cast<std::ptrdiff_t>(p + n));
    }
    // Clipped to the key's end, so only bytes actually present are mapped.
    const std::size_t end = std::min(key.size(), p + n);
    for (std::size_t i = p; i < end; ++i) {
      key[i] = static_cast<char>(CollateByte(static_cast<uint8_t>(key[i]), segment.Flags, file));
    }
    // Advances by the defined segment length even past the key's end, so later segments are placed
    // as in the definition.
    p += n;
  }
  return key;
}

}  // namespace texlista::recordmanager
