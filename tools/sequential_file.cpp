/*
 * Reads and writes the length-prefixed sequential format directly on a stream buffer, counting
 * each byte consumed. Next peeks at the first byte to tell apart the end of input, the 0x1A end
 * mark and a record. For a record it then reads, in order, the digits, the comma, the record's
 * bytes and CR LF.
 */
#include "tools/sequential_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace texlista::tools {
namespace {

constexpr int kEof = std::char_traits<char>::eof();

util::Status Fail(std::string why) { return util::Status::Failure(std::move(why)); }

}  // namespace

SequentialReader::SequentialReader(std::istream& in, std::size_t max_length)
    : in_(in.rdbuf()), max_length_(max_length) {}

util::Result<bool> SequentialReader::AtEndMark() {
  for (int c = in_->sbumpc(); c != kEof; c = in_->sbumpc()) {
    ++offset_;
    // Only more 0x1A bytes may follow the mark; once all of them are consumed the file has ended
    // cleanly.
    if (c != static_cast<unsigned char>(kEndOfFileMark)) {
      return Fail("data after the end-of-file mark (0x1A)");
    }
  }
  return false;
}

util::Result<bool> SequentialReader::Next(std::string* record) {
  // Peeks without consuming, so the first digit is still there for the length loop.
  int c = in_->sgetc();
  if (c == kEof) return false;
  if (c == static_cast<unsigned char>(kEndOfFileMark)) return AtEndMark();

  uint64_t length = 0;
  int digits = 0;
  // snextc advances and then peeks, so the byte that ends the digits stays unread until it is
  // checked.
  for (; c >= '0' && c <= '9'; c = in_->snextc(), ++offset_, ++digits) {
    // Saturates: any length past the limit is refused below, whatever its digits.
    length = std::min<uint64_t>(length * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  if (digits == 0) return Fail("the line does not start with the record's length");
  if (c != ',') return Fail("no comma after the record's length");
  if (length > max_length_) {
    return Fail("its length, " + std::to_string(length) + ", is more than the record length, " +
                std::to_string(max_length_));
  }
  // Consumes the comma only once the length is known to be acceptable.
  in_->sbumpc();
  ++offset_;

  record->resize(static_cast<std::size_t>(length));
  const auto got = in_->sgetn(record->data(), static_cast<std::streamsize>(length));
  offset_ += static_cast<uint64_t>(got);
  if (static_cast<uint64_t>(got) != length) {
    return Fail("the file ends inside the record (" + std::to_string(got) + " of " +
                std::to_string(length) + " bytes)");
  }
  const int cr = in_->sbumpc();
  // LF is read only if CR was, and the offset counts only bytes actually taken.
  const int lf = cr == kEof ? kEof : in_->sbumpc();
  offset_ += (cr != kEof) + (lf != kEof);
  if (cr != '\r' || lf != '\n') {
    return Fail("the record's " + std::to_string(length) +
                " bytes are not followed by CR LF (is the length right?)");
  }
  return true;
}

// "abc" becomes "3,abc\r\n"; the record's bytes go in unchanged, whatever they hold.
void AppendSequentialRecord(std::string* out, std::string_view record) {
  *out += std::to_string(record.size());
  *out += ',';
  *out += record;
  *out += "\r\n";
}

void WriteSequentialRecord(std::ostream& out, std::string_view record) {
  std::string line;
  AppendSequentialRecord(&line, record);
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace texlista::tools
