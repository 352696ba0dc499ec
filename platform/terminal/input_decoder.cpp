#include "platform/terminal/input_decoder.h"

#include <cstdint>

#include "util/cp850.h"

namespace texlista::terminal {
namespace {

using console::InputEvent;
using console::KeyEvent;

constexpr char kEscape = '\x1b';

// PC scan codes of the letters A-Z, for Ctrl+letter.
constexpr uint8_t kLetterScanCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The length of the escape sequence at the start of `s` (which begins with ESC and holds at least
// two bytes), or 0 when it is not complete yet.
std::size_t SequenceLength(std::string_view s) {
  const char kind = s[1];
  if (kind == '[') {
    // A mouse report in the old encoding: three raw bytes follow "ESC [ M".
    if (s.size() >= 3 && s[2] == 'M') return s.size() >= 6 ? 6 : 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
      const auto b = static_cast<uint8_t>(s[i]);
      if (b >= 0x40 && b <= 0x7E) return i + 1;
      if (b < 0x20 || b > 0x7E) return i;  // broken off: the byte starts something new
    }
    return 0;
  }
  if (kind == 'O') return s.size() >= 3 ? 3 : 0;
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    // A string up to BEL or ST (ESC \).
    for (std::size_t i = 2; i < s.size(); ++i) {
      if (s[i] == '\a') return i + 1;
      if (s[i] == kEscape && i + 1 < s.size()) return s[i + 1] == '\\' ? i + 2 : i;
    }
    return 0;
  }
  return 2;  // ESC and one character: Alt with a key
}

InputEvent Key(uint8_t character, uint8_t scan_code, uint16_t control_state = 0) {
  return InputEvent::OfKey(KeyEvent{character, scan_code, control_state});
}

// The event of a byte below 0x80 other than ESC, if it gives one.
std::optional<InputEvent> AsciiEvent(uint8_t b) {
  switch (b) {
    case '\r':
    case '\n':
      return Key(13, 0x1C);
    case '\t':
      return Key(9, 0x0F);
    case 0x7F:
    case 0x08:
      return Key(8, 0x0E);
  }
  if (b >= 0x20) return Key(b, 0);
  if (b >= 0x01 && b <= 0x1A) return Key(b, kLetterScanCodes[b - 1], console::kLeftCtrl);
  return std::nullopt;
}

}  // namespace

std::optional<InputEvent> InputDecoder::Next(int elapsed_ms) {
  const bool waited_enough = elapsed_ms >= kEscapeWaitMs;
  while (!pending_.empty()) {
    const std::string_view s = pending_;
    const auto lead = static_cast<uint8_t>(s[0]);
    if (lead == static_cast<uint8_t>(kEscape)) {
      if (s.size() == 1 || s[1] == kEscape) {
        if (s.size() == 1 && !waited_enough) return std::nullopt;
        pending_.erase(0, 1);
        return Key(27, 0x01);
      }
      const std::size_t length = SequenceLength(s);
      if (length == 0 && !waited_enough) return std::nullopt;
      pending_.erase(0, length == 0 ? s.size() : length);
      continue;
    }
    if (lead < 0x80) {
      pending_.erase(0, 1);
      if (auto event = AsciiEvent(lead)) return event;
      continue;
    }
    char32_t code_point = 0;
    const int length = util::DecodeUtf8(s, &code_point);
    if (length == 0 && !waited_enough) return std::nullopt;
    pending_.erase(0, length > 0 ? static_cast<std::size_t>(length) : 1);
    if (length <= 0) continue;
    const auto byte = util::Cp850Byte(code_point);
    if (byte && *byte >= 0x20 && *byte != 0x7F) return Key(*byte, 0);
  }
  return std::nullopt;
}

}  // namespace texlista::terminal
