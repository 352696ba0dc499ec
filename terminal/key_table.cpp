#include "terminal/key_table.h"

#include <array>
#include <string_view>

#include "console/scan_codes.h"
#include "util/cp850.h"

namespace texlista::terminal::keys {
namespace {

using console::InputEvent;
namespace scan = console::scan;

// Final bytes of CSI and SS3 that name a key, its parameters giving the modifiers.
constexpr struct {
  char Final;
  uint8_t ScanCode;
} kFinalKeys[] = {
    {'A', scan::kUp},          {'B', scan::kDown},        {'C', scan::kRight},
    {'D', scan::kLeft},        {'E', scan::kKeypad5},     {'F', scan::kEnd},
    {'G', scan::kKeypad5},     {'H', scan::kHome},        {'P', scan::FunctionKey(1)},
    {'Q', scan::FunctionKey(2)}, {'R', scan::FunctionKey(3)}, {'S', scan::FunctionKey(4)},
};

// CSI n ~. 25-34 are rxvt's and the Linux console's Shift+F3..F10 (their Shift+F1 and F2 are F11
// and F12, which nobody can tell apart).
constexpr struct {
  uint8_t Number;
  Key Pressed;
} kTildeKeys[] = {
    {1, {0, scan::kHome}},
    {2, {0, scan::kIns}},
    {3, {0, scan::kDel}},
    {4, {0, scan::kEnd}},
    {5, {0, scan::kPgUp}},
    {6, {0, scan::kPgDn}},
    {7, {0, scan::kHome}},
    {8, {0, scan::kEnd}},
    {11, {0, scan::FunctionKey(1)}},
    {12, {0, scan::FunctionKey(2)}},
    {13, {0, scan::FunctionKey(3)}},
    {14, {0, scan::FunctionKey(4)}},
    {15, {0, scan::FunctionKey(5)}},
    {17, {0, scan::FunctionKey(6)}},
    {18, {0, scan::FunctionKey(7)}},
    {19, {0, scan::FunctionKey(8)}},
    {20, {0, scan::FunctionKey(9)}},
    {21, {0, scan::FunctionKey(10)}},
    {23, {0, scan::FunctionKey(11)}},
    {24, {0, scan::FunctionKey(12)}},
    {25, {0, scan::FunctionKey(3), console::kShift}},
    {26, {0, scan::FunctionKey(4), console::kShift}},
    {28, {0, scan::FunctionKey(5), console::kShift}},
    {29, {0, scan::FunctionKey(6), console::kShift}},
    {31, {0, scan::FunctionKey(7), console::kShift}},
    {32, {0, scan::FunctionKey(8), console::kShift}},
    {33, {0, scan::FunctionKey(9), console::kShift}},
    {34, {0, scan::FunctionKey(10), console::kShift}},
};

// The keypad's other keys in the application keypad's SS3 form.
constexpr struct {
  char Final;
  Key Pressed;
} kSs3KeypadKeys[] = {
    {'M', {13, scan::kEnter}}, {'j', {'*', 0}}, {'k', {'+', 0}}, {'l', {',', 0}},
    {'m', {'-', 0}},           {'n', {'.', 0}}, {'o', {'/', 0}}, {'X', {'=', 0}},
};

// The kitty protocol's keypad keys 57409-57427, after the digits 57399-57408.
constexpr Key kKittyKeypadKeys[] = {
    {'.', 0},          {'/', 0},           {'*', 0},        {'-', 0},
    {'+', 0},          {13, scan::kEnter}, {'=', 0},        {',', 0},
    {0, scan::kLeft},  {0, scan::kRight},  {0, scan::kUp},  {0, scan::kDown},
    {0, scan::kPgUp},  {0, scan::kPgDn},   {0, scan::kHome}, {0, scan::kEnd},
    {0, scan::kIns},   {0, scan::kDel},    {0, scan::kKeypad5},
};

// The kitty protocol's modifier keys 57441-57452, as the control-state bit each stands for
// (super, hyper and meta have none).
constexpr uint16_t kKittyModifierBits[] = {
    console::kShift, console::kLeftCtrl,  console::kLeftAlt,  0, 0, 0,
    console::kShift, console::kRightCtrl, console::kRightAlt, 0, 0, 0,
};

bool IsAsciiLetter(char32_t c) { return c < 0x80 && (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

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

}  // namespace

const Key kEnter{13, scan::kEnter};
const Key kTab{9, scan::kTab};
const Key kBackspace{8, scan::kBackspace};
const Key kEsc{27, scan::kEsc};
const Key kShiftTab{0, scan::kTab, console::kShift};

InputEvent EventOf(const Key& key, uint16_t state) {
  return InputEvent::OfKey(
      console::KeyEvent{key.Character, key.ScanCode, static_cast<uint16_t>(key.State | state)});
}

std::optional<InputEvent> CharacterEvent(char32_t c, uint16_t state) {
  if (IsAsciiLetter(c)) {
    const uint8_t letter = scan::Letter(static_cast<char>(c));
    if ((state & console::kAnyAlt) != 0) return EventOf({0, letter}, state);
    if ((state & console::kAnyCtrl) != 0) {
      return EventOf({static_cast<uint8_t>((c | 0x20) - 'a' + 1), letter}, state);
    }
    return EventOf({static_cast<uint8_t>(c), letter}, state);
  }
  const std::optional<uint8_t> byte =
      c < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(c)) : Cp850ByteOf(c);
  if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
  return EventOf({*byte, 0}, state);
}

std::optional<InputEvent> AsciiEvent(uint8_t b, uint16_t state) {
  switch (b) {
    case '\r':
    case '\n':
      return EventOf(kEnter, state);
    case '\t':
      return EventOf(kTab, state);
    case 0x7F:
    case 0x08:
      return EventOf(kBackspace, state);
  }
  if (b >= 0x20) return CharacterEvent(b, state);
  if (b >= 0x01 && b <= 0x1A) {
    return EventOf({b, scan::kLetters[b - 1]}, static_cast<uint16_t>(state | console::kLeftCtrl));
  }
  return std::nullopt;
}

InputEvent KeypadDigitWithAlt(int digit, uint16_t state) {
  return EventOf({0, scan::kKeypadDigits[digit]}, static_cast<uint16_t>(state | console::kLeftAlt));
}

InputEvent WithAlt(InputEvent event) {
  if (event.Kind != InputEvent::Type::kKey) return event;
  // A letter with Alt loses its character, as when Alt comes with the byte itself.
  if (IsAsciiLetter(event.Key.Character)) event.Key.Character = 0;
  event.Key.ControlState |= console::kLeftAlt;
  return event;
}

std::optional<InputEvent> FinalKey(char final, uint16_t state) {
  for (const auto& entry : kFinalKeys) {
    if (entry.Final == final) return EventOf({0, entry.ScanCode}, state);
  }
  return std::nullopt;
}

std::optional<InputEvent> ScoFunctionKey(char final) {
  // F1 to F12 in order.
  constexpr std::string_view kScoFinals = "MNOPQRSTUVWX";
  const std::size_t index = kScoFinals.find(final);
  if (index == std::string_view::npos) return std::nullopt;
  return EventOf({0, scan::FunctionKey(static_cast<int>(index) + 1)}, 0);
}

std::optional<InputEvent> TildeKey(uint32_t number, uint16_t state) {
  for (const auto& entry : kTildeKeys) {
    if (entry.Number == number) return EventOf(entry.Pressed, state);
  }
  return std::nullopt;
}

std::optional<InputEvent> Ss3KeypadKey(char final, uint16_t state) {
  for (const auto& entry : kSs3KeypadKeys) {
    if (entry.Final == final) return EventOf(entry.Pressed, state);
  }
  return std::nullopt;
}

std::optional<InputEvent> KittyKeypadKey(uint32_t code, uint16_t state) {
  const uint32_t first = kKittyKeypad0 + 10;
  if (code < first || code >= first + std::size(kKittyKeypadKeys)) return std::nullopt;
  return EventOf(kKittyKeypadKeys[code - first], state);
}

std::optional<uint16_t> KittyModifierBit(uint32_t code) {
  if (code < kKittyLeftShift || code >= kKittyLeftShift + std::size(kKittyModifierBits)) {
    return std::nullopt;
  }
  return kKittyModifierBits[code - kKittyLeftShift];
}

}  // namespace texlista::terminal::keys
