#include "terminal/control_sequence.h"

#include <algorithm>

namespace texlista::terminal {
namespace {

using Status = ScanResult::Status;

bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsParameter(uint8_t b) { return b >= 0x30 && b <= 0x3F; }

}  // namespace

ScanResult ScanControlSequence(std::string_view bytes, ControlSequence* out) {
  ControlSequence& seq = *out;
  seq = ControlSequence{};
  seq.introducer = bytes[1];
  std::size_t i = 2;
  if (seq.introducer == '[' && i < bytes.size()) {
    if (bytes[i] == '[') {
      if (i + 1 >= bytes.size()) return {Status::kIncomplete, 0};
      const auto b = static_cast<uint8_t>(bytes[i + 1]);
      if (!IsFinal(b)) return {Status::kBroken, i + 1};
      seq.linux_function = true;
      seq.final = static_cast<char>(b);
      return {Status::kComplete, i + 2};
    }
    if (bytes[i] == 'M') {
      if (bytes.size() < i + 4) return {Status::kIncomplete, 0};
      seq.final = 'M';
      seq.mouse_bytes = bytes.substr(i + 1, 3);
      return {Status::kComplete, i + 4};
    }
  }
  int sub = 0;
  for (; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (IsParameter(b)) {
      if (seq.intermediate != 0) seq.malformed = true;
      if (b >= '0' && b <= '9') {
        if (seq.count == 0) seq.count = 1;
        if (seq.count <= ControlSequence::kMaxParameters && sub < ControlSequence::kMaxSubParameters) {
          uint32_t& v = seq.values[seq.count - 1][sub];
          v = std::min<uint32_t>(v * 10 + (b - '0'), ControlSequence::kMaxValue);
        }
      } else if (b == ';') {
        seq.count = std::max(seq.count, 1) + 1;
        sub = 0;
      } else if (b == ':') {
        if (seq.count == 0) seq.count = 1;
        ++sub;
      } else if (i == 2) {
        seq.marker = static_cast<char>(b);
      } else {
        seq.malformed = true;  // a private marker anywhere but first
      }
    } else if (IsIntermediate(b)) {
      if (b == '$' && seq.marker == 0 && seq.introducer == '[') {
        seq.final = '$';
        break;
      }
      seq.intermediate = static_cast<char>(b);
    } else if (IsFinal(b)) {
      seq.final = static_cast<char>(b);
      break;
    } else {
      return {Status::kBroken, i};
    }
  }
  if (i >= bytes.size()) return {Status::kIncomplete, 0};
  seq.count = std::min(seq.count, ControlSequence::kMaxParameters);
  return {Status::kComplete, i + 1};
}

}  // namespace texlista::terminal
