/*
 * Keeps the stack as one string: a push appends the text, then its length as two little-endian
 * bytes. A pop reads that length from the end and cuts that many bytes below it. Numbers travel as
 * texts of their little-endian bytes, so pop with the width you pushed.
 */
#include "util/value_stack.h"

#include <algorithm>

namespace texlista::util {
namespace {

constexpr std::size_t kLengthBytes = 2;

std::string LittleEndian(uint32_t number, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
  return bytes;
}

uint32_t FromLittleEndian(std::string_view bytes, std::size_t size) {
  uint32_t number = 0;
  const std::size_t n = std::min(bytes.size(), size);
  for (std::size_t i = 0; i < n; ++i) {
    // Missing bytes stay 0 and bytes past `size` are never read, so a one-byte entry "\x05" reads
    // as 5.
    number |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
  }
  return number;
}

}  // namespace

void ValueStack::PushValue(std::string_view text) {
  text = text.substr(0, kMaxEntryLength);
  bytes_.append(text);
  bytes_.append(LittleEndian(static_cast<uint32_t>(text.size()), kLengthBytes));
}

std::string ValueStack::PopValue() {
  if (bytes_.size() < kLengthBytes) {
    bytes_.clear();
    return {};
  }
  const std::size_t below = bytes_.size() - kLengthBytes;
  // The clamp lets a damaged length of 9 over only 2 bytes take those 2 and empty the stack.
  const std::size_t length =
      std::min<std::size_t>(FromLittleEndian(std::string_view(bytes_).substr(below), 2), below);
  std::string text = bytes_.substr(below - length, length);
  bytes_.resize(below - length);
  return text;
}

void ValueStack::PushNumber16(int16_t number) {
  PushValue(LittleEndian(static_cast<uint16_t>(number), 2));
}

void ValueStack::PushNumber32(int32_t number) {
  PushValue(LittleEndian(static_cast<uint32_t>(number), 4));
}

int16_t ValueStack::PopNumber16() {
  // Going through uint16_t makes the bytes FE FF read back as -2.
  return static_cast<int16_t>(static_cast<uint16_t>(FromLittleEndian(PopValue(), 2)));
}

int32_t ValueStack::PopNumber32() {
  return static_cast<int32_t>(FromLittleEndian(PopValue(), 4));
}

}  // namespace texlista::util
