/*
 * Turns a line-oriented text definition of a record file into its specification bytes.
 * SpecificationFromText passes each line, numbered from 1, to a Parser. The Parser's Line checks
 * that one statement and stores the record length, the page size or a key segment. Assemble then
 * checks the whole (ranges, key count, segments inside the record, key lengths) and encodes it.
 * The first failure ends the work with a message that names the line where it can.
 * DefinitionFileBytes puts a two-byte length in front of a specification.
 */
#include "tools/definition_text.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "recordmanager/protocol.h"

namespace texlista::tools {
namespace {

namespace rm = recordmanager;

struct SegmentLine {
  int Key;
  int Position;
  int Length;
  uint16_t Flags;
};

std::vector<std::string_view> Words(std::string_view line) {
  // Everything from # on is dropped, and spaces, tabs and carriage returns separate words, so CRLF
  // lines read like LF ones. For example, "key 0 1 4 # id" gives key, 0, 1, 4.
  if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t\r", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

bool Number(std::string_view word, int* value) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
  // The whole word must parse and the value must not be negative. "12x" fails on its leftover
  // character, and "-3" parses but fails the sign check.
  return error == std::errc() && end == word.data() + word.size() && *value >= 0;
}

// Little-endian: 300 becomes the bytes 0x2C, 0x01.
void Put16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Reads the statements; checks each line on its own. The whole is checked by Assemble.
class Parser {
 public:
  util::Status Line(int number, std::string_view line) {
    const auto words = Words(line);
    if (words.empty()) return util::Status::Ok();
    const std::string where = "line " + std::to_string(number) + ": ";
    auto fail = [&](const std::string& why) { return util::Status::Failure(where + why); };
    if (words[0] == "record-length" || words[0] == "page-size") {
      int value = 0;
      if (words.size() != 2 || !Number(words[1], &value)) {
        return fail(std::string(words[0]) + " takes one whole number");
      }
      (words[0] == "record-length" ? record_length_ : page_size_) = value;
      return util::Status::Ok();
    }
    if (words[0] != "key") return fail("unknown statement " + std::string(words[0]));
    SegmentLine segment{};
    if (words.size() < 4 || !Number(words[1], &segment.Key) ||
        !Number(words[2], &segment.Position) || !Number(words[3], &segment.Length)) {
      return fail("key takes a key number, a position and a length, then flags");
    }
    for (std::size_t i = 4; i < words.size(); ++i) {
      const uint16_t flag = FlagNamed(words[i]);
      if (flag == 0) return fail("unknown flag " + std::string(words[i]));
      // The alternate flag has a name but is refused here, because this text gives no way to
      // supply a collating table.
      if (flag == rm::kSegmentAlternate) {
        return fail("alternate collating sequences have no readable definition");
      }
      segment.Flags |= flag;
    }
    if (segments_.empty() && segment.Key != 0) {
      return fail("key " + std::to_string(segment.Key) +
                  " comes first; keys go 0, 1, 2... with their segments together");
    }
    // Each segment's key must equal the previous segment's key or be one more. So 0, 0, 1 passes,
    // while 0, 2 or a first key of 1 fails.
    const int expected = segments_.empty() ? 0 : segments_.back().Key;
    if (segment.Key != expected && segment.Key != expected + 1) {
      return fail("key " + std::to_string(segment.Key) + " follows key " +
                  std::to_string(expected) + "; keys go 0, 1, 2... with their segments together");
    }
    segments_.push_back(segment);
    // lines_ runs parallel to segments_, so Assemble can name the line of a failing segment.
    lines_.push_back(number);
    return util::Status::Ok();
  }

  util::Result<std::string> Assemble() const {
    auto fail = [](const std::string& why) -> util::Result<std::string> {
      return util::Status::Failure(why);
    };
    if (record_length_ < rm::kMinRecordLength || record_length_ > rm::kMaxRecordLength) {
      return fail("record-length must be 4 to 4096");
    }
    if (page_size_ < rm::kPageSizeUnit || page_size_ > rm::kMaxPageSize ||
        page_size_ % rm::kPageSizeUnit != 0) {
      return fail("page-size must be a multiple of 512 from 512 to 4096");
    }
    if (segments_.empty()) return fail("no key: a record file needs key 0");
    // Keys run from 0 without gaps, so the last segment's key plus one is the key count.
    const int keys = segments_.back().Key + 1;
    if (keys > rm::kMaxKeys) return fail("more than 24 keys");

    std::vector<std::vector<rm::Segment>> key_segments(static_cast<std::size_t>(keys));
    int key_length = 0;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      const SegmentLine& s = segments_[i];
      const std::string where = "line " + std::to_string(lines_[i]) + ": ";
      // With record-length 100, position 97 and length 4 end at byte 100 and fit, but length 5
      // would reach byte 101.
      if (s.Position < 1 || s.Length < 1 || s.Position + s.Length - 1 > record_length_) {
        return fail(where + "the segment does not lie inside the record (bytes 1 to " +
                    std::to_string(record_length_) + ")");
      }
      const bool first_of_key = i == 0 || segments_[i - 1].Key != s.Key;
      // The running length starts again at each key's first segment, so only one key's segments
      // are summed against the limit.
      key_length = (first_of_key ? 0 : key_length) + s.Length;
      if (key_length > rm::kMaxKeyLength) {
        return fail(where + "key " + std::to_string(s.Key) + " is longer than 255 bytes");
      }
      key_segments[static_cast<std::size_t>(s.Key)].push_back(
          {static_cast<uint16_t>(s.Position), static_cast<uint16_t>(s.Length), s.Flags, 0});
    }
    return rm::EncodeSpecification(rm::MakeSpecification(static_cast<uint16_t>(record_length_),
                                                         key_segments,
                                                         static_cast<uint16_t>(page_size_)));
  }

 private:
  static uint16_t FlagNamed(std::string_view name) {
    // A name not in kSegmentFlagNames gives 0, which Line reports as an unknown flag.
    for (const auto& [bit, flag_name] : rm::kSegmentFlagNames) {
      if (name == flag_name) return bit;
    }
    return 0;
  }

  int record_length_ = 0;
  int page_size_ = 0;
  std::vector<SegmentLine> segments_;
  std::vector<int> lines_;
};

}  // namespace

util::Result<std::string> SpecificationFromText(std::string_view text) {
  Parser parser;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (util::Status read = parser.Line(++number, line); !read.ok()) return read;
    // A last line without a newline is still parsed, and a trailing newline ends the loop without
    // an extra empty line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return parser.Assemble();
}

std::string DefinitionFileBytes(std::string_view specification) {
  std::string bytes;
  // The length comes first, in two little-endian bytes.
  Put16(bytes, static_cast<int>(specification.size()));
  bytes += specification;
  return bytes;
}

}  // namespace texlista::tools
