// The readable form of a record file's definition, kept in the repository (install/ddf/*.def)
// and turned into the binary definition file the programs create a missing file from
// (ddf\<name>.xdf: 2-byte little-endian length, then the file specification) by
// `recfile define`.
//
// One statement a line; blanks separate the words; "#" starts a comment that runs to the line end:
//
//   record-length 64          the record's length in bytes, 4 to 4096
//   page-size 512             a multiple of 512 from 512 to 4096
//   key 0 1 2                 key number, position (from 1), length, then flags by name
//   key 1 49 8 modifiable     a key of several segments: one line per segment, in order
//   key 1 1 8 modifiable
//
// Flags: duplicates, modifiable, binary, descending, case-insensitive (the names `recfile stat`
// prints, recordmanager::kSegmentFlagNames). Keys are numbered from 0 without gaps, their segments on consecutive lines; the
// "another segment follows" flag is set from that layout and is never written. Alternate collating
// sequences need a 256-byte table and have no readable form here: such a file is defined by
// other means.
#ifndef TEXLISTA_TOOLS_DEFINITION_TEXT_H_
#define TEXLISTA_TOOLS_DEFINITION_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "util/status.h"

namespace texlista::tools {

// The file specification described by `text`, exactly as Create takes it (without the length
// word). A mistake fails with the line and what is wrong with it.
util::Result<std::string> SpecificationFromText(std::string_view text);

// `specification` preceded by its 2-byte little-endian length: the content of a definition file.
std::string DefinitionFileBytes(std::string_view specification);

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_DEFINITION_TEXT_H_
