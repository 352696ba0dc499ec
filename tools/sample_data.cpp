/*
 * Turns a readable list into fixed 64-byte records. Each line is split on ';' and checked against
 * its list's layout, then each field is written into a blank-filled record at its offset: codes as
 * zero-padded packed digits, text in code page 850. The first bad line stops the whole list, with
 * the list's name, the line number and the reason.
 */
#include "tools/sample_data.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/calendar.h"
#include "util/cp850.h"

namespace texlista::tools {
namespace {

// One field of a list line: where it goes in the record and how it is written there.
struct Column {
  enum Kind { kCode, kText } kind;
  std::size_t Offset;  // in the record; codes of one record are packed side by side from here
  std::size_t Width;   // characters of text, or digits of a code
  const char* Name;
};

struct Layout {
  std::vector<Column> Columns;
};

// A department's two codes are one packed field of 8 digits; each is 4 of them.
const Layout kProperties{{{Column::kCode, 0, 4, "code"}, {Column::kText, 8, 30, "name"}}};
// The department code starts at byte 2, right after the property code's 2 packed bytes, so
// together they fill bytes 0-3.
const Layout kDepartments{{{Column::kCode, 0, 4, "property"},
                           {Column::kCode, 2, 4, "department"},
                           {Column::kText, 8, 30, "name"},
                           {Column::kText, 38, 10, "kind"}}};
// The group is listed first but stored last, at byte 48, so the list's field order and the
// record's byte order differ.
const Layout kTexts{{{Column::kText, 48, 8, "group"},
                     {Column::kText, 0, 8, "name"},
                     {Column::kText, 8, 40, "description"}}};

const Layout& LayoutOf(SampleList list) {
  switch (list) {
    case SampleList::kProperties:
      return kProperties;
    case SampleList::kDepartments:
      return kDepartments;
    case SampleList::kTexts:
      break;
  }
  return kTexts;
}

// Keeps empty parts: "a;;b" gives three. A text ending in '\n' gives a last empty line, which the
// caller skips.
std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = line.find(separator);
    parts.push_back(line.substr(0, at));
    if (at == std::string_view::npos) return parts;
    line.remove_prefix(at + 1);
  }
}

// Writes one field into `record`; the reason it cannot, or empty.
std::string Place(const Column& column, std::string_view utf8, std::string& record) {
  if (column.kind == Column::kCode) {
    if (utf8.empty() || utf8.size() > column.Width ||
        !std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::string(column.Name) + " must be 1 to " + std::to_string(column.Width) +
             " digits";
    }
    // Pads to the column's digit count with leading zeros, e.g. "7" in a 4-digit code becomes
    // "0007", then packs the digits over Width/2 bytes from Offset.
    const std::string digits = std::string(column.Width - utf8.size(), '0') + std::string(utf8);
    record.replace(column.Offset, column.Width / 2, util::PackDigits(digits));
    return "";
  }
  const std::string text = util::FromUtf8(utf8, '\0');
  // A changed round trip means a character was lost in code page 850.
  if (util::ToUtf8(text) != utf8) {
    return std::string(column.Name) + " has a character code page 850 lacks";
  }
  // Measured after conversion, in code page 850 bytes, one per character.
  if (text.size() > column.Width) {
    return std::string(column.Name) + " is longer than " + std::to_string(column.Width) +
           " characters";
  }
  // Only the text's own bytes are replaced; a shorter text leaves the rest of its place blank from
  // the initial fill.
  record.replace(column.Offset, text.size(), text);
  return "";
}

}  // namespace

util::Result<std::vector<std::string>> SampleRecords(SampleList list, std::string_view utf8_text,
                                                     const std::string& list_name) {
  const Layout& layout = LayoutOf(list);
  std::vector<std::string> records;
  int number = 0;
  for (std::string_view line : Split(utf8_text, '\n')) {
    // Counted before any skipping, so the number in a message is the line's place in the file,
    // blank lines and comments included.
    ++number;
    // Drops a trailing CR, so lists with CR LF line ends read the same as those with LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const auto fields = Split(line, ';');
    const std::string where = list_name + ":" + std::to_string(number) + ": ";
    if (fields.size() != layout.Columns.size()) {
      return util::Status::Failure(where + std::to_string(fields.size()) + " fields where " +
                                   std::to_string(layout.Columns.size()) + " are due");
    }
    // Starts as 64 blanks, so short fields and bytes no column covers stay blank.
    std::string record(kSampleRecordLength, ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string why = Place(layout.Columns[i], fields[i], record);
      if (!why.empty()) return util::Status::Failure(where + why);
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace texlista::tools
