// The pick lists: F4 in a field with a list opens a framed window over the form listing the
// records of one record file along one key, from a start key taken from the criteria already
// typed; Enter reads the highlighted record into the file's record variable, from which the
// criteria take its key into the field (Criteria::TakeBrowseChoice).
//
// The lists are the form's (FormDefinition::List); the list number also selects, here, how the
// start key is built and how a row is written:
//
//   | list | record file      | start key, also the bound  | row                                  |
//   |------|------------------|----------------------------|--------------------------------------|
//   | 1    | properties (506) | none: all, from the first  | number (3)  name (30)                |
//   | 2    | departments(507) | packed property of field 2 | number (3)  name (30)  column (10)   |
//   | 3    | departments(507) | packed property of field 4 | as list 2                            |
//   | 4    | texts (60)       | field 1 of the list's      | group (8), only on the first text of |
//   |      |                  | search screen, trimmed and | its group, name (8)  description (40)|
//   |      |                  | upper-cased                |                                      |
//   | other| the list's file  | none                       | none: the list shows no records      |
//
// (fields of screen 1; the number columns are the last 3 digits of the unpacked code, and the
// columns are separated by two blanks). With a bound only the records whose key begins with it,
// in collation order, are listed.
//
// Not here: the movement inside an open list (browse/list_window.h) and the row store
// Browse.tmp (browse/browse_scratch.h).
//
// While a list is open its file is read without locks (the lock mode is saved with "+d" and
// restored with "-"), and the active keys are the list's; however the list ends, the active keys
// are then exactly those of the field it was opened from, even from a search screen.
//
// A read of the record file that fails with anything but "no (further) record" is shown to the
// operator (the file and the status), and the list ends at the rows fetched until then: a damaged
// file must not pass for a short one. A list's ListNested opens from it with
// F4, after the outer list's Browse.tmp is removed and while its window stays; a record picked
// there counts as this list's pick only when the nested list reads the same record file (the
// record is then in the variable this list's field takes its key from); from a list over another
// file, nothing would fit the field, so the outer list ends without a pick.
//
// Ownership: every reference given to the constructor must outlive the object. One per process,
// built by start-up; one thread.
#ifndef TEXLISTA_BROWSE_BROWSE_LISTS_H_
#define TEXLISTA_BROWSE_BROWSE_LISTS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "console/screen.h"
#include "forms/form.h"
#include "input/active_keys.h"
#include "input/key_codes.h"
#include "input/key_reader.h"
#include "records/record_files.h"
#include "records/record_variables.h"
#include "session/session_settings.h"

namespace texlista::browse {

// Results of RunBrowseList besides 0 (a record was picked) and the record manager's statuses.
inline constexpr int16_t kNoChoice = -1;

// What a list over no record file (ListFile 0) hands over on Enter: the row and its number.
struct BrowseChoice {
  std::string Text;
  uint32_t Value = 0;
};

class BrowseLists {
 public:
  // Runs a screen of the form (the dialogue); the list's search screen goes through it.
  using ScreenRunner = std::function<void(int16_t& screen, input::KeyCode& key)>;

  // Browse.tmp is made in the settings' TmpDir; messages are in the settings' language.
  BrowseLists(forms::FormDefinition& form, console::Screen& screen, input::KeyReader& keys,
              input::ActiveKeys& active_keys, records::RecordFiles& files,
              records::RecordVariables& variables, const session::SessionSettings& settings);

  // REQUIRES: set before a list with a search screen is run; without one such a list is
  // left at once without a pick.
  void SetScreenRunner(ScreenRunner run) { run_screen_ = std::move(run); }

  // Runs list `list`. Returns 0 when a record was picked (it is in the record variable of the
  // list's file; for a list over no file, in LastChoice()); kNoChoice when the list was left
  // without one (Esc on the search screen or in the list, any other key or click, Enter on an
  // empty list); the record manager's status when the picked record could not be read again. A
  // number that names no list gives kNoChoice at once.
  int16_t RunBrowseList(int16_t list);

  // The start key of list `list`, also its bound (table above).
  std::string BrowseStartKey(int16_t list) const;
  // The row of list `list` for the record in the list's record variable (table above).
  std::string BrowseRowText(int16_t list);

  const BrowseChoice& LastChoice() const { return choice_; }

 private:
  // The value of field `field` of screen `screen`; empty when the form has no such field.
  std::string FieldValue(int16_t screen, int16_t field) const;
  std::string TextGroupColumn();
  // Tells the operator that reading record file `file` failed with `status`; waits for a key.
  void TellReadFailure(int16_t file, int16_t status);

  forms::FormDefinition& form_;
  console::Screen& screen_;
  input::KeyReader& keys_;
  input::ActiveKeys& active_keys_;
  records::RecordFiles& files_;
  records::RecordVariables& variables_;
  const session::SessionSettings& settings_;
  ScreenRunner run_screen_;
  BrowseChoice choice_;
};

}  // namespace texlista::browse

#endif  // TEXLISTA_BROWSE_BROWSE_LISTS_H_
