// The sequential record format in which records leave and enter the system's record files
// (`recfile save` and `recfile load`), shared with the suite's other loaders and with whatever
// the people who feed the system use to prepare data.
//
// Each record, one after another:
//
//   | bytes | content |
//   |---|---|
//   | 1 or more | the record's length in decimal digits (ASCII '0'-'9', no sign, no blanks) |
//   | 1 | ',' |
//   | length | the record's bytes, any values (CR, LF, ',' and 0x1A included) |
//   | 2 | CR LF |
//
// The file ends after its last record, or at a 0x1A byte where a record would begin. Only more
// 0x1A bytes may follow that mark (old copy programs padded files to whole sectors with it);
// anything else after it is refused rather than dropped, since it would be records lost without
// a word. The writer never writes the mark.
#ifndef TEXLISTA_TOOLS_SEQUENTIAL_FILE_H_
#define TEXLISTA_TOOLS_SEQUENTIAL_FILE_H_

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "util/status.h"

namespace texlista::tools {

inline constexpr char kEndOfFileMark = '\x1A';

// Reads records one at a time from a stream opened in binary mode.
class SequentialReader {
 public:
  // Declared lengths above `max_length` are refused before their bytes are read, so a damaged
  // length cannot make the reader swallow the rest of the file as one record.
  SequentialReader(std::istream& in, std::size_t max_length);

  // True: `record` holds the next record. False: the file ended cleanly. A failure says why the
  // input is malformed (in the host's text); the reader must not be used further.
  util::Result<bool> Next(std::string* record);

  // Bytes consumed so far.
  uint64_t offset() const { return offset_; }

 private:
  util::Result<bool> AtEndMark();

  std::streambuf* in_;
  std::size_t max_length_;
  uint64_t offset_ = 0;
};

// Appends one record to `out`.
void AppendSequentialRecord(std::string* out, std::string_view record);
void WriteSequentialRecord(std::ostream& out, std::string_view record);

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_SEQUENTIAL_FILE_H_
