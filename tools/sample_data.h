// The sample records that ship with the installation: read from the readable lists in
// install/data/ and written as sequential load files (tools/sequential_file.h) for
// `recfile load`, one per record file.
//
// The lists are UTF-8 text, one record a line, fields separated by ";"; blank lines and lines
// starting with "#" are skipped:
//
//   properties   code;name                       code: 1 to 4 digits; name up to 30
//   departments  property;department;name;kind   codes: 1 to 4 digits; name 30, kind 10
//   texts        group;name;description          group and name up to 8, description up to 40
//
// The records (64 bytes each, code page 850, blank-padded; bytes counted from 0):
//
//   property    0-1  code, 4 packed digits         8-37  name
//   department  0-3  property and department codes, 4 packed digits each
//               8-37 name                          38-47 kind (the column the pick list shows)
//   text        0-7  name                          8-47  description     48-55 group
//
// A field too long for its place, a code that is not digits, or a character code page 850 lacks
// is refused with the list's name and line number: cutting or replacing it would load a record
// other than the one written.
#ifndef TEXLISTA_TOOLS_SAMPLE_DATA_H_
#define TEXLISTA_TOOLS_SAMPLE_DATA_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/status.h"

namespace texlista::tools {

inline constexpr std::size_t kSampleRecordLength = 64;

enum class SampleList { kProperties, kDepartments, kTexts };

// The records of one list, in list order; a mistake fails it, saying in which line and why.
util::Result<std::vector<std::string>> SampleRecords(SampleList list, std::string_view utf8_text,
                                                     const std::string& list_name);

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_SAMPLE_DATA_H_
