/*
 * Parses an item-stream form file into a FormDefinition in one forward pass: header, screens each
 * with their fields, the list count, then the lists, checking every value as it is read.
 * FormParser reads through util::ItemReader and keeps in line_ the line of the item read last, for
 * messages. It stops at the first failure and leaves one reason in error_. Field references to
 * lists wait in pending_lists_ until the list count is known, and NextScreen chains are checked
 * for loops once everything is read. ParseFormDefinition then seeds screen 1's first twelve fields
 * with defaults and the working date.
 */
#include "forms/form_loader.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "platform/files.h"
#include "util/items.h"

namespace texlista::forms {
namespace {

// Screen 1 carries the criteria and starts from these values; field 1, the date, comes from the
// session.
constexpr std::array<std::string_view, 12> kScreenOneDefaults = {
    "", "1", "0", "999", "999", "01", "12", "I", "", "N", "N", "N"};
// Twelve, from the array's size; it is both the lowest MaxFields and the lowest FieldCount of
// screen 1, so SetValue(1, j) for j up to 12 always reaches a field that was read from the file.
constexpr int16_t kDefaultedFields = static_cast<int16_t>(kScreenOneDefaults.size());

// Every screen holds MaxFields field slots, so a header asking for thousands of both would take
// the memory of the machine before a single record proved the file real.
constexpr long kMaxFieldSlots = 1L << 16;

// Screen 2 confirms the criteria (and is the continuation a choice "C" selects); screen 3 is the
// continuation a choice "A" selects. A form without them loads but can never list.
constexpr int16_t kScreensNeeded = 3;

// Builds "what (line n)", the tail of every failure tied to a place in the file.
std::string Describe(std::string_view what, int line) {
  return std::string(what) + " (line " + std::to_string(line) + ")";
}

class FormParser {
 public:
  FormParser(std::string_view content, const TranslateText& translate)
      : reader_(content), translate_(translate) {}

  // Fills form_; on failure error_ says what is wrong.
  bool Parse() {
    // The && chain stops at the first failing stage, so error_ holds exactly one reason, and later
    // stages may rely on earlier ones: CheckContinuations indexes marks by NextScreen values that
    // ReadScreen has already range-checked.
    return ReadHeader() && ReadScreens() && ReadLists() && CheckContinuations() &&
           CheckScreensNeeded();
  }

  FormDefinition& Form() { return form_; }
  const std::string& Error() const { return error_; }

 private:
  // Always returns false, so callers can write return Fail(...).
  bool Fail(std::string what) {
    error_ = std::move(what);
    return false;
  }
  bool FailAt(std::string_view what, int line) { return Fail(Describe(what, line)); }

  // A group may start with any number of comment lines; inside a group a comment is data.
  void SkipComments() {
    // Peeks at each line and rewinds to its start once it is not a comment, so the group's first
    // item is then read normally; a blank line also stops the skip.
    while (!reader_.AtEnd()) {
      const std::size_t start = reader_.Position();
      const std::string_view line = reader_.ReadLine();
      const std::size_t first = line.find_first_not_of(" \t");
      if (first == std::string_view::npos || line[first] != '\'') {
        reader_.Seek(start);
        return;
      }
    }
  }

  bool Number(std::string_view name, int16_t& out) {
    line_ = reader_.LineNumber();
    if (reader_.AtEnd()) return FailAt(std::string("the file ends before ") + std::string(name), line_);
    // The reader's reason, such as "not a number" or "not a 16-bit number", follows the item's
    // name and "is".
    const util::Result<int16_t> number = reader_.ReadNumber();
    if (!number.ok()) return FailAt(std::string(name) + " is " + number.status().reason(), line_);
    out = *number;
    return true;
  }

  bool Text(std::string_view name, std::string& out) {
    line_ = reader_.LineNumber();
    if (reader_.AtEnd()) return FailAt(std::string("the file ends before ") + std::string(name), line_);
    out = reader_.ReadText();
    return true;
  }

  std::string Translate(std::string_view text) const {
    // With no translator set, the text is kept as read.
    return translate_ ? translate_(text) : std::string(text);
  }

  bool ReadHeader() {
    SkipComments();
    int16_t screens = 0;
    int16_t max_fields = 0;
    if (!Number("ScreenCount", screens)) return false;
    if (screens < 1) return FailAt("ScreenCount must be at least 1", line_);
    if (!Number("MaxFields", max_fields)) return false;
    // Checked before sizing so every screen has room for the twelve defaulted fields.
    if (max_fields < kDefaultedFields) {
      return FailAt("MaxFields must be at least " + std::to_string(kDefaultedFields), line_);
    }
    // Multiplied in long so two 16-bit counts cannot overflow; e.g. 3 screens of 32000 fields make
    // 96000 slots, above 65536, and are refused before anything is allocated.
    if (static_cast<long>(screens) * max_fields > kMaxFieldSlots) {
      return FailAt("ScreenCount times MaxFields is above " + std::to_string(kMaxFieldSlots), line_);
    }
    form_.MaxFieldCount = max_fields;
    form_.Screens.resize(static_cast<std::size_t>(screens));
    // Every slot starts as a default Field with an empty Value; only slots up to FieldCount are
    // filled later.
    for (Screen& screen : form_.Screens) screen.Fields.resize(static_cast<std::size_t>(max_fields));
    return true;
  }

  bool ReadScreens() {
    for (int16_t s = 1; s <= form_.ScreenCount(); ++s) {
      SkipComments();
      if (!ReadScreen(s)) return false;
    }
    // Checked only after all screens are read, so this message carries no line.
    const int16_t on_first = form_.GetScreen(1).FieldCount;
    if (on_first < kDefaultedFields) {
      return Fail("screen 1 has " + std::to_string(on_first) + " fields; it needs at least " +
                  std::to_string(kDefaultedFields));
    }
    return true;
  }

  bool ReadScreen(int16_t s) {
    Screen& screen = form_.GetScreen(s);
    const std::string of = " of screen " + std::to_string(s);
    if (!Text("KeyList" + of, screen.KeyList) || !Number("FieldCount" + of, screen.FieldCount)) {
      return false;
    }
    // FieldCount must fit the MaxFields slots made in ReadHeader, or GetField in ReadField would
    // throw out_of_range.
    if (screen.FieldCount < 0 || screen.FieldCount > form_.MaxFields()) {
      return FailAt("FieldCount" + of + " is not between 0 and MaxFields", line_);
    }
    if (!Number("NextScreen" + of, screen.NextScreen)) return false;
    // Checked against the count fixed in the header, so a screen may name a later one; 0 passes
    // and means no continuation.
    if (!NamesScreen(screen.NextScreen)) return FailAt("NextScreen" + of + " names no screen", line_);
    // The four window numbers follow on from the screen record; window errors point at the line
    // where they begin, not at line_.
    const int window_line = reader_.LineNumber();
    if (!Number("WindowTop" + of, screen.WindowTop) ||
        !Number("WindowLeft" + of, screen.WindowLeft) ||
        !Number("WindowBottom" + of, screen.WindowBottom) ||
        !Number("WindowRight" + of, screen.WindowRight)) {
      return false;
    }
    // A WindowTop of 0 means no window and skips all three checks; otherwise each edge must lie on
    // the console and top must not exceed bottom, nor left exceed right, so a one-row or
    // one-column window passes.
    if (screen.WindowTop != 0 && !WindowOnConsole(screen)) {
      return FailAt("the window" + of + " lies off the console", window_line);
    }
    if (screen.WindowTop != 0 && screen.WindowTop > screen.WindowBottom) {
      return FailAt("the window" + of + " has its top below its bottom", window_line);
    }
    if (screen.WindowTop != 0 && screen.WindowLeft > screen.WindowRight) {
      return FailAt("the window" + of + " has its left column right of its right one",
                    window_line);
    }
    // Field records follow the screen record directly, with no comment skipping, so a comment line
    // here is read as a field.
    for (int16_t j = 1; j <= screen.FieldCount; ++j) {
      if (!ReadField(s, j)) return false;
    }
    return true;
  }

  bool ReadField(int16_t s, int16_t j) {
    Field& field = form_.GetField(s, j);
    const std::string of = " of field " + std::to_string(j) + " of screen " + std::to_string(s);
    if (!Number("Row" + of, field.Row) || !Number("Column" + of, field.Column) ||
        !Text("Label" + of, field.Label) || !Number("Width" + of, field.Width)) {
      return false;
    }
    // Refused here because Width sizes Value below.
    if (field.Width < 0) return FailAt("Width" + of + " is negative", line_);
    if (!Number("LineWidth" + of, field.LineWidth) ||
        !Number("TrailWidth" + of, field.TrailWidth) || !Number("Flags" + of, field.Flags) ||
        !Number("Kind" + of, field.Kind) || !Number("BrowseList" + of, field.BrowseList)) {
      return false;
    }
    // The lists are counted only after the screens; the reference is checked then.
    pending_lists_.push_back({field.BrowseList, line_, "BrowseList" + of});
    if (!Text("OptionList" + of, field.OptionList)) return false;
    // Value starts as Width blanks, the invariant SetValue keeps afterwards.
    field.Value.assign(static_cast<std::size_t>(field.Width), ' ');
    // Translated only after the whole record has been read successfully.
    field.Label = Translate(field.Label);
    field.OptionList = Translate(field.OptionList);
    return true;
  }

  bool ReadLists() {
    SkipComments();
    int16_t count = 0;
    if (!Number("BrowseListCount", count)) return false;
    if (count < 0) return FailAt("BrowseListCount is negative", line_);
    // Sized before the pending references are checked, so NamesList sees the final count; a
    // reference of 0 always passes.
    form_.Lists.resize(static_cast<std::size_t>(count));
    for (const ListReference& reference : pending_lists_) {
      // Reported at the line where the field's BrowseList was read, not where the count stands.
      if (!NamesList(reference.List)) return FailAt(reference.What + " names no list", reference.Line);
    }
    for (int16_t t = 1; t <= count; ++t) {
      SkipComments();
      if (!ReadList(t)) return false;
    }
    return true;
  }

  bool ReadList(int16_t t) {
    BrowseList& list = form_.GetList(t);
    const std::string of = " of list " + std::to_string(t);
    if (!Number("ListFile" + of, list.ListFile) || !Number("ListKey" + of, list.ListKey) ||
        !Number("ListTop" + of, list.ListTop) || !Number("ListLeft" + of, list.ListLeft) ||
        !Number("ListBottom" + of, list.ListBottom) || !Number("ListRight" + of, list.ListRight) ||
        !Number("ListSearchScreen" + of, list.ListSearchScreen)) {
      return false;
    }
    // A ListSearchScreen of 0 passes.
    if (!NamesScreen(list.ListSearchScreen)) {
      return FailAt("ListSearchScreen" + of + " names no screen", line_);
    }
    if (!Text("Heading" + of, list.Heading) || !Number("ListNested" + of, list.ListNested)) {
      return false;
    }
    // Only the range is checked, so a list may name itself or a later list.
    if (!NamesList(list.ListNested)) return FailAt("ListNested" + of + " names no list", line_);
    list.Heading = Translate(list.Heading);
    return true;
  }

  // Screens nest as deep as their continuations go, so a chain of NextScreens that comes back to a
  // screen in it would nest without end. The continuation a choice field sets is only known as
  // the form runs; the dialogue does not enter a screen that is running already.
  bool CheckContinuations() {
    // Three-state depth-first search: kInChain marks screens on the current path, so reaching one
    // again closes a loop; kDone screens were fully followed and are passed over.
    enum class Mark { kUnseen, kInChain, kDone };
    // One extra slot so screen numbers index marks directly; slot 0 is never used.
    std::vector<Mark> marks(form_.Screens.size() + 1, Mark::kUnseen);
    for (int16_t start = 1; start <= form_.ScreenCount(); ++start) {
      if (marks[static_cast<std::size_t>(start)] != Mark::kUnseen) continue;
      // Depth-first, with an explicit stack of (screen, next successor to try).
      std::vector<std::pair<int16_t, std::size_t>> chain = {{start, 0}};
      marks[static_cast<std::size_t>(start)] = Mark::kInChain;
      while (!chain.empty()) {
        // These are references into chain; tried is advanced before push_back may reallocate, and
        // they are bound again on the next pass of the loop.
        auto& [screen, tried] = chain.back();
        // Rebuilt on each visit; it holds at most one screen, so tried is 0 or 1.
        const std::vector<int16_t> next = Continuations(screen);
        if (tried == next.size()) {
          marks[static_cast<std::size_t>(screen)] = Mark::kDone;
          chain.pop_back();
          continue;
        }
        const int16_t to = next[tried++];
        Mark& mark = marks[static_cast<std::size_t>(to)];
        // E.g. screens 1, 2 and 3 continuing to 2, 3 and 1: the chain holds 1, 2, 3 all kInChain,
        // and 3's successor 1 is still kInChain, giving "the continuations of screen 3 come back
        // to screen 1".
        if (mark == Mark::kInChain) {
          return Fail("the continuations of screen " + std::to_string(screen) +
                      " come back to screen " + std::to_string(to));
        }
        if (mark == Mark::kUnseen) {
          mark = Mark::kInChain;
          chain.push_back({to, 0});
        }
      }
    }
    return true;
  }

  // Only a positive NextScreen is a successor; 0 ends the chain.
  std::vector<int16_t> Continuations(int16_t s) const {
    const Screen& screen = form_.GetScreen(s);
    std::vector<int16_t> next;
    if (screen.NextScreen > 0) next.push_back(screen.NextScreen);
    return next;
  }

  bool CheckScreensNeeded() {
    const int16_t screens = form_.ScreenCount();
    // Run last, so a form with too few screens still has every other rule checked first.
    if (screens >= kScreensNeeded) return true;
    return Fail("the form has " + std::to_string(screens) +
                (screens == 1 ? " screen" : " screens") +
                "; it needs screen 2, which confirms the criteria, and screen 3");
  }

  // 0 passes as "none"; negative numbers and numbers above the count are refused.
  bool NamesScreen(int16_t s) const { return s >= 0 && s <= form_.ScreenCount(); }
  bool NamesList(int16_t t) const { return t >= 0 && t <= form_.BrowseListCount(); }

  static bool WindowOnConsole(const Screen& screen) {
    // Both ranges are inclusive and start at 1; their upper ends come from console.
    auto row = [](int16_t r) { return r >= 1 && r <= console::kScreenRows; };
    auto column = [](int16_t c) { return c >= 1 && c <= console::kScreenColumns; };
    return row(screen.WindowTop) && row(screen.WindowBottom) && column(screen.WindowLeft) &&
           column(screen.WindowRight);
  }

  struct ListReference {
    int16_t List;
    int Line;
    std::string What;
  };

  // Holds the read position and line count across all the Read methods.
  util::ItemReader reader_;
  // A reference: the caller's translator must outlive the parser, as it does inside
  // ParseFormDefinition.
  const TranslateText& translate_;
  FormDefinition form_;
  // One entry per field read, with its BrowseList, line and message prefix, checked in ReadLists.
  std::vector<ListReference> pending_lists_;
  int line_ = 1;  // the line of the item read last
  std::string error_;
};

}  // namespace

// On failure the reason is prefixed with name, giving "<name>: <reason>".
util::Result<FormDefinition> ParseFormDefinition(std::string_view content, std::string_view name,
                                                 const TranslateText& translate,
                                                 std::string_view working_date_edit_text) {
  FormParser parser(content, translate);
  if (!parser.Parse()) return util::Status::Failure(std::string(name) + ": " + parser.Error());
  FormDefinition& form = parser.Form();
  for (int16_t j = 1; j <= kDefaultedFields; ++j) {
    // Written in order, so field 1 gets an empty default first and stays blank if the date is
    // empty.
    form.SetValue(1, j, kScreenOneDefaults[static_cast<std::size_t>(j - 1)]);
  }
  // SetValue cuts a date longer than field 1 and pads a shorter one.
  form.SetValue(1, 1, working_date_edit_text);
  // Moves the form out of the parser into the result.
  return std::move(form);
}

util::Result<FormDefinition> LoadFormDefinition(std::string_view system_path,
                                                const TranslateText& translate,
                                                std::string_view working_date_edit_text) {
  // A failed read is told apart as missing or unreadable by FileExists; the message then has no
  // line.
  const util::Result<std::string> content = platform::ReadFile(system_path);
  if (!content.ok()) {
    return util::Status::Failure(
        std::string(system_path) +
        (platform::FileExists(system_path) ? ": cannot be read" : ": does not exist"));
  }
  return ParseFormDefinition(*content, system_path, translate, working_date_edit_text);
}

}  // namespace texlista::forms
