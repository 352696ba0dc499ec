#include "criteria/criteria.h"

#include <algorithm>
#include <vector>

#include "input/option_list.h"
#include "util/calendar.h"
#include "util/numeric_mask.h"
#include "util/text.h"

namespace texlista::criteria {
namespace {

constexpr std::string_view kTextMissingPlaceholder = "*** text inexistent ***";
constexpr std::string_view kDateComponents = "dma";
constexpr std::string_view kNumberMask = "ZZ9";
constexpr std::size_t kDescriptionOffset = 8;

struct Continuation {
  std::string_view Value;
  int16_t Screen;
};
constexpr Continuation kContinuations[] = {{"C", 2}, {"A", 3}};


std::string FitText(std::string_view text, std::size_t width) {
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

// The value of a number field: blanks anywhere are ignored, as when it was checked, and reading
// stops at the first character that cannot belong to a number.
double NumericValue(std::string_view text) {
  double value = 0;
  double scale = 0;  // 0 while in the integer part
  bool negative = false;
  bool started = false;
  for (const char c : text) {
    if (c == ' ') continue;
    if (!started && (c == '-' || c == '+')) {
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10;
      }
    } else if (c == '.' && scale == 0) {
      scale = 0.1;
    } else {
      break;
    }
    started = true;
  }
  return negative ? -value : value;
}

// The mask a number field is shown through: as many positions as the field is wide, so the number
// covers exactly the cells the field is edited in. A value drawn wider than its field would leave
// its last digit beside the edit area, where nothing clears it and it reads as part of what is
// typed (a two-digit month showing "1" beside "10"). A field of no width keeps the whole mask.
std::string NumberMask(int16_t width) {
  if (width <= 0) return std::string(kNumberMask);
  return std::string(static_cast<std::size_t>(width - 1), 'Z') + "9";
}

// A number as stored: the digits typed, without the blanks the check lets through, so that what is
// kept, shown, compared and handed on is one number ("5 5" is 55 everywhere, not 55 on screen and
// 5 in a key).
std::string WithoutBlanks(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != ' ') kept += c;
  }
  return kept;
}

// The column that centres a text of `length` on the 80 columns: 41 - length / 2 taken whole and
// rounded half to even (32.5 gives 32, 31.5 gives 32); never left of the first column.
int16_t CentredColumn(std::size_t length) {
  if (length >= 80) return 1;
  const int twice = 82 - static_cast<int>(length);
  int column = twice / 2;
  if (twice % 2 != 0 && column % 2 != 0) ++column;
  return static_cast<int16_t>(std::max(column, 1));
}


}  // namespace

bool ValueIs(std::string_view value, std::string_view text) {
  const std::size_t end = value.find_last_not_of(' ');
  return value.substr(0, end == std::string_view::npos ? 0 : end + 1) == text;
}

Criteria::Criteria(forms::FormDefinition& form, console::Screen& screen, input::KeyReader& keys,
                   session::Session& session, records::RecordFiles& files,
                   records::RecordVariables& variables)
    : form_(form),
      screen_(screen),
      keys_(keys),
      session_(session),
      files_(files),
      variables_(variables) {}

forms::Field* Criteria::FieldAt(int16_t screen, int16_t field) {
  if (screen < 1 || screen > form_.ScreenCount()) return nullptr;
  std::vector<forms::Field>& fields = form_.GetScreen(screen).Fields;
  if (field < 1 || static_cast<std::size_t>(field) > fields.size()) return nullptr;
  return &fields[static_cast<std::size_t>(field - 1)];
}

std::string_view Criteria::ValueOf(int16_t screen, int16_t field) {
  const forms::Field* found = FieldAt(screen, field);
  return found == nullptr ? std::string_view() : std::string_view(found->Value);
}

void Criteria::DrawScreen(int16_t screen) {
  if (screen < 1 || screen > form_.ScreenCount()) return;
  const forms::Screen& shown = form_.GetScreen(screen);
  const int16_t count =
      std::min<int16_t>(shown.FieldCount, static_cast<int16_t>(shown.Fields.size()));
  screen_.Colours.SelectColour("rh");
  if (screen == 1) {
    const std::string& title = session_.Settings().MenuTitle;
    screen_.Console.Locate(1, CentredColumn(title.size()));
    screen_.Console.Print(title);
  }
  screen_.Colours.SelectColour("n");
  for (int16_t j = 1; j <= count; ++j) {
    const forms::Field& field = shown.Fields[static_cast<std::size_t>(j - 1)];
    screen_.Windows.LocateInWindow(field.Row, field.Column);
    screen_.Console.Print(field.Label);
  }
  screen_.Colours.SelectColour("h");
  for (int16_t j = 1; j <= count; ++j) ShowFieldValue(screen, j);
}

void Criteria::ShowFieldValue(int16_t screen, int16_t field_number) {
  const forms::Field* field = FieldAt(screen, field_number);
  if (field == nullptr) return;
  if (field->Kind == kKindContinuation) {
    int16_t next = 0;
    for (const Continuation& c : kContinuations) {
      if (ValueIs(field->Value, c.Value)) next = c.Screen;
    }
    form_.GetScreen(screen).NextScreen = next;
  }
  screen_.Windows.LocateInWindow(field->Row,
                                 static_cast<int16_t>(field->Column + field->Label.size()));
  if (field->Has(forms::kHidden)) return;
  console::Console& console = screen_.Console;
  switch (field->Kind) {
    case kKindDate:
      console.Print(session_.FormatDate(session_.ParseDate(field->Value), 0, kDateComponents));
      return;
    case kKindNumber:
      console.Print(session_.FormatNumber(NumberMask(field->Width), NumericValue(field->Value)));
      return;
    case kKindTextName:
      ShowTextName(*field);
      return;
    default:
      break;
  }
  if (!field->OptionList.empty()) {
    ShowOptionLabel(*field);
  } else if (field->LineWidth > 0) {
    ShowLines(*field);
  } else {
    console.Print(field->Value);
  }
}

void Criteria::ShowTextName(const forms::Field& field) {
  std::string& record = variables_.Text;
  const auto describe = [&record](std::string_view description) {
    if (record.size() < kDescriptionOffset + kDescriptionWidth) return;
    record.replace(kDescriptionOffset, kDescriptionWidth, FitText(description, kDescriptionWidth));
  };
  describe("");
  if (!util::IsAllOf(field.Value, ' ')) {
    // Left in place when the name finds no text; a text found overwrites it with its own.
    describe(session_.Translate(kTextMissingPlaceholder));
    files_.FindRecordByKey(records::kTextsFile, 0, field.Value, 0);
  }
  screen_.Console.Print(field.Value);
  screen_.Windows.LocateInWindow(static_cast<int16_t>(field.Row + 1), field.Column);
  screen_.Console.Print(FitText(records::TextDescription(record), kDescriptionWidth));
}

void Criteria::ShowOptionLabel(const forms::Field& field) {
  for (const input::Option& option : input::ParseOptionList(field.OptionList)) {
    if (option.Value == field.Value) {
      const int width = std::max(0, field.Width + field.TrailWidth);
      screen_.Console.Print(FitText(option.Label, static_cast<std::size_t>(width)));
      return;
    }
  }
}

void Criteria::ShowLines(const forms::Field& field) {
  const std::string_view value = field.Value;
  const auto step = static_cast<std::size_t>(field.LineWidth);
  const auto column = static_cast<int16_t>(field.Column + field.Label.size());
  int16_t row = field.Row;
  for (std::size_t start = 0; start < value.size(); start += step, ++row) {
    screen_.Windows.LocateInWindow(row, column);
    screen_.Console.Print(value.substr(start, step));
  }
}

bool Criteria::StoreFieldValue(int16_t screen, std::string& text, int16_t field_number,
                               input::KeyCode /*key*/) {
  const forms::Field* field = FieldAt(screen, field_number);
  if (field == nullptr) return kRejected;
  bool result = kAccepted;
  std::string stored = text;
  switch (field->Kind) {
    case kKindDate:
      if (util::IsAllOf(text, ' ')) {
        const std::string today = session_.DateToEditText(session_.Settings().WorkingDate);
        // Written over the blanks so the text keeps its length; a text too short takes it all.
        if (text.size() < today.size()) text.resize(today.size(), ' ');
        text.replace(0, today.size(), today);
      }
      result = session_.CheckDateText(text) == 0;
      stored = text;
      break;
    case kKindNumber:
      result = util::CheckNumberText(text, "") == 0;
      stored = WithoutBlanks(text);
      break;
    case kKindTextName:
      stored = util::FoldText(text);
      break;
    default:
      break;
  }
  if (result != kAccepted) return result;
  form_.SetValue(screen, field_number, stored);
  ShowFieldValue(screen, field_number);
  return kAccepted;
}

bool Criteria::RunBrowseList(int16_t list) { return run_browse_ && run_browse_(list); }

void Criteria::TakeBrowseChoice(int16_t& list, int16_t screen, int16_t field) {
  std::string key;
  switch (list) {
    case 1:
      key = util::LastThree(util::UnpackDigits(records::PropertyCode(variables_.Property)));
      break;
    case 2:
    case 3:
      key = util::LastThree(util::UnpackDigits(records::DepartmentCode(variables_.Department)));
      break;
    case 4:
      key = std::string(records::TextName(variables_.Text));
      break;
    default:
      return;
  }
  // A key the field refuses is left out of it, as a typed one would be.
  static_cast<void>(StoreFieldValue(screen, key, field, 0));
}

void Criteria::ShowHelp(std::string_view topic) {
  if (run_help_) run_help_(topic);
}

}  // namespace texlista::criteria
