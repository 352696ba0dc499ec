// The collation form of keys. The order of a key is the plain byte order of this form, so one
// unique index over it serves every read of the key (see engine.md, "Keys").
#include <algorithm>

#include "recordmanager/specification.h"
#include "util/text.h"

namespace texlista::recordmanager {

std::string RawKey(const KeyDefinition& key, std::string_view record) {
  std::string raw;
  raw.reserve(key.length);
  for (const Segment& segment : key.segments) {
    raw.append(record.substr(segment.position - 1, segment.length));
  }
  return raw;
}

std::string CollationForm(const FileSpecification& file, const KeyDefinition& key,
                          std::string_view raw) {
  std::string form(raw.substr(0, key.length));
  form.resize(key.length, '\0');
  size_t p = 0;
  for (const Segment& segment : key.segments) {
    auto* begin = reinterpret_cast<uint8_t*>(form.data() + p);
    auto* end = begin + segment.length;
    if ((segment.flags & kFlagBinary) != 0) {
      std::reverse(begin, end);
    } else if ((segment.flags & kFlagAlternate) != 0) {
      for (auto* b = begin; b != end; ++b) *b = file.alternate[*b];
    } else if ((segment.flags & kFlagCaseInsensitive) != 0) {
      for (auto* b = begin; b != end; ++b) *b = util::FoldByte(*b, util::FoldMode::kKeepAccents);
    }
    if ((segment.flags & kFlagDescending) != 0) {
      for (auto* b = begin; b != end; ++b) *b = static_cast<uint8_t>(255 - *b);
    }
    p += segment.length;
  }
  return form;
}

std::string KeyColumn(const FileSpecification& file, const KeyDefinition& key,
                      std::string_view record, uint32_t position) {
  std::string column = CollationForm(file, key, RawKey(key, record));
  if (key.duplicates) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      column.push_back(static_cast<char>((position >> shift) & 0xFF));
    }
  }
  return column;
}

}  // namespace texlista::recordmanager
