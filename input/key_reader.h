// Turns console input events into KeyCodes, and holds what every input of the program shares:
// PendingInput (text typed on the operator's behalf by a pop-up), the option list of the next
// field edit, the mouse mode, and the hot keys that open the calculator and the calendar from
// anywhere.
//
// ReadKey never waits, with one exception: once a digit of a character typed by its code with
// left Alt and the keypad has arrived, it waits (in WaitForInput) for the rest of the code.
// WaitKey waits for a key or a click; it blocks in the console's WaitForInput, so an idle
// program uses no processor time.
//
// Mouse reporting is on only while the program waits for input: the first key or click a ReadKey
// gives switches it off, and the next ReadKey switches it on again, so clicks made while the
// program is busy are not reported (keys typed meanwhile stay queued in the console). The
// console does that by itself, dropping the clicks made in between; the terminal is not told.
// Only button releases are asked for: a release carries its own position, and nothing reads the
// pointer between clicks, so following every movement would only wake the program.
//
// The pop-ups run inside ReadKey and read keys through the same reader; a KeyReader is therefore
// re-entered, never shared between threads. The console is the caller's and outlives the reader.
#ifndef TEXLISTA_INPUT_KEY_READER_H_
#define TEXLISTA_INPUT_KEY_READER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "input/key_codes.h"

namespace texlista::input {

// What ReadKey gives: a key, or a mouse button released (1 left, 2 right) with the pointer's
// last screen position. Key 0 and Button 0: nothing happened.
struct KeyRead {
  KeyCode Key = 0;
  int16_t Button = 0;
  int16_t Row = 0;
  int16_t Column = 0;
};

enum class MouseMode { kNotSetUp = 0, kReporting = 1, kPresentOff = 2, kNoMouse = 3 };

class KeyReader {
 public:
  // A pop-up opened by a hot key; returns the text to type into whatever is being edited (an
  // empty text types nothing).
  using Popup = std::function<std::string()>;

  explicit KeyReader(console::Console& console) : console_(console) {}

  // Reads the next key or click without waiting. While PendingInput is not empty its first
  // character is handed out (and removed) and the other members of `read` are left alone.
  // While the mouse is reporting, Row and Column are the pointer's last reported position
  // (that of the last click) whatever the event. Alt+X and Alt+C run their pop-up (if set and not already running) before returning
  // the key itself; the pop-up's text then replaces PendingInput.
  void ReadKey(KeyRead& read);
  // Waits for a key or a click; a click comes as column * 256 + button * 64 + row (16 bits).
  KeyCode WaitKey();
  // Discards the console input not yet read (PendingInput stays).
  void FlushKeys();

  void SetOptionList(std::string_view options) { option_list_ = options; }
  const std::string& OptionList() const { return option_list_; }

  std::string& PendingInput() { return pending_input_; }

  // The pop-ups behind Alt+X and Alt+C. Each opens at most once at a time: the key pressed
  // inside its own pop-up is returned as a plain key.
  void SetCalculator(Popup popup) { calculator_ = std::move(popup); }
  void SetCalendar(Popup popup) { calendar_ = std::move(popup); }

  MouseMode Mouse() const { return mouse_mode_; }
  console::Console& Console() { return console_; }

 private:
  // The next console event (or none); keeps the control-key state and the pointer position.
  console::InputEvent TakeEvent();
  void SetUpMouse();
  // Collects the decimal code of a character typed with left Alt and the keypad, starting at
  // `event`. Returns the character, or nothing when no digit came; `event` is then the event to
  // read as usual.
  std::optional<uint8_t> CollectAltCode(console::InputEvent& event);
  void OpenPopup(const Popup& popup, bool& open);

  console::Console& console_;
  std::string pending_input_;
  std::string option_list_;
  MouseMode mouse_mode_ = MouseMode::kNotSetUp;
  uint16_t last_control_state_ = 0;
  int16_t pointer_row_ = 0;
  int16_t pointer_column_ = 0;
  Popup calculator_;
  Popup calendar_;
  bool calculator_open_ = false;
  bool calendar_open_ = false;
};

}  // namespace texlista::input

#endif  // TEXLISTA_INPUT_KEY_READER_H_
