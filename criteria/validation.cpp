// ValidateCriteria: the criteria of screen 1 as a whole, and the confirmation on screen 2.
#include <string>

#include "console/message_box.h"
#include "criteria/criteria.h"
#include "util/calendar.h"
#include "util/numeric_mask.h"
#include "util/text.h"

namespace texlista::criteria {
namespace {

constexpr int16_t kCriteriaScreen = 1;
constexpr int16_t kConfirmScreen = 2;
constexpr int16_t kConfirmField = 1;
constexpr int16_t kMessageRow = 12;

enum CriteriaField : int16_t {
  kLowerProperty = 2,
  kLowerDepartment = 3,
  kUpperProperty = 4,
  kUpperDepartment = 5,
  kFirstMonth = 6,
  kLastMonth = 7,
  kVariant = 8,
  kTextName = 9,
};
constexpr int16_t kOptionFields[] = {10, 11, 12};

constexpr std::string_view kYes = "S";
constexpr std::string_view kVariantNeedingText = "C";
constexpr std::string_view kMissingTextMessage = "HEU D'INDICAR UN NOM DE TEXT";

}  // namespace

bool Criteria::ValidateCriteria(int16_t screen, input::KeyCode& key) {
  if (key == input::kEsc || screen != kCriteriaScreen) return kAccepted;
  bool valid = RangesHold();
  // Checked even when a range already failed, so that a missing text is always reported.
  if (ValueIs(ValueOf(kCriteriaScreen, kVariant), kVariantNeedingText) && !TextChoiceHolds()) {
    valid = false;
  }
  return valid ? Confirm(key) : kRejected;
}

bool Criteria::RangesHold() {
  const auto value = [this](int16_t field) {
    return std::string(ValueOf(kCriteriaScreen, field));
  };
  // Packed codes grow with their numbers byte by byte, and std::string compares its bytes as
  // unsigned, so the packed texts compare as the property-department pairs and the months do.
  const std::string lower =
      util::PackDottedNumber(value(kLowerProperty) + "." + value(kLowerDepartment));
  const std::string upper =
      util::PackDottedNumber(value(kUpperProperty) + "." + value(kUpperDepartment));
  const std::string first_month = util::PackDigits(value(kFirstMonth));
  const std::string last_month = util::PackDigits(value(kLastMonth));
  return !(first_month > last_month) && !(lower > upper);
}

bool Criteria::TextChoiceHolds() {
  const std::string_view name = ValueOf(kCriteriaScreen, kTextName);
  bool holds = true;
  if (files_.FindRecordByKey(records::kTextsFile, 0, name, 0) != 0) {
    TellMissingText();
    holds = false;
  }
  bool any_option = false;
  for (const int16_t field : kOptionFields) {
    any_option = any_option || ValueIs(ValueOf(kCriteriaScreen, field), kYes);
  }
  return holds && !util::IsAllOf(name, ' ') && any_option;
}

void Criteria::TellMissingText() {
  std::string message = session_.Translate(kMissingTextMessage);
  console::MessageBox(screen_, kMessageRow, message);
  screen_.Console.Beep();
  // Keys typed ahead were meant for the screen, not to dismiss a message not yet read.
  keys_.FlushKeys();
  keys_.WaitKey();
  screen_.Windows.PopWindow();
}

bool Criteria::Confirm(input::KeyCode& key) {
  if (FieldAt(kConfirmScreen, kConfirmField) == nullptr || !run_screen_) return kRejected;
  // Blanked before every run, so an answer from an earlier attempt never confirms this one.
  form_.SetValue(kConfirmScreen, kConfirmField, "");
  int16_t screen = kConfirmScreen;
  run_screen_(screen, key);
  return ValueIs(ValueOf(kConfirmScreen, kConfirmField), kYes) ? kAccepted : kRejected;
}

}  // namespace texlista::criteria
