#include "terminal/sequence_decoder.h"

#include "console/scan_codes.h"
#include "terminal/key_table.h"

namespace texlista::terminal {
namespace {

using console::InputEvent;

bool IsRelease(const ControlSequence& seq) { return seq.Value(1, 1) == 3; }

// The first number of xterm's modifyOtherKeys form, CSI 27;mods;code ~.
constexpr uint32_t kModifiedKey = 27;

}  // namespace

uint16_t SequenceDecoder::ModifierState(uint32_t parameter) const {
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

std::optional<InputEvent> SequenceDecoder::EventOf(const ControlSequence& seq) {
  if (seq.Introducer == 'O') return Ss3Key(seq);
  if (seq.LinuxFunction) {
    if (seq.Final < 'A' || seq.Final > 'E') return std::nullopt;
    return keys::EventOf({0, console::scan::FunctionKey(seq.Final - 'A' + 1)}, 0);
  }
  if (seq.Final == 'M' && !seq.MouseBytes.empty()) {
    const auto byte = [&](int i) { return static_cast<uint8_t>(seq.MouseBytes[i]) - 32; };
    if (byte(0) < 0 || byte(1) < 1 || byte(2) < 1) return std::nullopt;
    const auto code = static_cast<uint32_t>(byte(0));
    return mouse_.Report(code, static_cast<uint32_t>(byte(1)), static_cast<uint32_t>(byte(2)),
                         (code & 3) == 3 && (code & 32) == 0);
  }
  if (seq.Marker == '<' && (seq.Final == 'M' || seq.Final == 'm') && seq.Count == 3) {
    return mouse_.Report(seq.Value(0), seq.Value(1), seq.Value(2), seq.Final == 'm');
  }
  // Everything with a private marker or an intermediate is a reply to a query, not a key.
  if (seq.Marker != 0 || seq.Intermediate != 0) return std::nullopt;
  // PuTTY's SCO function keys, CSI M .. X alone; CSI P .. S alone are kitty's F1-F4 under its
  // protocol (before 0.27).
  const bool kitty_f1_to_f4 = keyboard_protocol_ && seq.Final >= 'P' && seq.Final <= 'S';
  if (seq.Introducer == '[' && seq.Count == 0 && !kitty_f1_to_f4) {
    if (auto sco = keys::ScoFunctionKey(seq.Final)) return sco;
  }
  const uint16_t mods = ModifierState(seq.Value(1));
  switch (seq.Final) {
    case 'u':
      return KittyKey(seq);
    case '~':
    case '^':
    case '$':
    case '@': {
      if (IsRelease(seq)) return std::nullopt;
      if (seq.Final == '~' && seq.Value(0) == kModifiedKey && seq.Count == 3) {
        return CodeKey(seq.Value(2), mods, 0, 0);
      }
      const uint16_t rxvt = seq.Final == '^'   ? console::kLeftCtrl
                            : seq.Final == '$' ? console::kShift
                            : seq.Final == '@' ? console::kLeftCtrl | console::kShift
                                               : 0;
      return keys::TildeKey(seq.Value(0), static_cast<uint16_t>(mods | rxvt));
    }
    case 'Z':
      return keys::EventOf(keys::kShiftTab, mods);
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt's Shift+arrows
      return keys::FinalKey(static_cast<char>(seq.Final - 'a' + 'A'), console::kShift);
    case 'R':
      // F3: kitty's without parameters (above), xterm's with modifiers. Anything else is a
      // cursor position report, which the program never asks for but another program on the
      // terminal might have.
      if (seq.Count == 0) break;
      if (seq.Count != 2 || seq.Value(0) != 1 || mods == 0) return std::nullopt;
      break;
  }
  if (IsRelease(seq)) return std::nullopt;
  return keys::FinalKey(seq.Final, mods);
}

std::optional<InputEvent> SequenceDecoder::Ss3Key(const ControlSequence& seq) const {
  // Some terminals put the modifier parameter into SS3 (ESC O 5 P, ESC O 1 ; 5 P).
  const uint16_t mods = seq.Count > 0 ? ModifierState(seq.Value(seq.Count - 1)) : 0;
  const char final = seq.Final;
  if (final >= 'p' && final <= 'y') {
    const int digit = final - 'p';
    if ((mods & console::kLeftAlt) != 0) return keys::KeypadDigitWithAlt(digit, mods);
    return keys::EventOf({static_cast<uint8_t>('0' + digit), 0}, mods);
  }
  if (final >= 'a' && final <= 'd') {  // rxvt's Ctrl+arrows
    return keys::FinalKey(static_cast<char>(final - 'a' + 'A'), console::kLeftCtrl);
  }
  if (auto keypad = keys::Ss3KeypadKey(final, mods)) return keypad;
  return keys::FinalKey(final, mods);
}

std::optional<InputEvent> SequenceDecoder::KittyKey(const ControlSequence& seq) {
  const uint32_t code = seq.Value(0);
  const bool release = IsRelease(seq);
  if (const std::optional<uint16_t> bit = keys::KittyModifierBit(code)) {
    modifier_keys_ = release ? modifier_keys_ & ~*bit : modifier_keys_ | *bit;
    if (code != keys::kKittyLeftAlt || !release) return std::nullopt;
    // The key reader ends a collection of Alt+keypad digits on this.
    uint16_t state = ModifierState(seq.Value(1));
    if ((modifier_keys_ & console::kAnyAlt) == 0) state &= ~console::kAnyAlt;
    return InputEvent::OfKey(console::KeyEvent{0, 0, state});
  }
  if (release) return std::nullopt;
  const uint16_t mods = ModifierState(seq.Value(1));
  if (code >= keys::kKittyKeypad0 && code < keys::kKittyKeypad0 + 10) {
    const int digit = static_cast<int>(code - keys::kKittyKeypad0);
    if ((mods & console::kLeftAlt) != 0) return keys::KeypadDigitWithAlt(digit, mods);
    return keys::EventOf({static_cast<uint8_t>('0' + digit), 0}, mods);
  }
  if (auto keypad = keys::KittyKeypadKey(code, mods)) return keypad;
  return CodeKey(code, mods, seq.Value(0, 1), seq.Value(2));
}

std::optional<InputEvent> SequenceDecoder::CodeKey(uint32_t code, uint16_t mods, uint32_t shifted,
                                                   uint32_t text) const {
  switch (code) {
    case 13:
      return keys::EventOf(keys::kEnter, mods);
    case 9:
      return keys::EventOf((mods & console::kShift) != 0 ? keys::kShiftTab : keys::kTab, mods);
    case 8:
    case 127:
      return keys::EventOf(keys::kBackspace, mods);
    case 27:
      return keys::EventOf(keys::kEsc, mods);
  }
  if (code >= keys::kKittyFunctional && code < 0xF900) return std::nullopt;
  if (code >= '0' && code <= '9' && (mods & console::kAnyAlt) != 0 && !keyboard_protocol_) {
    return keys::KeypadDigitWithAlt(static_cast<int>(code - '0'), mods);
  }
  // The text the key types, when the terminal says; else the shifted key it reports, else the key.
  char32_t c = text != 0                                       ? text
               : (mods & console::kShift) != 0 && shifted != 0 ? shifted
                                                               : code;
  if ((mods & console::kShift) != 0 && c < 0x80 && c >= 'a' && c <= 'z') c -= 0x20;
  return keys::CharacterEvent(c, mods);
}

}  // namespace texlista::terminal
