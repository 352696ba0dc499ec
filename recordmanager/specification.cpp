/*
 * Checks a Create buffer field by field, in the order header, segments, then the optional
 * collating block. It builds keys from segment runs chained by the next-segment flag. It also
 * keeps a copy of exactly the bytes it parsed, with the Stat-only counts zeroed.
 */
#include "recordmanager/specification.h"

#include <cstring>

#include "recordmanager/record_manager_call.h"

namespace texlista::recordmanager {
namespace {

constexpr size_t kHeaderSize = 16;

void Clear32(std::string& bytes, size_t offset) { std::memset(bytes.data() + offset, 0, 4); }

}  // namespace

int16_t ParseSpecification(std::string_view data, FileSpecification* out) {
  // Without the 16-byte header there is nothing to check, so the short buffer gets 25.
  if (data.size() < kHeaderSize) return kStatusCreateFailed;
  FileSpecification file_spec;
  file_spec.record_length = Load16(data.data());
  file_spec.page_size = Load16(data.data() + 2);
  const uint16_t key_count = Load16(data.data() + 4);
  const uint16_t file_flags = Load16(data.data() + 10);
  if (file_spec.record_length < 4 || file_spec.record_length > 4096) return kStatusInvalidRecordLength;
  // Non-zero file flags are reported with the page-size status.
  if (file_spec.page_size < 512 || file_spec.page_size > 4096 || file_spec.page_size % 512 != 0 ||
      file_flags != 0) {
    return kStatusInvalidPageSize;
  }
  if (key_count < 1 || key_count > kMaxKeys) return kStatusInvalidKeyLength;

  size_t offset = kHeaderSize;
  for (int k = 0; k < key_count; ++k) {
    KeyDefinition key;
    bool more = true;
    while (more) {
      // A segment that would run past the buffer means the buffer is shorter than the
      // specification it announces.
      if (offset + kSegmentSize > data.size()) return kStatusCreateFailed;
      const char* s = data.data() + offset;
      Segment segment{Load16(s), Load16(s + 2), Load16(s + 4)};
      offset += kSegmentSize;
      if (segment.length == 0) return kStatusInvalidKeyLength;
      if (segment.position < 1 ||
          uint32_t{segment.position} + segment.length - 1 > file_spec.record_length) {
        return kStatusInvalidKeyPosition;
      }
      // Only the key's first segment decides whether the key allows duplicates and whether it is
      // modifiable.
      if (key.segments.empty()) {
        key.duplicates = (segment.flags & kFlagDuplicates) != 0;
        key.modifiable = (segment.flags & kFlagModifiable) != 0;
      }
      if ((segment.flags & kFlagAlternate) != 0) file_spec.has_alternate = true;
      key.length = static_cast<uint16_t>(key.length + segment.length);
      // The check runs after each segment, so a key that passes 255 bytes in total fails at the
      // segment that crosses it.
      if (key.length > kMaxKeyLength) return kStatusInvalidKeyLength;
      // A segment without the next-segment flag ends its key; the next segment read begins the
      // following key.
      more = (segment.flags & kFlagNextSegment) != 0;
      key.segments.push_back(segment);
    }
    file_spec.keys.push_back(std::move(key));
  }
  const size_t segments_end = offset;
  if (file_spec.has_alternate) {
    if (offset + kCollatingSize > data.size()) return kStatusCreateFailed;
    if (static_cast<uint8_t>(data[offset]) != kCollatingSignature) return kStatusCreateFailed;
    // The table starts 9 bytes in, after the signature byte and the 8-byte name.
    std::memcpy(file_spec.alternate.data(), data.data() + offset + 9, 256);
    offset += kCollatingSize;
  }
  // Anything beyond the parsed specification is dropped from the stored copy.
  file_spec.bytes.assign(data.substr(0, offset));
  Clear32(file_spec.bytes, 6);
  // Each segment's unique-value count at its offset 6 is cleared, from the first segment up to
  // segments_end.
  for (size_t s = kHeaderSize; s < segments_end; s += kSegmentSize) Clear32(file_spec.bytes, s + 6);
  *out = std::move(file_spec);
  return kStatusSuccess;
}

}  // namespace texlista::recordmanager
