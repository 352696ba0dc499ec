// The field line editor: the operator changes one field value in place on the screen, and the
// key that ended the change goes back to the caller (the screen dialogue), which decides where to
// go next.
//
// Two kinds of field:
//   free text  the value is edited character by character, shown in lines of `line_width`
//              characters one under the other (character i on line (i - 1) / line_width);
//   options    when the key reader's OptionList is not empty ("|value,label|value,label..."),
//              the operator steps through the options with the arrows, Space or a label's first
//              letter; the label is shown between the marks 0x11 and 0x10 (left and right
//              pointers in code page 850) and the value becomes the option's value.
//
// Invariants: the value keeps its length (insertion pushes the last character off, deletion lets
// a blank in at the end); the cursor is a 1-based position 1..end, end being length + 1. With an
// InputMask set the value is never shown, each line shows line_width - 1 mask characters, and
// Ctrl+C copies nothing.
//
// The insert state is the console's Insert lock, so it carries over from field to field; it
// starts as the console has it (overwrite on a fresh console). Ins toggles it and is never
// returned.
//
// Ending keys: Shift+Tab comes back as Up, Tab as Enter, Enter as End while End is an active key,
// Ctrl+F4 and Alt+F4 as Esc. With active keys listed, a listed key comes back as its translation,
// a mouse release outside the field as -(screen column * 100 + screen row), and every other key
// is swallowed while editing goes on. With no active keys every ending key comes back.
//
// Not here: reading keys (KeyReader), the active-key lists (ActiveKeys), storing or checking the
// value (the screen dialogue).
#ifndef TEXLISTA_INPUT_FIELD_EDITOR_H_
#define TEXLISTA_INPUT_FIELD_EDITOR_H_

#include <cstdint>
#include <string>

#include "console/screen.h"
#include "input/active_keys.h"
#include "input/key_codes.h"
#include "input/key_reader.h"

namespace texlista::input {

// What an edit draws with and reads from. All three must outlive the call; the key reader must
// read the screen's console.
struct FieldEditorContext {
  console::Screen& Screen;
  KeyReader& Keys;
  const input::ActiveKeys& ActiveKeys;
};

// The marks drawn left and right of an option field's label.
inline constexpr char kOptionLeftMark = '\x11';
inline constexpr char kOptionRightMark = '\x10';

// Where and what to edit.
struct FieldEditRequest {
  std::string Value;
  // The field's first cell relative to the current window (1, 1 is the first cell inside its
  // frame); 0 takes the cursor's present row or column.
  int16_t Row = 0;
  int16_t Column = 0;
  // Characters per line; 0 or less means the whole value on one line (length + 1).
  int16_t LineWidth = 0;
  // The starting position, brought into 1..end.
  int16_t Cursor = 1;
};

// What the edit ended with: the edited value, the key that ended it, the cursor's last
// position, and the place and line width actually used (a 0 of the request resolved).
struct FieldEditResult {
  std::string Value;
  KeyCode Key = 0;
  int16_t Cursor = 1;
  int16_t Row = 0;
  int16_t Column = 0;
  int16_t LineWidth = 0;
};

// Edits `request.Value` until a key ends the edit.
//
// The field is drawn in display colour "u" while editing; on return the colour is "h", the
// option marks are blanked and the console cursor is at the field's first cell. Parts of the
// field off the console are not drawn. Blocks in the console's WaitForInput while no input is
// there, so a test with a MemoryConsole must script input that ends the edit (or an idle handler).
FieldEditResult EditField(const FieldEditorContext& context, FieldEditRequest request);

}  // namespace texlista::input

#endif  // TEXLISTA_INPUT_FIELD_EDITOR_H_
