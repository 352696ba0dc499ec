#include "terminal/input_decoder.h"

#include <algorithm>
#include <array>

#include "util/cp850.h"

namespace texlista::terminal {
namespace {

using console::InputEvent;
using console::KeyEvent;
using console::MouseEvent;
using Status = ScanResult::Status;

constexpr char kEscape = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A CSI longer than this is garbage; its rest is skipped without holding it in memory.
constexpr std::size_t kMaxSequence = 256;

// A key as the console reports it; `state` is added to the modifiers the sequence gives.
struct Key {
  uint8_t character;
  uint8_t scan;
  uint16_t state = 0;
};

constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t FunctionScan(int n) { return n <= 10 ? kF1 + n - 1 : 0x85 + n - 11; }

constexpr uint8_t kLetterScanCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The keypad keys 0-9 in their cursor meaning: Ins, End, Down, PgDn, Left, 5, Right, Home, Up,
// PgUp. The key reader collects these while left Alt is held to type a character by its code.
constexpr uint8_t kKeypadDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                          0x4C, 0x4D, 0x47, 0x48, 0x49};

constexpr Key kEnter{13, 0x1C};
constexpr Key kTab{9, 0x0F};
constexpr Key kBackspace{8, 0x0E};
constexpr Key kEsc{27, 0x01};
constexpr Key kShiftTab{0, 0x0F, console::kShift};

// Final bytes of CSI and SS3 that name a key, its parameters giving the modifiers.
constexpr struct {
  char final;
  uint8_t scan;
} kFinalKeys[] = {
    {'A', 0x48}, {'B', 0x50}, {'C', 0x4D},        {'D', 0x4B},        {'E', 0x4C},
    {'F', 0x4F}, {'G', 0x4C}, {'H', 0x47},        {'P', FunctionScan(1)}, {'Q', FunctionScan(2)},
    {'R', FunctionScan(3)},   {'S', FunctionScan(4)},
};

// CSI n ~ (VT220, Linux console, screen, rxvt). 25-34 are rxvt's and the Linux console's
// Shift+F3..F10 (their Shift+F1 and F2 are F11 and F12, which nobody can tell apart).
constexpr struct {
  uint8_t number;
  Key key;
} kTildeKeys[] = {
    {1, {0, 0x47}},   {2, {0, 0x52}},   {3, {0, 0x53}},   {4, {0, 0x4F}},
    {5, {0, 0x49}},   {6, {0, 0x51}},   {7, {0, 0x47}},   {8, {0, 0x4F}},
    {11, {0, FunctionScan(1)}}, {12, {0, FunctionScan(2)}}, {13, {0, FunctionScan(3)}},
    {14, {0, FunctionScan(4)}}, {15, {0, FunctionScan(5)}}, {17, {0, FunctionScan(6)}},
    {18, {0, FunctionScan(7)}}, {19, {0, FunctionScan(8)}}, {20, {0, FunctionScan(9)}},
    {21, {0, FunctionScan(10)}}, {23, {0, FunctionScan(11)}}, {24, {0, FunctionScan(12)}},
    {25, {0, FunctionScan(3), console::kShift}}, {26, {0, FunctionScan(4), console::kShift}},
    {28, {0, FunctionScan(5), console::kShift}}, {29, {0, FunctionScan(6), console::kShift}},
    {31, {0, FunctionScan(7), console::kShift}}, {32, {0, FunctionScan(8), console::kShift}},
    {33, {0, FunctionScan(9), console::kShift}}, {34, {0, FunctionScan(10), console::kShift}},
};

// The keypad's other keys in the application keypad's SS3 form.
constexpr struct {
  char final;
  Key key;
} kSs3KeypadKeys[] = {
    {'M', kEnter},      {'j', {'*', 0}}, {'k', {'+', 0}}, {'l', {',', 0}},
    {'m', {'-', 0}},    {'n', {'.', 0}}, {'o', {'/', 0}}, {'X', {'=', 0}},
};

// The kitty protocol's keypad keys 57409-57427, after the digits 57399-57408.
constexpr uint32_t kKittyKeypad0 = 57399;
constexpr Key kKittyKeypadKeys[] = {
    {'.', 0},     {'/', 0},     {'*', 0},     {'-', 0},     {'+', 0},
    kEnter,       {'=', 0},     {',', 0},     {0, 0x4B},    {0, 0x4D},
    {0, 0x48},    {0, 0x50},    {0, 0x49},    {0, 0x51},    {0, 0x47},
    {0, 0x4F},    {0, 0x52},    {0, 0x53},    {0, 0x4C},
};

// The kitty protocol's modifier keys 57441-57452, as the control-state bit each stands for
// (super, hyper and meta have none).
constexpr uint32_t kKittyLeftShift = 57441;
constexpr uint32_t kKittyLeftAlt = 57443;
constexpr uint16_t kKittyModifierBits[] = {
    console::kShift, console::kLeftCtrl, console::kLeftAlt, 0, 0, 0,
    console::kShift, console::kRightCtrl, console::kRightAlt, 0, 0, 0,
};
// Code points from here on are the kitty protocol's functional keys (the private use area).
constexpr uint32_t kKittyFunctional = 0xE000;

InputEvent Event(const Key& key, uint16_t state) {
  return InputEvent::OfKey(KeyEvent{key.character, key.scan,
                                    static_cast<uint16_t>(key.state | state)});
}

bool IsAsciiLetter(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Code page 850's characters all lie below U+2600 (the last are the box and block shapes), so a
// table of that range answers what a search of the code page would, at typing speed of a paste.
std::optional<uint8_t> Cp850ByteOf(char32_t c) {
  constexpr char32_t kEnd = 0x2600;
  static const std::array<uint8_t, kEnd> table = [] {
    std::array<uint8_t, kEnd> bytes{};
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char32_t code_point = util::Cp850CodePoint(static_cast<uint8_t>(b));
      if (code_point < kEnd) bytes[code_point] = static_cast<uint8_t>(b);
    }
    return bytes;
  }();
  if (c >= kEnd || table[c] == 0) return std::nullopt;
  return table[c];
}

// A character typed with the modifiers `state`. Letters with Alt lose their character, so they
// become extended keys; with Ctrl they become their control byte, as a terminal sends them.
std::optional<InputEvent> CharacterEvent(char32_t c, uint16_t state) {
  if (c < 0x80 && IsAsciiLetter(c)) {
    const uint8_t scan = kLetterScanCodes[(c | 0x20) - 'a'];
    if ((state & console::kAnyAlt) != 0) return Event({0, scan}, state);
    if ((state & console::kAnyCtrl) != 0) {
      return Event({static_cast<uint8_t>((c | 0x20) - 'a' + 1), scan}, state);
    }
    return Event({static_cast<uint8_t>(c), scan}, state);
  }
  const std::optional<uint8_t> byte =
      c < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(c)) : Cp850ByteOf(c);
  if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
  return Event({*byte, 0}, state);
}

// The event of a byte below 0x80 other than ESC, if it gives one.
std::optional<InputEvent> AsciiEvent(uint8_t b, uint16_t state) {
  switch (b) {
    case '\r':
    case '\n':
      return Event(kEnter, state);
    case '\t':
      return Event(kTab, state);
    case 0x7F:
    case 0x08:
      return Event(kBackspace, state);
  }
  if (b >= 0x20) return CharacterEvent(b, state);
  if (b >= 0x01 && b <= 0x1A) {
    return Event({b, kLetterScanCodes[b - 1]}, static_cast<uint16_t>(state | console::kLeftCtrl));
  }
  return std::nullopt;
}

InputEvent KeypadDigitWithAlt(int digit, uint16_t state) {
  return Event({0, kKeypadDigitScan[digit]}, static_cast<uint16_t>(state | console::kLeftAlt));
}

bool IsRelease(const ControlSequence& seq) { return seq.Value(1, 1) == 3; }

InputEvent WithAlt(InputEvent event) {
  if (event.Kind != InputEvent::Type::kKey) return event;
  // A letter with Alt loses its character, as when Alt comes with the byte itself.
  const uint8_t c = event.Key.Character;
  if (IsAsciiLetter(c) && c < 0x80) event.Key.Character = 0;
  event.Key.ControlState |= console::kLeftAlt;
  return event;
}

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
        going = StepString(waited);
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
    *out = AsEvent(AsciiEvent(lead, 0));
    return true;
  }
  char32_t code_point = 0;
  const int length = util::DecodeUtf8(s, &code_point);
  if (length == 0 && !waited) return false;
  Consume(length > 0 ? static_cast<std::size_t>(length) : length == 0 ? s.size() : 1);
  if (length > 0) *out = AsEvent(CharacterEvent(code_point, 0));
  return true;
}

bool InputDecoder::StepEscape(std::string_view s, bool waited, std::optional<Decoded>* out) {
  if (s.size() == 1) {
    if (!waited) return false;
    Consume(1);
    *out = AsEvent(Event(kEsc, 0));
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
      if (scan.status == Status::kIncomplete && !waited) return false;
      if (scan.status == Status::kComplete) {
        Consume(1 + scan.length);
        if (auto event = EventOfSequence(seq)) *out = AsEvent(WithAlt(*event));
        return true;
      }
    }
    Consume(1);
    *out = AsEvent(Event(kEsc, 0));
    return true;
  }
  if (kind == ']' || kind == 'P' || kind == '_') {
    // A string the terminal sends back (OSC, DCS, APC): never asked for as text, so skipped.
    Consume(2);
    mode_ = Mode::kString;
    return true;
  }
  // Alt with a key: the terminal sends ESC before it. A digit is taken for the keypad's, to type
  // a character by its code, unless the keypad has sequences of its own.
  const auto b = static_cast<uint8_t>(kind);
  if (b < 0x80) {
    Consume(2);
    const bool keypad_digit = b >= '0' && b <= '9' && !keyboard_protocol_;
    *out = AsEvent(keypad_digit ? std::optional(KeypadDigitWithAlt(b - '0', 0))
                                : AsciiEvent(b, console::kLeftAlt));
    return true;
  }
  char32_t code_point = 0;
  const int length = util::DecodeUtf8(s.substr(1), &code_point);
  if (length == 0 && !waited) return false;
  Consume(length > 0 ? 1 + static_cast<std::size_t>(length) : length == 0 ? s.size() : 2);
  if (length > 0) *out = AsEvent(CharacterEvent(code_point, console::kLeftAlt));
  return true;
}

bool InputDecoder::StepControlSequence(std::string_view s, bool waited,
                                       std::optional<Decoded>* out) {
  ControlSequence seq;
  const ScanResult scan = ScanControlSequence(s, &seq);
  if (scan.status == Status::kBroken) {
    Consume(scan.length);
    return true;
  }
  if (scan.status == Status::kIncomplete) {
    if (s.size() > kMaxSequence) {
      Consume(s.size());
      mode_ = Mode::kSequence;
      return true;
    }
    if (!waited) return false;
    Consume(s.size());
    // ESC [ or ESC O alone is Alt with that key; anything longer was cut off.
    if (s.size() == 2) *out = AsEvent(CharacterEvent(static_cast<uint8_t>(s[1]), console::kLeftAlt));
    return true;
  }
  Consume(scan.length);
  // Over-long is garbage whether or not it arrived in one read.
  if (seq.malformed || scan.length > kMaxSequence) return true;
  if (seq.introducer == '[' && seq.marker == 0 && seq.final == '~' && seq.Value(0) == 200) {
    mode_ = Mode::kPaste;
    paste_.clear();
    return true;
  }
  if (seq.introducer == '[' && seq.marker == '?' && seq.final == 'u') {
    *out = Decoded{Decoded::Kind::kKeyboardProtocolReply, {}, {}};
    return true;
  }
  *out = AsEvent(EventOfSequence(seq));
  return true;
}

bool InputDecoder::StepString(bool waited) {
  const std::string_view s = Unread();
  const std::size_t end = s.find_first_of("\a\x1b");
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
  return true;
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
  Decoded decoded{Decoded::Kind::kPaste, {}, {}};
  for (const char c : util::FromUtf8(paste_, 0)) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b != 0x7F) decoded.paste += c;
  }
  paste_.clear();
  *out = std::move(decoded);
  return true;
}

void InputDecoder::AppendPaste(std::string_view bytes) {
  paste_ += bytes.substr(0, kMaxPaste - std::min(kMaxPaste, paste_.size()));
}

std::optional<InputDecoder::Decoded> InputDecoder::AsEvent(std::optional<InputEvent> event) {
  if (!event) return std::nullopt;
  return Decoded{Decoded::Kind::kEvent, *event, {}};
}

uint16_t InputDecoder::ModifierState(uint32_t parameter) const {
  if (parameter < 2) return 0;
  const uint32_t bits = parameter - 1;
  uint16_t state = 0;
  if ((bits & 1) != 0) state |= console::kShift;
  // Right Alt or Ctrl only when the kitty protocol said that one alone is held.
  const auto side = [this](uint16_t left, uint16_t right) {
    return (modifier_keys_ & right) != 0 && (modifier_keys_ & left) == 0 ? right : left;
  };
  if ((bits & 2) != 0) state |= side(console::kLeftAlt, console::kRightAlt);
  if ((bits & 4) != 0) state |= side(console::kLeftCtrl, console::kRightCtrl);
  return state;
}

std::optional<InputEvent> InputDecoder::EventOfSequence(const ControlSequence& seq) {
  if (seq.introducer == 'O') return Ss3Key(seq);
  if (seq.linux_function) {
    if (seq.final < 'A' || seq.final > 'E') return std::nullopt;
    return Event({0, FunctionScan(seq.final - 'A' + 1)}, 0);
  }
  if (seq.final == 'M' && !seq.mouse_bytes.empty()) {
    const auto byte = [&](int i) { return static_cast<uint8_t>(seq.mouse_bytes[i]) - 32; };
    if (byte(0) < 0 || byte(1) < 1 || byte(2) < 1) return std::nullopt;
    const auto code = static_cast<uint32_t>(byte(0));
    return MouseReport(code, static_cast<uint32_t>(byte(1)), static_cast<uint32_t>(byte(2)),
                       (code & 3) == 3 && (code & 32) == 0);
  }
  if (seq.marker == '<' && (seq.final == 'M' || seq.final == 'm') && seq.count == 3) {
    return MouseReport(seq.Value(0), seq.Value(1), seq.Value(2), seq.final == 'm');
  }
  // Everything with a private marker or an intermediate is a reply to a query, not a key.
  if (seq.marker != 0 || seq.intermediate != 0) return std::nullopt;
  const uint16_t mods = ModifierState(seq.Value(1));
  switch (seq.final) {
    case 'u':
      return KittyKey(seq);
    case '~':
    case '^':
    case '$':
    case '@': {
      if (IsRelease(seq)) return std::nullopt;
      const uint16_t rxvt = seq.final == '^'   ? console::kLeftCtrl
                            : seq.final == '$' ? console::kShift
                            : seq.final == '@' ? console::kLeftCtrl | console::kShift
                                               : 0;
      for (const auto& entry : kTildeKeys) {
        if (entry.number == seq.Value(0)) {
          return Event(entry.key, static_cast<uint16_t>(mods | rxvt));
        }
      }
      return std::nullopt;
    }
    case 'Z':
      return Event(kShiftTab, mods);
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt's Shift+arrows
      return FinalKey(static_cast<char>(seq.final - 'a' + 'A'), console::kShift);
    case 'R':
      // Only xterm's F3 with modifiers; anything else is a cursor position report, which the
      // program never asks for but another program on the terminal might have.
      if (seq.count != 2 || seq.Value(0) != 1 || mods == 0) return std::nullopt;
      break;
  }
  if (IsRelease(seq)) return std::nullopt;
  return FinalKey(seq.final, mods);
}

std::optional<InputEvent> InputDecoder::FinalKey(char final, uint16_t state) {
  for (const auto& entry : kFinalKeys) {
    if (entry.final == final) return Event({0, entry.scan}, state);
  }
  return std::nullopt;
}

std::optional<InputEvent> InputDecoder::Ss3Key(const ControlSequence& seq) {
  // Some terminals put the modifier parameter into SS3 (ESC O 5 P, ESC O 1 ; 5 P).
  const uint16_t mods = seq.count > 0 ? ModifierState(seq.Value(seq.count - 1)) : 0;
  const char final = seq.final;
  if (final >= 'p' && final <= 'y') {
    const int digit = final - 'p';
    if ((mods & console::kLeftAlt) != 0) return KeypadDigitWithAlt(digit, mods);
    return Event({static_cast<uint8_t>('0' + digit), 0}, mods);
  }
  if (final >= 'a' && final <= 'd') {  // rxvt's Ctrl+arrows
    return FinalKey(static_cast<char>(final - 'a' + 'A'), console::kLeftCtrl);
  }
  for (const auto& entry : kSs3KeypadKeys) {
    if (entry.final == final) return Event(entry.key, mods);
  }
  return FinalKey(final, mods);
}

std::optional<InputEvent> InputDecoder::KittyKey(const ControlSequence& seq) {
  const uint32_t code = seq.Value(0);
  const bool release = IsRelease(seq);
  if (code >= kKittyLeftShift && code < kKittyLeftShift + std::size(kKittyModifierBits)) {
    const uint16_t bit = kKittyModifierBits[code - kKittyLeftShift];
    modifier_keys_ = release ? modifier_keys_ & ~bit : modifier_keys_ | bit;
    if (code != kKittyLeftAlt || !release) return std::nullopt;
    // The key reader ends a collection of Alt+keypad digits on this.
    uint16_t state = ModifierState(seq.Value(1));
    if ((modifier_keys_ & console::kAnyAlt) == 0) state &= ~console::kAnyAlt;
    return InputEvent::OfKey(KeyEvent{0, 0, state});
  }
  if (release) return std::nullopt;
  const uint16_t mods = ModifierState(seq.Value(1));
  if (code >= kKittyKeypad0 && code < kKittyKeypad0 + 10) {
    const int digit = static_cast<int>(code - kKittyKeypad0);
    if ((mods & console::kLeftAlt) != 0) return KeypadDigitWithAlt(digit, mods);
    return Event({static_cast<uint8_t>('0' + digit), 0}, mods);
  }
  if (code >= kKittyKeypad0 + 10 && code < kKittyKeypad0 + 10 + std::size(kKittyKeypadKeys)) {
    return Event(kKittyKeypadKeys[code - kKittyKeypad0 - 10], mods);
  }
  switch (code) {
    case 13:
      return Event(kEnter, mods);
    case 9:
      return (mods & console::kShift) != 0 ? Event(kShiftTab, mods) : Event(kTab, mods);
    case 8:
    case 127:
      return Event(kBackspace, mods);
    case 27:
      return Event(kEsc, mods);
  }
  if (code >= kKittyFunctional && code < 0xF900) return std::nullopt;
  // The text the key types, when the terminal says; else the shifted key it reports, else the key.
  char32_t c = seq.Value(2) != 0                                     ? seq.Value(2)
               : (mods & console::kShift) != 0 && seq.Value(0, 1) != 0 ? seq.Value(0, 1)
                                                                     : code;
  if ((mods & console::kShift) != 0 && c < 0x80 && c >= 'a' && c <= 'z') c -= 0x20;
  return CharacterEvent(c, mods);
}

std::optional<InputEvent> InputDecoder::MouseReport(uint32_t code, uint32_t column, uint32_t row,
                                                    bool release) {
  if ((code & (64 | 128)) != 0) return std::nullopt;  // wheel, extra buttons
  if (column == 0 || row == 0) return std::nullopt;
  MouseEvent mouse;
  mouse.Row = static_cast<int16_t>(std::min<uint32_t>(row, INT16_MAX));
  mouse.Column = static_cast<int16_t>(std::min<uint32_t>(column, INT16_MAX));
  if ((code & 4) != 0) mouse.ControlState |= console::kShift;
  if ((code & 8) != 0) mouse.ControlState |= console::kLeftAlt;
  if ((code & 16) != 0) mouse.ControlState |= console::kLeftCtrl;
  constexpr uint16_t kButtonOfCode[4] = {console::kLeftButton, console::kMiddleButton,
                                         console::kRightButton, 0};
  const uint16_t button = kButtonOfCode[code & 3];
  if ((code & 32) != 0) {
    mouse.Kind = console::kMouseMove;
  } else if (release) {
    // The X10 form does not say which button went up.
    mouse.Changed = button != 0 ? button : buttons_;
    if (mouse.Changed == 0) return std::nullopt;
    buttons_ &= ~mouse.Changed;
    mouse.Kind = console::kMouseRelease;
  } else {
    if (button == 0) return std::nullopt;
    buttons_ |= button;
    mouse.Changed = button;
    mouse.Kind = console::kMousePress;
  }
  mouse.Buttons = buttons_;
  return InputEvent::OfMouse(mouse);
}

}  // namespace texlista::terminal
