/*
 * Builds and runs the pick lists. RunBrowseList checks the list number and runs the list's search
 * screen, if it has one, through run_screen_. It then sets the lock mode, colour, window and
 * active keys with scope objects, so each is undone on any return. A ListWindow gets a RowSource
 * built from BrowseStartKey, BrowseRowText and TellReadFailure, over the list's record file or,
 * for file 0, over a Browse.tmp already prepared. Enter either reads the picked record back into
 * its variable or keeps the row in choice_, and F4 recurses into the nested list once the inner
 * block has closed.
 */
#include "browse/browse_lists.h"

#include <utility>

#include "browse/browse_scratch.h"
#include "browse/list_window.h"
#include "console/message_box.h"
#include "input/screen_scopes.h"
#include "util/calendar.h"
#include "util/cp850.h"
#include "util/language.h"
#include "util/numeric_mask.h"
#include "util/text.h"

namespace texlista::browse {
namespace {

// F4 besides when a list nests in this one.
constexpr input::KeyCode kListKeys[] = {input::kEnter, input::kEsc,  input::kUp,   input::kDown,
                                        input::kPgUp,  input::kPgDn, input::kLeft, input::kRight};

// The screen whose fields give lists 2 and 3 their start keys; FieldValue returns empty when the
// form lacks the field, so a short form still yields a key.
constexpr int16_t kCriteriaScreen = 1;
constexpr int16_t kMessageRow = 12;
constexpr std::string_view kColumnGap = "  ";
// The group column's width; with kColumnGap it gives the 10 blanks written for a text whose group
// an earlier row already named.
constexpr std::size_t kGroupWidth = 8;



// Which start key a list has.
enum class StartKind { kNone, kPropertyOfField, kSearchText };
// A list number absent from kStarts gets an empty start key, so its rows begin at the file's first
// record and are unbounded.
struct ListStart {
  int16_t List;
  StartKind Kind;
  int16_t Field;  // of screen 1, for kPropertyOfField
};
constexpr ListStart kStarts[] = {
    {2, StartKind::kPropertyOfField, 2},  // the lower property
    {3, StartKind::kPropertyOfField, 4},  // the upper property
    {4, StartKind::kSearchText, 1},
};

// Followed by the file's path and, in brackets, the record manager's status.
std::string ReadFailureText(util::Language language) {
  return util::FromUtf8(util::InLanguage(language, "ERROR EN LLEGIR EL FITXER ",
                                         "ERROR AL LEER EL FICHERO ", "ERRO AO LER O FICHEIRO ",
                                         "ERROR EN LÉGER ETH FICHÈR "));
}

}  // namespace

BrowseLists::BrowseLists(forms::FormDefinition& form, console::Screen& screen,
                         input::KeyReader& keys, input::ActiveKeys& active_keys,
                         records::RecordFiles& files, records::RecordVariables& variables,
                         const session::SessionSettings& settings)
    : form_(form),
      screen_(screen),
      keys_(keys),
      active_keys_(active_keys),
      files_(files),
      variables_(variables),
      settings_(settings) {}

std::string BrowseLists::FieldValue(int16_t screen, int16_t field) const {
  if (screen < 1 || screen > form_.ScreenCount()) return {};
  if (field < 1 || field > form_.MaxFields()) return {};
  return form_.GetField(screen, field).Value;
}

// For a property start, "0" is prefixed before packing, so an empty field packs "0" rather than an
// empty string. For the text list, a search field holding " ac " is trimmed to "ac" and then
// folded.
std::string BrowseLists::BrowseStartKey(int16_t list) const {
  for (const ListStart& start : kStarts) {
    if (start.List != list) continue;
    if (start.Kind == StartKind::kPropertyOfField) {
      std::string number = "0";
      number += FieldValue(kCriteriaScreen, start.Field);
      return util::PackDottedNumber(number);
    }
    // Only the search-text kind reads the list definition, so only it needs the range check before
    // GetList.
    if (list < 1 || list > form_.BrowseListCount()) return {};
    return util::FoldText(util::TrimBlanks(FieldValue(form_.GetList(list).ListSearchScreen, start.Field)));
  }
  return {};
}

// Relies on the record just fetched still being current in variables_.Text and in the file's
// position, so it is called only from BrowseRowText during a fetch. A nonzero look-back is taken
// as the previous text sharing this group.
std::string BrowseLists::TextGroupColumn() {
  const std::string_view group = records::TextGroup(variables_.Text);
  // The previous text in key order has the same group when stepping back stays at or above it.
  // Compared in collation form, since the key ignores letter case.
  const std::string bound = files_.CollationForm(group, records::kTextsFile);
  if (files_.RangeLookAhead(records::kTextsFile, -1, bound) != 0) {
    return std::string(kGroupWidth + kColumnGap.size(), ' ');
  }
  std::string column(group);
  column += kColumnGap;
  return column;
}

// Builds the row from whatever record the last fetch left in the variable. For example, property
// code 0001 named "Finca 01" gives "001  Finca 01".
std::string BrowseLists::BrowseRowText(int16_t list) {
  switch (list) {
    case 1: {
      std::string row(util::LastThree(util::UnpackDigits(records::PropertyCode(variables_.Property))));
      row += kColumnGap;
      row += records::PropertyName(variables_.Property);
      return row;
    }
    case 2:
    case 3: {
      std::string row(
          util::LastThree(util::UnpackDigits(records::DepartmentCode(variables_.Department))));
      row += kColumnGap;
      row += records::DepartmentName(variables_.Department);
      row += kColumnGap;
      row += records::DepartmentColumn(variables_.Department);
      return row;
    }
    case 4: {
      std::string row = TextGroupColumn();
      row += records::TextName(variables_.Text);
      row += kColumnGap;
      row += records::TextDescription(variables_.Text);
      return row;
    }
    default:
      return {};
  }
}

// A file with no slot is named by its number instead of a path, so the message is never left
// without a file.
void BrowseLists::TellReadFailure(int16_t file, int16_t status) {
  const int16_t slot = files_.FindFileSlot(file);
  std::string message = ReadFailureText(settings_.Language()) +
                        (slot > 0 ? files_.Slot(slot).Path : std::to_string(file)) + " (" +
                        std::to_string(status) + ")";
  console::MessageBox(screen_, kMessageRow, message);
  screen_.Console.Beep();
  // Keys typed ahead were meant for the list, not to dismiss a message not yet read.
  keys_.FlushKeys();
  keys_.WaitKey();
  // Closes the window that MessageBox opened, leaving the list's window on top.
  screen_.Windows.PopWindow();
}

int16_t BrowseLists::RunBrowseList(int16_t list) {
  if (list < 1 || list > form_.BrowseListCount()) return kNoChoice;
  // Before the search screen, whose dialogue saves and restores the lists in its own way.
  const input::ActiveKeysScope field_keys(active_keys_);
  const forms::BrowseList definition = form_.GetList(list);
  if (definition.ListSearchScreen != 0) {
    if (!run_screen_) return kNoChoice;
    int16_t search_screen = definition.ListSearchScreen;
    input::KeyCode key = 0;
    run_screen_(search_screen, key);
    if (key == input::kEsc) return kNoChoice;
  }
  const int16_t file = definition.ListFile;
  // Only a real record file has a lock mode to change. The OnExit restores it on every later
  // return, including the nested list's.
  if (file >= 1) files_.SetLockMode(file, "+d");
  const input::OnExit lock_mode([this, file] {
    if (file >= 1) files_.SetLockMode(file, "-");
  });
  const input::ColourScope list_colour(screen_.Colours, "+n");
  const input::WindowScope list_window(screen_.Windows, definition.ListTop, definition.ListLeft,
                                       definition.ListBottom, definition.ListRight);
  screen_.Windows.DrawFrame(console::kFrameDouble);
  screen_.Colours.SelectColour("h");
  const bool nested = definition.ListNested != 0;
  // Runs after field_keys has saved the field's level, so the scope brings the field's keys back
  // however the list ends.
  active_keys_.ListOnly(kListKeys);
  if (nested) active_keys_.Append({input::kF4});

  int16_t result = kNoChoice;
  input::KeyCode key = 0;
  {
    // A nonzero file gets a fresh scratch file filled as rows are fetched. File 0 lists rows that
    // something else already wrote there.
    BrowseScratch scratch(settings_.TmpDir + std::string(kBrowseFile));
    if (file != 0) {
      scratch.Create();
    } else {
      scratch.OpenPrepared();
    }
    ListWindow window(screen_, keys_, definition,
                      RowSource{files_, file, definition.ListKey, BrowseStartKey(list),
                                [this, list] { return BrowseRowText(list); },
                                [this, file](int16_t status) { TellReadFailure(file, status); }},
                      scratch);
    key = window.Run(nested);
    if (key == input::kEnter && window.HasRow()) {
      const BrowseEntry& row = window.Current();
      // A row with record position 0 stands for no record, and nothing is read. Otherwise the
      // status of reading the record back becomes the result, so 0 means the variable holds it.
      if (file > 0 && row.RecordPosition != 0) {
        result = static_cast<int16_t>(
            files_.RecordPosition(file, static_cast<int32_t>(row.RecordPosition)));
      } else if (file == 0) {
        choice_ = {row.Text, row.RecordPosition};
        result = 0;
      }
    }
  }  // Browse.tmp is removed here, before a nested list makes its own

  if (key == input::kF4 && nested) {
    const int16_t nested_result = RunBrowseList(definition.ListNested);
    const bool same_file = definition.ListNested >= 1 &&
                           definition.ListNested <= form_.BrowseListCount() &&
                           form_.GetList(definition.ListNested).ListFile == file;
    // Example: list 2 nesting list 3, both over departments, keeps a pick of 0. Nesting list 1,
    // over properties, turns a pick of 0 into kNoChoice. A failed-read status passes through
    // either way.
    result = nested_result == 0 && !same_file ? kNoChoice : nested_result;
  }
  return result;
}

}  // namespace texlista::browse
