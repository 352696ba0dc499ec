// The state of one EditField call, shared by the three parts of the field editor and by nothing
// else: field_editor.cpp (drawing, the key loop, which keys end the edit), field_text_keys.cpp
// (free text: typing, moving, deleting, the clipboard, clicks inside the lines) and
// field_option_keys.cpp (options: stepping, choosing by letter, clicks on the marks).
//
// Positions are kept as int so that no sum of a field position and a width can overflow the
// 16-bit values of the request.
#ifndef TEXLISTA_INPUT_FIELD_EDIT_SESSION_H_
#define TEXLISTA_INPUT_FIELD_EDIT_SESSION_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/field_editor.h"
#include "input/option_list.h"

namespace texlista::input::field_edit {

// A key from the operator, or a mouse button released at a screen position.
struct Input {
  KeyCode Key = 0;
  bool Release = false;
  int Row = 0;
  int Column = 0;
};

enum class Outcome { kGoOn, kEnds };

class FieldEditSession {
 public:
  // `value` is edited in place and must outlive the session.
  FieldEditSession(const FieldEditorContext& context, int row, int column, int line_width,
                   std::string& value, int cursor);

  KeyCode Run();
  int Cursor() const { return cursor_; }

 private:
  bool HasOptions() const { return !options_.empty(); }
  // A hidden value must not leave the program: the clipboard reaches the desktop (and, through
  // the terminal, possibly another machine).
  bool Hidden() const { return context_.ActiveKeys.InputMask() != 0; }
  void LocateOnScreen(int row, int column);
  void PrintAt(int line, int offset, std::string_view text);
  void Draw();
  void ShowCursor();
  KeyCode EditLoop();
  Input WaitForKey();
  std::optional<KeyCode> Handle(const Input& input);
  std::optional<KeyCode> Returned(KeyCode key) const;

  // Free text (field_text_keys.cpp).
  Outcome TextKey(KeyCode key);
  std::optional<KeyCode> TextClick(const Input& input);
  Outcome Type(char c);
  Outcome Left();
  Outcome Right();
  Outcome Backspace();
  Outcome Delete();
  Outcome Home();
  Outcome End();
  Outcome Clear();
  Outcome LineUp();
  Outcome LineDown();
  Outcome WordLeft();
  Outcome WordRight();
  Outcome CopyValue();
  Outcome Paste();
  void RemoveAt(int position);

  // Options (field_option_keys.cpp).
  Outcome OptionKey(KeyCode key);
  std::optional<KeyCode> OptionClick(const Input& input);
  Outcome JumpToLetter(char c);
  Outcome PreviousOption();
  Outcome NextOption();
  Outcome CopyLabel();
  Outcome Ignore() { return Outcome::kGoOn; }

  const FieldEditorContext& context_;
  console::Console& console_;
  std::string& value_;
  std::vector<Option> options_;
  const int length_;
  const int end_;  // length_ + 1, the position after the last character
  const int line_width_;
  int cursor_;
  const int top_;   // screen row of the field's first cell
  const int left_;  // screen column of the field's first cell
  std::size_t current_ = 0;
  int label_width_ = 0;
  bool insert_ = false;
};

using Action = Outcome (FieldEditSession::*)();
struct KeyAction {
  KeyCode Key;
  Action Act;
};

// A character the operator types into a value.
inline bool IsTypedCharacter(KeyCode key) {
  return (key >= 32 && key <= 126) || (key >= 128 && key <= 254);
}

}  // namespace texlista::input::field_edit

#endif  // TEXLISTA_INPUT_FIELD_EDIT_SESSION_H_
