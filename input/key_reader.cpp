#include "input/key_reader.h"

#include <array>

namespace texlista::input {
namespace {

using console::InputEvent;
using console::KeyEvent;

// The mouse events the program asks for: where a button was let go, and where the pointer is.
constexpr uint16_t kMouseKinds = console::kMouseRelease | console::kMouseMove;

// The keypad keys in their cursor meaning, as digits of a code typed with Alt held.
struct KeypadDigit {
  uint8_t scan_code;
  uint8_t digit;
};
constexpr std::array<KeypadDigit, 10> kKeypadDigits = {{
    {0x52, 0},  // Ins
    {0x4F, 1},  // End
    {0x50, 2},  // Down
    {0x51, 3},  // PgDn
    {0x4B, 4},  // Left
    {0x4C, 5},  // keypad 5
    {0x4D, 6},  // Right
    {0x47, 7},  // Home
    {0x48, 8},  // Up
    {0x49, 9},  // PgUp
}};

std::optional<uint8_t> KeypadDigitOf(const KeyEvent& key) {
  if (key.Character != 0) return std::nullopt;  // NumLock on: the keypad types its own digit
  for (const KeypadDigit& entry : kKeypadDigits) {
    if (entry.scan_code == key.ScanCode) return entry.digit;
  }
  return std::nullopt;
}

// Extended keys that change their scan code with a modifier: the amount added with Alt, with
// Ctrl and with Shift (0: the key stays as it is). Alt wins over Ctrl, Ctrl over Shift.
struct ModifiedKeys {
  uint8_t first;
  uint8_t last;
  uint8_t alt;
  uint8_t ctrl;
  uint8_t shift;
};
constexpr std::array<ModifiedKeys, 5> kModifiedKeys = {{
    {0x3B, 0x44, 0x2D, 0x23, 0x19},  // F1..F10
    {0x85, 0x86, 0x06, 0x04, 0x02},  // F11, F12
    {0x47, 0x47, 0x00, 0x30, 0x00},  // Home: Ctrl+Home 0x77
    {0x4B, 0x4B, 0x00, 0x28, 0x00},  // Left: Ctrl+Left 0x73
    {0x4D, 0x4D, 0x00, 0x27, 0x00},  // Right: Ctrl+Right 0x74
}};

uint8_t ModifiedScanCode(uint8_t scan_code, uint16_t control_state) {
  for (const ModifiedKeys& keys : kModifiedKeys) {
    if (scan_code < keys.first || scan_code > keys.last) continue;
    const uint8_t added = (control_state & console::kAnyAlt) != 0    ? keys.alt
                          : (control_state & console::kAnyCtrl) != 0 ? keys.ctrl
                          : (control_state & console::kShift) != 0   ? keys.shift
                                                                     : 0;
    return static_cast<uint8_t>(scan_code + added);
  }
  return scan_code;
}

KeyCode KeyCodeOf(const KeyEvent& key) {
  if (key.Character != 0) return key.Character;
  if (key.ScanCode == 0) return 0;
  const KeyCode code = Extended(ModifiedScanCode(key.ScanCode, key.ControlState));
  return code == kAltE ? kAltECharacter : code;
}

// 1 for the left button, 2 for the right one, 0 for anything else.
int16_t ReleasedButton(const console::MouseEvent& mouse) {
  if (mouse.Kind != console::kMouseRelease) return 0;
  if ((mouse.Changed & console::kLeftButton) != 0) return 1;
  if ((mouse.Changed & console::kRightButton) != 0) return 2;
  return 0;
}

// How long one wait for the next digit of an Alt code lasts before looking again.
constexpr int kAltCodeWaitMs = 100;

}  // namespace

InputEvent KeyReader::TakeEvent() {
  const InputEvent event = console_.NextInputEvent();
  if (event.Kind == InputEvent::Type::kKey) {
    last_control_state_ = event.Key.ControlState;
  } else if (event.Kind == InputEvent::Type::kMouse) {
    last_control_state_ = event.Mouse.ControlState;
    pointer_row_ = event.Mouse.Row;
    pointer_column_ = event.Mouse.Column;
  }
  return event;
}

void KeyReader::SetUpMouse() {
  if (mouse_mode_ == MouseMode::kNotSetUp) {
    // Without a mouse reporting stays off for good rather than asking the terminal for events
    // nobody reads.
    mouse_mode_ = console_.MouseButtons() > 0 ? MouseMode::kPresentOff : MouseMode::kNoMouse;
  }
  if (mouse_mode_ == MouseMode::kPresentOff) {
    console_.SetMouseReporting(kMouseKinds);
    mouse_mode_ = MouseMode::kReporting;
  }
}

std::optional<uint8_t> KeyReader::CollectAltCode(InputEvent& event) {
  bool collected = false;
  unsigned code = 0;
  // The held Alt is seen in the state of the last event received: a keypad key without it, or
  // the empty event a terminal sends when Alt goes up, ends the code.
  while ((last_control_state_ & console::kLeftAlt) != 0) {
    if (event.Kind == InputEvent::Type::kNone) {
      // Before the first digit nothing is owed, and a stale Alt state must not make ReadKey wait.
      if (!collected) return std::nullopt;
      console_.WaitForInput(kAltCodeWaitMs);
    } else if (event.Kind == InputEvent::Type::kKey) {
      const std::optional<uint8_t> digit = KeypadDigitOf(event.Key);
      if (!digit) break;
      code = (code * 10 + *digit) % 256;
      collected = true;
    } else if (!collected) {
      break;  // a mouse event with Alt held is read as usual
    }  // else the pointer moved while a code is typed: passed over
    event = TakeEvent();
  }
  if (!collected) return std::nullopt;
  return static_cast<uint8_t>(code);
}

void KeyReader::OpenPopup(const Popup& popup, bool& open) {
  if (!popup || open) return;
  // A copy, so that a pop-up may replace itself while it runs.
  const Popup run = popup;
  struct Guard {
    bool& open;
    ~Guard() { open = false; }
  } guard{open};
  open = true;
  pending_input_ = run();
}

void KeyReader::ReadKey(KeyRead& read) {
  if (!pending_input_.empty()) {
    read.Key = static_cast<uint8_t>(pending_input_.front());
    pending_input_.erase(0, 1);
    return;
  }
  SetUpMouse();
  read = KeyRead{};

  InputEvent event = TakeEvent();
  if (const std::optional<uint8_t> character = CollectAltCode(event)) {
    read.Key = *character;  // the event that ended the code is dropped
  } else if (event.Kind == InputEvent::Type::kKey) {
    read.Key = KeyCodeOf(event.Key);
  } else if (event.Kind == InputEvent::Type::kMouse && mouse_mode_ == MouseMode::kReporting) {
    read.Button = ReleasedButton(event.Mouse);
  }

  if (mouse_mode_ == MouseMode::kReporting) {
    read.Row = pointer_row_;
    read.Column = pointer_column_;
    // Keys above 0x7F00 are negative KeyCodes (F11, F12) and end the wait as much as any other.
    if (read.Key != 0 || read.Button > 0) {
      // Off before a pop-up opens too: it is work, not waiting; its own ReadKey turns it back on.
      console_.SetMouseReporting(0);
      mouse_mode_ = MouseMode::kPresentOff;
    }
  }

  if (read.Key == kAltX) OpenPopup(calculator_, calculator_open_);
  if (read.Key == kAltC) OpenPopup(calendar_, calendar_open_);
}

KeyCode KeyReader::WaitKey() {
  while (true) {
    KeyRead read;
    ReadKey(read);
    if (read.Key != 0) return read.Key;
    if (read.Button > 0) {
      const int click = read.Column * 256 + read.Button * 64 + read.Row;
      return static_cast<KeyCode>(static_cast<uint16_t>(click));
    }
    console_.WaitForInput(-1);
  }
}

void KeyReader::FlushKeys() { console_.FlushInput(); }

}  // namespace texlista::input
