// console/: the character console every layer above draws on and reads from. This header is the
// interface; beside it are the one console that implements it, the cell grid (cell_grid.h) over a
// device (grid_console.h, device.h), the memory device and console of the tests
// (memory_console.h), the PC keyboard's scan codes (scan_codes.h), the
// colour slots chosen by display commands (colours.h), the window stack with its scratch file
// (window_stack.h, window_record.h), the message box (message_box.h) and the Screen that bundles
// them for the layers above (screen.h). The terminal that implements the interface is terminal/.
//
// The character console every screen, pop-up and field editor draws on and reads from.
//
// A console is a grid of ScreenRows() by ScreenColumns() cells (25 by 80 here), each one code page
// 850 byte and one attribute byte (background * 16 + foreground, colours 0-15 in the PC order:
// 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey, 8-15 their bright forms).
// Positions are 1-based (row, column). The cursor has a position and a shape; output is written
// at the cursor in the current colour.
//
// One implementation, GridConsole (console/grid_console.h): the cell grid over a device. Over the
// memory device it is MemoryConsole (console/memory_console.h), with scripted input, which every
// test above this layer drives; over the terminal it is the terminal console of terminal/, the
// only code that knows escape sequences. Callers never look past this interface.
//
// Input is event based and never blocks in NextInputEvent(); WaitForInput() is the one place a
// caller may sleep until something arrives, so an idle program uses no processor time.
#ifndef TEXLISTA_CONSOLE_CONSOLE_H_
#define TEXLISTA_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace texlista::console {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

struct Cell {
  uint8_t Character = ' ';
  uint8_t Attribute = 0x07;

  friend bool operator==(const Cell&, const Cell&) = default;
};

constexpr uint8_t MakeAttribute(int foreground, int background) {
  return static_cast<uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

// Control-key state carried by input events (bit set).
enum ControlKey : uint16_t {
  kRightAlt = 0x0001,
  kLeftAlt = 0x0002,
  kRightCtrl = 0x0004,
  kLeftCtrl = 0x0008,
  kShift = 0x0010,
  kAnyAlt = kRightAlt | kLeftAlt,
  kAnyCtrl = kRightCtrl | kLeftCtrl,
};

// A key pressed. Character is its code page 850 byte, 0 for keys without one (function keys,
// arrows, letters with Alt held); ScanCode is the PC keyboard's scan code (F1 0x3B, Up 0x48, ...).
struct KeyEvent {
  uint8_t Character = 0;
  uint8_t ScanCode = 0;
  uint16_t ControlState = 0;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Mouse buttons, as bits of MouseEvent::Buttons.
enum MouseButton : uint16_t { kLeftButton = 0x0001, kRightButton = 0x0002, kMiddleButton = 0x0004 };

// What a mouse event reports; also the bits that SetMouseReporting enables.
enum MouseKind : uint16_t {
  kMousePress = 0x0001,    // a button went down
  kMouseRelease = 0x0002,  // a button went up; Buttons holds the buttons still down
  kMouseMove = 0x0004,     // the pointer moved
};

struct MouseEvent {
  int16_t Row = 0;     // 1-based, on the console
  int16_t Column = 0;  // 1-based, on the console
  uint16_t Buttons = 0;       // buttons down after the event
  uint16_t Changed = 0;       // the button pressed or released (press and release events)
  MouseKind Kind = kMouseMove;
  uint16_t ControlState = 0;

  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

struct InputEvent {
  enum class Type { kNone, kKey, kMouse };
  Type Kind = Type::kNone;
  KeyEvent Key;
  MouseEvent Mouse;

  static InputEvent None() { return {}; }
  static InputEvent OfKey(KeyEvent key) { return {Type::kKey, key, {}}; }
  static InputEvent OfMouse(MouseEvent mouse) { return {Type::kMouse, {}, mouse}; }
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class Console {
 public:
  virtual ~Console() = default;

  virtual int ScreenRows() const = 0;
  virtual int ScreenColumns() const = 0;

  // Moves the cursor. A row or column off the console leaves that coordinate unchanged.
  virtual void Locate(int row, int column) = 0;
  virtual int CursorRow() const = 0;
  virtual int CursorColumn() const = 0;

  // Writes code page 850 text at the cursor in the current colour; the cursor advances. Text
  // that reaches the right edge is cut there; there is no line break.
  virtual void Print(std::string_view text) = 0;
  virtual void PrintBlanks(int count) = 0;
  // The cursor to column 1 of the next row; at the bottom row the whole console scrolls up.
  virtual void NewLine() = 0;

  // Sets the current colour. A value of 16 or more keeps that component; so does a negative one.
  virtual void SetColour(int foreground, int background) = 0;
  virtual uint8_t CurrentAttribute() const = 0;

  // 0 hides the cursor; otherwise the percentage of the cell it fills, held to 10..99.
  virtual void SetCursorShape(int size) = 0;
  virtual int CursorShape() const = 0;

  // The cell at a position; a blank in the current colour for a position off the console.
  virtual Cell ReadCell(int row, int column) const = 0;

  // The whole console blank in the current colour, cursor at 1, 1.
  virtual void ClearScreen() = 0;

  // Moves the contents of the rectangle `lines` rows up (positive) or down (negative); freed
  // lines are blank in the current colour. Coordinates are clipped to the console.
  virtual void ScrollRectangle(int top, int left, int bottom, int right, int lines) = 0;

  // The rows (inclusive) of the innermost open window, 0, 0 when none is open: what the operator
  // works in. A console that shows fewer rows than it has keeps them in sight; the window stack
  // says so on every push and pop.
  virtual void SetActiveWindow(int /*top*/, int /*bottom*/) {}

  // The next input event, or InputEvent::None() at once when there is none.
  virtual InputEvent NextInputEvent() = 0;
  // Shows pending output and blocks until input may be there or `timeout_ms` passed (a negative
  // timeout waits for ever).
  virtual void WaitForInput(int timeout_ms) = 0;
  // Discards the input events not yet taken.
  virtual void FlushInput() = 0;

  // Enables the mouse events of the given kinds (MouseKind bits); 0 switches reporting off.
  // Mouse events made while reporting is off are never delivered, not even those still waiting
  // to be taken when it is switched on again; keys given meanwhile stay queued in their order.
  // Switching off and on again is cheap (no traffic to the terminal), so a caller may do it
  // around every piece of work.
  virtual void SetMouseReporting(uint16_t kinds) = 0;
  // The number of mouse buttons, 0 when there is no mouse.
  virtual int MouseButtons() const = 0;

  virtual bool InsertLock() const = 0;
  virtual void SetInsertLock(bool on) = 0;

  // Clipboard text in code page 850.
  virtual std::string ClipboardText() const = 0;
  virtual void SetClipboardText(std::string_view text) = 0;

  virtual void Beep() = 0;
  // Shows pending output, then sleeps.
  virtual void Sleep(int milliseconds) = 0;
  // Shows pending output now.
  virtual void Flush() = 0;
};

}  // namespace texlista::console

#endif  // TEXLISTA_CONSOLE_CONSOLE_H_
