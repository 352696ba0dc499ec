// The rules of the text listing's criteria, as the screen dialogue asks for them: how each field
// is shown and how an edited text is checked and stored (by the field's Kind), what a record
// picked from a list puts into its field, and whether screen 1 may be left.
//
// Field kinds:
//
//   | Kind | shown as                                   | an edited text is                      |
//   |------|--------------------------------------------|----------------------------------------|
//   | 1    | a date in the operator's style ("dma")     | blank: the working date; kept only if  |
//   |      |                                            | it reads as a date                     |
//   | 2    | a number, right-aligned in the field's     | kept only if digits and blanks; kept   |
//   |      | width (the mask "ZZ9" for a 3-wide field)  | without the blanks                     |
//   | 3    | as "other"; also sets the screen's         | as "other"                             |
//   |      | NextScreen: "C" 2, "A" 3, else none        |                                        |
//   | 11   | a text name, its description on the row    | upper-cased                            |
//   |      | below (looked up in the texts file)        |                                        |
//   | other| the option's label, padded to Width +      | kept as typed                          |
//   |      | TrailWidth; else lines of LineWidth; else  |                                        |
//   |      | the value                                  |                                        |
//
// Screen 1, as ValidateCriteria reads it:
//
//   | field | holds                  | field | holds                                     |
//   |-------|------------------------|-------|-------------------------------------------|
//   | 1     | date of the listing    | 7     | last month                                |
//   | 2, 3  | from property, dept.   | 8     | variant; "C" needs a text and an option   |
//   | 4, 5  | to property, dept.     | 9     | text name (key 0 of the texts file)       |
//   | 6     | first month            | 10-12 | options, "S" for yes                      |
//
// Screen 2, field 1 is the confirmation: "S" confirms.
//
// Not here: the dialogue loop (forms/dialogue.h), the pick lists and the help. Pick lists and help
// are reached through functions set after construction, so they can be connected without this
// class knowing them; until they are set F4 finds no list and F1 does nothing. Screen 2 is run
// through the screen runner, set after construction because the dialogue's context itself holds
// this object:
//
//   criteria::Criteria criteria(form, screen, keys, session, files, variables);
//   forms::DialogueContext context{form, screen, keys, active_keys, criteria, menu_name};
//   criteria.SetScreenRunner([&context](int16_t& s, input::KeyCode& key) {
//     forms::ScreenDialogue(context, s, key);
//   });
//
// Ownership: every reference given to the constructor must outlive the object. The texts file
// (records::kTextsFile) is expected open with variables.Text as its record area; when it is not,
// every text name reads as missing. One thread.
#ifndef TEXLISTA_CRITERIA_CRITERIA_H_
#define TEXLISTA_CRITERIA_CRITERIA_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "forms/dialogue.h"
#include "forms/form.h"
#include "input/key_codes.h"
#include "input/key_reader.h"
#include "records/record_files.h"
#include "records/record_variables.h"
#include "session/session.h"

namespace texlista::criteria {

enum FieldKind : int16_t {
  kKindDate = 1,
  kKindNumber = 2,
  kKindContinuation = 3,
  kKindTextName = 11,
};

// Results of StoreFieldValue and ValidateCriteria.
inline constexpr bool kAccepted = true;
inline constexpr bool kRejected = false;

inline constexpr int16_t kDescriptionWidth = 40;

// Whether a field's `value` says `text`: trailing blanks do not count, so a field wider than the
// letter it holds still reads as that letter.
bool ValueIs(std::string_view value, std::string_view text);

class Criteria final : public forms::DialogueHooks {
 public:
  using ScreenRunner = std::function<void(int16_t& screen, input::KeyCode& key)>;
  // Runs a pick list; true when a record was taken.
  using BrowseRunner = std::function<bool(int16_t list)>;
  using HelpRunner = std::function<void(std::string_view topic)>;

  Criteria(forms::FormDefinition& form, console::Screen& screen, input::KeyReader& keys,
           session::Session& session, records::RecordFiles& files,
           records::RecordVariables& variables);

  // Runs a screen of the form with the dialogue; REQUIRES: set before ValidateCriteria can be
  // called. Without one, screen 2 cannot confirm and screen 1 is never accepted.
  void SetScreenRunner(ScreenRunner run) { run_screen_ = std::move(run); }
  void SetBrowseRunner(BrowseRunner run) { run_browse_ = std::move(run); }
  void SetHelpRunner(HelpRunner run) { run_help_ = std::move(run); }

  // The title (screen 1 only), every label in the normal colour, then every value highlighted.
  void DrawScreen(int16_t screen) override;
  // Shows the value at the end of the field's label; a hidden field only moves the cursor there.
  // A text name looks its description up and leaves the texts file on what it found.
  void ShowFieldValue(int16_t screen, int16_t field) override;
  // kAccepted: the text was stored (left-justified to Width) and shown again; kRejected: the
  // Value is unchanged. A blank date field gets the working date written into `text`.
  bool StoreFieldValue(int16_t screen, std::string& text, int16_t field,
                       input::KeyCode key) override;
  bool RunBrowseList(int16_t list) override;
  // Stores the key of the record just picked from list 1 (property), 2 or 3 (department) or 4
  // (text), as if typed; other lists store nothing.
  void TakeBrowseChoice(int16_t& list, int16_t screen, int16_t field) override;
  // Leaving screen 1 (any key but Esc): checks the ranges, the months and, for variant "C", the
  // text and the options; when they hold, runs screen 2 with its answer blanked, `key` becoming
  // the key that ended it. kAccepted lets the screen close; kRejected keeps the operator on it.
  // Only a missing text tells the operator why.
  bool ValidateCriteria(int16_t screen, input::KeyCode& key) override;
  void ShowHelp(std::string_view topic) override;

 private:
  // The field, or nullptr when the form has no such screen or field.
  forms::Field* FieldAt(int16_t screen, int16_t field);
  std::string_view ValueOf(int16_t screen, int16_t field);
  void ShowTextName(const forms::Field& field);
  void ShowOptionLabel(const forms::Field& field);
  void ShowLines(const forms::Field& field);
  bool RangesHold();
  bool TextChoiceHolds();
  void TellMissingText();
  bool Confirm(input::KeyCode& key);

  forms::FormDefinition& form_;
  console::Screen& screen_;
  input::KeyReader& keys_;
  session::Session& session_;
  records::RecordFiles& files_;
  records::RecordVariables& variables_;
  ScreenRunner run_screen_;
  BrowseRunner run_browse_;
  HelpRunner run_help_;
};

}  // namespace texlista::criteria

#endif  // TEXLISTA_CRITERIA_CRITERIA_H_
