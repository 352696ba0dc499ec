#include "tools/sequential_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace texlista::tools {
namespace {

constexpr int kEof = std::char_traits<char>::eof();

}  // namespace

SequentialReader::SequentialReader(std::istream& in, std::size_t max_length)
    : in_(in.rdbuf()), max_length_(max_length) {}

SequentialReader::Result SequentialReader::Fail(std::string why) {
  error_ = std::move(why);
  return Result::kMalformed;
}

SequentialReader::Result SequentialReader::AtEndMark() {
  for (int c = in_->sbumpc(); c != kEof; c = in_->sbumpc()) {
    ++offset_;
    if (c != static_cast<unsigned char>(kEndOfFileMark)) {
      return Fail("data after the end-of-file mark (0x1A)");
    }
  }
  return Result::kEnd;
}

SequentialReader::Result SequentialReader::Next(std::string* record) {
  int c = in_->sgetc();
  if (c == kEof) return Result::kEnd;
  if (c == static_cast<unsigned char>(kEndOfFileMark)) return AtEndMark();

  uint64_t length = 0;
  int digits = 0;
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
  const int lf = cr == kEof ? kEof : in_->sbumpc();
  offset_ += (cr != kEof) + (lf != kEof);
  if (cr != '\r' || lf != '\n') {
    return Fail("the record's " + std::to_string(length) +
                " bytes are not followed by CR LF (is the length right?)");
  }
  return Result::kRecord;
}

void WriteSequentialRecord(std::ostream& out, std::string_view record) {
  out << record.size() << ',';
  out.write(record.data(), static_cast<std::streamsize>(record.size()));
  out.write("\r\n", 2);
}

}  // namespace texlista::tools
