// The form definition: the screens, fields and pick lists the program runs, loaded once at
// start-up from FORMS\<ProgramId>.PNL under the root, with its texts translated.
//
// Screens, fields and lists are numbered from 1, as in the file; Screen(s), Field(s, j) and
// List(t) take those numbers. A field's Value is always exactly Width characters, left-justified
// and blank-padded; writers go through SetValue, which keeps that invariant.
#ifndef TEXLISTA_FORMS_FORM_H_
#define TEXLISTA_FORMS_FORM_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texlista::forms {

// Field flags (bits of Field::Flags).
enum FieldFlag : int16_t {
  kStartBlank = 1,   // editing starts from blanks; left blank, the previous value stays
  kHidden = 2,       // as kStartBlank, echoed as a mask and never shown
  kDisplayOnly = 4,  // never edited; navigation and clicks pass over it
  kCursorAtEnd = 8,  // the cursor starts after the last non-blank character
};

struct Field {
  int16_t Row = 0;
  int16_t Column = 0;
  std::string Label;
  int16_t Width = 0;
  int16_t LineWidth = 0;
  int16_t TrailWidth = 0;
  int16_t Flags = 0;
  int16_t Kind = 0;
  int16_t BrowseList = 0;
  std::string OptionList;
  std::string Value;

  bool Has(FieldFlag flag) const { return (Flags & flag) != 0; }
};

struct Screen {
  std::string KeyList;
  int16_t FieldCount = 0;
  int16_t NextScreen = 0;
  int16_t WindowTop = 0;
  int16_t WindowLeft = 0;
  int16_t WindowBottom = 0;
  int16_t WindowRight = 0;
  std::vector<Field> Fields;  // MaxFields of them; those above FieldCount stay empty
};

struct BrowseList {
  int16_t ListFile = 0;
  int16_t ListKey = 0;
  int16_t ListTop = 0;
  int16_t ListLeft = 0;
  int16_t ListBottom = 0;
  int16_t ListRight = 0;
  int16_t ListSearchScreen = 0;
  std::string Heading;
  int16_t ListNested = 0;
};

class FormDefinition {
 public:
  int16_t ScreenCount() const { return static_cast<int16_t>(Screens.size()); }
  int16_t MaxFields() const { return MaxFieldCount; }
  int16_t BrowseListCount() const { return static_cast<int16_t>(Lists.size()); }

  Screen& GetScreen(int s) { return Screens.at(static_cast<std::size_t>(s - 1)); }
  const Screen& GetScreen(int s) const { return Screens.at(static_cast<std::size_t>(s - 1)); }
  Field& GetField(int s, int j) { return GetScreen(s).Fields.at(static_cast<std::size_t>(j - 1)); }
  const Field& GetField(int s, int j) const {
    return GetScreen(s).Fields.at(static_cast<std::size_t>(j - 1));
  }
  BrowseList& GetList(int t) { return Lists.at(static_cast<std::size_t>(t - 1)); }
  const BrowseList& GetList(int t) const { return Lists.at(static_cast<std::size_t>(t - 1)); }

  // Writes `text` into the field's Value: cut to Width, or padded with blanks.
  void SetValue(int s, int j, std::string_view text);

  // The loader fills these; every screen holds MaxFields fields.
  std::vector<Screen> Screens;
  std::vector<BrowseList> Lists;
  int16_t MaxFieldCount = 0;
};

}  // namespace texlista::forms

#endif  // TEXLISTA_FORMS_FORM_H_
