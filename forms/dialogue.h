// ScreenDialogue: runs one screen of the form — opens its window, draws it, lets the operator
// visit and edit its fields in order, moves by the keys and clicks that end each edit, enters
// continuation screens, and asks the criteria whether the screen may close.
//
// What a field looks like, how an edited text is checked and stored, what a pick list is and
// whether a screen may be left belong to the criteria, the pick lists and the help; the dialogue
// reaches them through DialogueHooks, so it knows nothing of record files.
#ifndef TEXLISTA_FORMS_DIALOGUE_H_
#define TEXLISTA_FORMS_DIALOGUE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "forms/form.h"
#include "input/active_keys.h"
#include "input/key_codes.h"
#include "input/key_reader.h"

namespace texlista::forms {

class DialogueHooks {
 public:
  virtual ~DialogueHooks() = default;
  virtual void DrawScreen(int16_t screen) = 0;
  virtual void ShowFieldValue(int16_t screen, int16_t field) = 0;
  // True when the text was accepted, stored and shown again; false when rejected.
  virtual bool StoreFieldValue(int16_t screen, std::string& text, int16_t field,
                               input::KeyCode key) = 0;
  // Runs pick list `list`; true when a record was taken.
  virtual bool RunBrowseList(int16_t list) = 0;
  virtual void TakeBrowseChoice(int16_t& list, int16_t screen, int16_t field) = 0;
  // True lets the screen close; false keeps the operator on it.
  virtual bool ValidateCriteria(int16_t screen, input::KeyCode& key) = 0;
  virtual void ShowHelp(std::string_view topic) = 0;
};

struct DialogueContext {
  FormDefinition& Form;
  console::Screen& Screen;
  input::KeyReader& Keys;
  input::ActiveKeys& ActiveKeys;
  DialogueHooks& Hooks;
  std::string MenuName{};  // the help topic of F1; empty: F1 does nothing
  // The screens whose dialogue is running, innermost last; ScreenDialogue keeps it. A
  // continuation into a screen in it is not entered, since screens would nest without end.
  std::vector<int16_t> RunningScreens{};
};

// Runs screen |screen| (negative: entered as a continuation; set to its absolute value).
// `key`: in, the KeyCode to use when the screen has no editable field; out, the one that ended it.
// A screen without editable fields is left after ValidateCriteria, whatever it answers, since
// there is no field to keep the operator on. A number that names no screen returns at once with
// `key` unchanged. A continuation (NextScreen) that names no screen, or one already running,
// counts as none.
void ScreenDialogue(DialogueContext& context, int16_t& screen, input::KeyCode& key);

}  // namespace texlista::forms

#endif  // TEXLISTA_FORMS_DIALOGUE_H_
