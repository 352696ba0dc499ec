#include "input/key_reader.h"

#include "console/scan_codes.h"

namespace texlista::input {
namespace {

using console::InputEvent;
using console::KeyEvent;

// The mouse events the program asks for: where a button was let go. Movement is left out: a
// release carries its position, and reports of every movement would wake the program for nothing.
constexpr uint16_t kMouseKinds = console::kMouseRelease;

// The digit a keypad key gives to a code typed with Alt held.
std::optional<uint8_t> KeypadDigitOf(const KeyEvent& key) {
  if (key.Character != 0) return std::nullopt;  // NumLock on: the keypad types its own digit
  return console::scan::KeypadDigitOf(key.ScanCode);
}

KeyCode KeyCodeOf(const KeyEvent& key) {
  if (key.Character != 0) return key.Character;
  if (key.ScanCode == 0) return 0;
  const KeyCode code = ExtendedWith(key.ScanCode, key.ControlState);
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
