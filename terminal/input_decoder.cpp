#include "terminal/input_decoder.h"

#include <algorithm>

#include "terminal/key_table.h"
#include "util/cp850.h"

namespace texlista::terminal {
namespace {

using console::InputEvent;
using enum ScanOutcome;

constexpr char kEscape = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A CSI longer than this is garbage; its rest is skipped without holding it in memory.
constexpr std::size_t kMaxSequence = 256;
// Of a string the terminal sends, the bytes kept to read a reply in.
constexpr std::size_t kMaxReplyString = 16;
// ESC [ M: an X10 mouse report when three bytes of 0x20 or more follow.
constexpr std::string_view kBareMouseReport = "\x1b[M";

}  // namespace

void InputDecoder::Feed(std::string_view bytes) {
  if (read_ > 0) {
    pending_.erase(0, read_);
    read_ = 0;
  }
  pending_ += bytes;
}

void InputDecoder::Clear() {
  pending_.clear();
  read_ = 0;
  paste_.clear();
}

int InputDecoder::PartialWaitMs() const {
  switch (mode_) {
    case Mode::kPaste:
      return kPasteWaitMs;
    case Mode::kString:
    case Mode::kSequence:
      return kEscapeWaitMs;
    case Mode::kGround:
      break;
  }
  return read_ < pending_.size() ? kEscapeWaitMs : -1;
}

std::optional<InputDecoder::Decoded> InputDecoder::Next(int elapsed_ms) {
  std::optional<Decoded> out;
  for (bool going = true; going && !out;) {
    const bool waited = elapsed_ms >= PartialWaitMs();
    switch (mode_) {
      case Mode::kGround:
        going = read_ < pending_.size() && StepGround(waited, &out);
        break;
      case Mode::kPaste:
        going = StepPaste(waited, &out);
        break;
      case Mode::kString:
        going = StepString(waited, &out);
        break;
      case Mode::kSequence:
        going = StepSkipSequence(waited);
        break;
    }
  }
  if (read_ == pending_.size()) {
    pending_.clear();
    read_ = 0;
  }
  return out;
}

bool InputDecoder::StepGround(bool waited, std::optional<Decoded>* out) {
  const std::string_view s = Unread();
  const auto lead = static_cast<uint8_t>(s[0]);
  if (lead == static_cast<uint8_t>(kEscape)) return StepEscape(s, waited, out);
  if (lead < 0x80) {
    Consume(1);
    *out = AsEvent(keys::AsciiEvent(lead, 0));
    return true;
  }
  const std::size_t taken = CharacterAt(s, waited, 0, out);
  Consume(taken);
  return taken > 0;
}

std::size_t InputDecoder::CharacterAt(std::string_view s, bool waited, uint16_t state,
                                      std::optional<Decoded>* out) const {
  if (charset_ != Charset::kUtf8) {
    const char32_t c = CharacterOfByte(static_cast<uint8_t>(s[0]), charset_);
    *out = AsEvent(keys::CharacterEvent(c, state));
    return 1;
  }
  char32_t code_point = 0;
  const int length = util::DecodeUtf8(s, &code_point);
  if (length == 0) return waited ? s.size() : 0;
  if (length < 0) return 1;
  *out = AsEvent(keys::CharacterEvent(code_point, state));
  return static_cast<std::size_t>(length);
}

bool InputDecoder::StepEscape(std::string_view s, bool waited, std::optional<Decoded>* out) {
  if (s.size() == 1) {
    if (!waited) return false;
    Consume(1);
    *out = AsEvent(keys::EventOf(keys::kEsc, 0));
    return true;
  }
  const char kind = s[1];
  if (kind == '[' || kind == 'O') return StepControlSequence(s, waited, out);
  if (kind == kEscape) {
    // rxvt sends Alt with a key as ESC before the key's sequence.
    if (s.size() == 2 && !waited) return false;
    if (s.size() > 2 && (s[2] == '[' || s[2] == 'O')) {
      ControlSequence seq;
      const ScanResult scan = ScanControlSequence(s.substr(1), &seq);
      if (scan.Outcome == kIncomplete && !waited) return false;
      if (scan.Outcome == kComplete) {
        Consume(1 + scan.Length);
        if (auto event = sequences_.EventOf(seq)) *out = AsEvent(keys::WithAlt(*event));
        return true;
      }
    }
    Consume(1);
    *out = AsEvent(keys::EventOf(keys::kEsc, 0));
    return true;
  }
  if (kind == ']' || kind == 'P' || kind == '_') {
    // A string the terminal sends back (OSC, DCS, APC): never text; a reply when asked for.
    Consume(2);
    mode_ = Mode::kString;
    string_kind_ = kind;
    string_.clear();
    return true;
  }
  // Alt with a key: the terminal sends ESC before it. A digit is taken for the keypad's, to type
  // a character by its code, unless the keypad has sequences of its own.
  const auto b = static_cast<uint8_t>(kind);
  if (b < 0x80) {
    Consume(2);
    const bool keypad_digit = b >= '0' && b <= '9' && !sequences_.keyboard_protocol();
    *out = AsEvent(keypad_digit ? std::optional(keys::KeypadDigitWithAlt(b - '0', 0))
                                : keys::AsciiEvent(b, console::kLeftAlt));
    return true;
  }
  const std::size_t taken = CharacterAt(s.substr(1), waited, console::kLeftAlt, out);
  if (taken == 0) return false;
  Consume(1 + taken);
  return true;
}

bool InputDecoder::StepControlSequence(std::string_view s, bool waited,
                                       std::optional<Decoded>* out) {
  ControlSequence seq;
  const ScanResult scan = ScanControlSequence(s, &seq);
  if (scan.Outcome == kBroken) {
    Consume(scan.Length);
    return true;
  }
  if (scan.Outcome == kIncomplete) {
    if (s.size() > kMaxSequence) {
      Consume(s.size());
      mode_ = Mode::kSequence;
      return true;
    }
    if (!waited) return false;
    if (s.starts_with(kBareMouseReport)) {
      // No report follows: PuTTY's F1 in its SCO mode, and what came after it is its own.
      Consume(kBareMouseReport.size());
      *out = AsEvent(keys::ScoFunctionKey('M'));
      return true;
    }
    Consume(s.size());
    // ESC [ or ESC O alone is Alt with that key; anything longer was cut off.
    if (s.size() == 2) {
      *out = AsEvent(keys::CharacterEvent(static_cast<uint8_t>(s[1]), console::kLeftAlt));
    }
    return true;
  }
  Consume(scan.Length);
  // Over-long is garbage whether or not it arrived in one read.
  if (seq.Malformed || scan.Length > kMaxSequence) return true;
  if (seq.Introducer == '[' && seq.Marker == 0 && seq.Final == '~' && seq.Value(0) == 200) {
    mode_ = Mode::kPaste;
    paste_.clear();
    return true;
  }
  if (seq.Introducer == '[' && seq.Marker == '?' && seq.Final == 'u') {
    *out = Decoded{Decoded::Type::kKeyboardProtocolReply, {}, {}};
    return true;
  }
  if (seq.Introducer == '[' && seq.Final == 'c' && seq.Intermediate == 0) {
    if (seq.Marker == '?') *out = Decoded{Decoded::Type::kDeviceAttributesReply, {}, {}};
    if (seq.Marker == '>') {
      *out = Decoded{Decoded::Type::kTerminalIdReply, {}, {}, static_cast<int>(seq.Value(0))};
    }
    if (seq.Marker == '?' || seq.Marker == '>') return true;
  }
  *out = AsEvent(sequences_.EventOf(seq));
  return true;
}

bool InputDecoder::StepString(bool waited, std::optional<Decoded>* out) {
  const std::string_view s = Unread();
  const std::size_t end = s.find_first_of("\a\x1b");
  // Replies are short; the rest of a long string is skipped without being kept.
  string_ += s.substr(0, std::min(end, kMaxReplyString - std::min(kMaxReplyString, string_.size())));
  if (end == std::string_view::npos) {
    Consume(s.size());
    if (waited) mode_ = Mode::kGround;
    return waited;
  }
  if (s[end] == '\a') {
    Consume(end + 1);
  } else if (end + 1 < s.size()) {
    // ST ends the string; ESC with anything else ends it too and starts something new.
    Consume(s[end + 1] == '\\' ? end + 2 : end);
  } else {
    Consume(end);
    if (!waited) return false;
  }
  mode_ = Mode::kGround;
  *out = ReplyInString();
  return true;
}

std::optional<InputDecoder::Decoded> InputDecoder::ReplyInString() const {
  // DCS 1 $ r n SP q: the cursor style; some terminals flag a good answer with 0 instead of 1,
  // and a refusal carries no style.
  std::string_view body = string_;
  if (string_kind_ != 'P' || !(body.starts_with("1$r") || body.starts_with("0$r"))) {
    return std::nullopt;
  }
  body.remove_prefix(3);
  int style = 0;
  std::size_t digits = 0;
  for (; digits < 2 && digits < body.size() && body[digits] >= '0' && body[digits] <= '9';
       ++digits) {
    style = style * 10 + (body[digits] - '0');
  }
  if (body.substr(digits) != " q") return std::nullopt;
  return Decoded{Decoded::Type::kCursorStyleReply, {}, {}, style};
}

bool InputDecoder::StepSkipSequence(bool waited) {
  const std::string_view s = Unread();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b >= 0x20 && b <= 0x3F) continue;
    Consume(b >= 0x40 && b <= 0x7E ? i + 1 : i);
    mode_ = Mode::kGround;
    return true;
  }
  Consume(s.size());
  if (waited) mode_ = Mode::kGround;
  return waited;
}

bool InputDecoder::StepPaste(bool waited, std::optional<Decoded>* out) {
  const std::string_view s = Unread();
  const std::size_t end = s.find(kPasteEnd);
  if (end == std::string_view::npos) {
    // Keep back what may be the start of the end mark.
    std::size_t keep = std::min(s.size(), kPasteEnd.size() - 1);
    while (keep > 0 && !kPasteEnd.starts_with(s.substr(s.size() - keep))) --keep;
    AppendPaste(s.substr(0, s.size() - keep));
    Consume(s.size() - keep);
    if (!waited) return false;
  } else {
    AppendPaste(s.substr(0, end));
    Consume(end + kPasteEnd.size());
  }
  mode_ = Mode::kGround;
  Decoded decoded{Decoded::Type::kPaste, {}, {}};
  for (const char c : PasteInCp850()) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b != 0x7F) decoded.Paste += c;
  }
  paste_.clear();
  *out = std::move(decoded);
  return true;
}

std::string InputDecoder::PasteInCp850() const {
  if (charset_ == Charset::kUtf8) return util::FromUtf8(paste_, 0);
  std::string text;
  for (const char c : paste_) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      text += c;
    } else if (const std::optional<uint8_t> byte = util::Cp850Byte(CharacterOfByte(b, charset_))) {
      text += static_cast<char>(*byte);
    }
  }
  return text;
}

void InputDecoder::AppendPaste(std::string_view bytes) {
  paste_ += bytes.substr(0, kMaxPaste - std::min(kMaxPaste, paste_.size()));
}

std::optional<InputDecoder::Decoded> InputDecoder::AsEvent(std::optional<InputEvent> event) {
  if (!event) return std::nullopt;
  return Decoded{Decoded::Type::kEvent, *event, {}};
}

}  // namespace texlista::terminal
