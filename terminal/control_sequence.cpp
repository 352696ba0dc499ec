/*
 * Parses one CSI or SS3 sequence at the start of the buffer into a ControlSequence, going by
 * grammar only, and reports it as complete, incomplete or broken. The Linux console's ESC [ [ F
 * and the old ESC [ M mouse report are caught first. Every other sequence goes through one byte
 * loop.
 */
#include "terminal/control_sequence.h"

#include <algorithm>

namespace texlista::terminal {
namespace {

using enum ScanOutcome;

bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsParameter(uint8_t b) { return b >= 0x30 && b <= 0x3F; }

}  // namespace

ScanResult ScanControlSequence(std::string_view bytes, ControlSequence* out) {
  ControlSequence& seq = *out;
  seq = ControlSequence{};
  seq.Introducer = bytes[1];
  std::size_t i = 2;
  if (seq.Introducer == '[' && i < bytes.size()) {
    if (bytes[i] == '[') {
      // kIncomplete always comes with length 0: nothing is taken until more bytes arrive.
      if (i + 1 >= bytes.size()) return {kIncomplete, 0};
      const auto b = static_cast<uint8_t>(bytes[i + 1]);
      if (!IsFinal(b)) return {kBroken, i + 1};
      seq.LinuxFunction = true;
      seq.Final = static_cast<char>(b);
      return {kComplete, i + 2};
    }
    if (bytes[i] == 'M') {
      seq.Final = 'M';
      // A report's bytes are 0x20 or more: a lower one says this CSI M is a key (PuTTY's SCO
      // F1), and the byte starts whatever comes next.
      const std::string_view report = bytes.substr(i + 1, 3);
      for (const char b : report) {
        if (static_cast<uint8_t>(b) < 0x20) return {kComplete, i + 1};
      }
      if (report.size() < 3) return {kIncomplete, 0};
      seq.MouseBytes = report;
      return {kComplete, i + 4};
    }
  }
  int sub = 0;
  for (; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (IsParameter(b)) {
      if (seq.Intermediate != 0) seq.Malformed = true;
      if (b >= '0' && b <= '9') {
        if (seq.Count == 0) seq.Count = 1;
        if (seq.Count <= ControlSequence::kMaxParameters &&
            sub < ControlSequence::kMaxSubParameters) {
          uint32_t& v = seq.Values[seq.Count - 1][sub];
          // The value is at most 0x10FFFF * 10 + 9 before the clamp, so it cannot overflow; "12"
          // builds 1, then 12.
          v = std::min<uint32_t>(v * 10 + (b - '0'), ControlSequence::kMaxValue);
        }
      } else if (b == ';') {
        // An empty parameter still counts: in ESC [ ; 5 ~ the ';' makes Count 2, so Value(0) is 0
        // and Value(1) is 5. Count may pass kMaxParameters; later digits are dropped and the cap
        // after the loop trims it.
        seq.Count = std::max(seq.Count, 1) + 1;
        sub = 0;
      } else if (b == ':') {
        if (seq.Count == 0) seq.Count = 1;
        ++sub;
      } else if (i == 2) {
        seq.Marker = static_cast<char>(b);
      } else {
        seq.Malformed = true;  // a private marker anywhere but first
      }
    } else if (IsIntermediate(b)) {
      if (b == '$' && seq.Marker == 0 && seq.Introducer == '[') {
        seq.Final = '$';
        break;
      }
      seq.Intermediate = static_cast<char>(b);
    } else if (IsFinal(b)) {
      seq.Final = static_cast<char>(b);
      break;
    } else {
      return {kBroken, i};
    }
  }
  if (i >= bytes.size()) return {kIncomplete, 0};
  seq.Count = std::min(seq.Count, ControlSequence::kMaxParameters);
  return {kComplete, i + 1};
}

}  // namespace texlista::terminal
