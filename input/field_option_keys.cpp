// The option part of the field editor: stepping through the options, choosing one by the first
// letter of its label, and clicks on the marks either side of the label.
#include <algorithm>

#include "input/field_edit_session.h"
#include "util/text.h"

namespace texlista::input::field_edit {

Outcome FieldEditSession::OptionKey(KeyCode key) {
  // Space steps like Right here, so only the other characters choose by letter.
  static constexpr KeyAction kOptionKeys[] = {
      {kLeft, &FieldEditSession::PreviousOption}, {kRight, &FieldEditSession::NextOption},
      {kSpace, &FieldEditSession::NextOption},    {kCtrlC, &FieldEditSession::CopyLabel},
      {kHome, &FieldEditSession::Home},           {kEnd, &FieldEditSession::End},
      {kBackspace, &FieldEditSession::Ignore},    {kDel, &FieldEditSession::Ignore},
      {kCtrlHome, &FieldEditSession::Ignore},     {kCtrlY, &FieldEditSession::Ignore},
      {kCtrlV, &FieldEditSession::Ignore},
  };
  if (const auto* entry = std::ranges::find(kOptionKeys, key, &KeyAction::Key);
      entry != std::end(kOptionKeys)) {
    return (this->*entry->Act)();
  }
  if (IsTypedCharacter(key)) return JumpToLetter(static_cast<char>(key));
  return Outcome::kEnds;
}

// A click on the label itself ends the edit with key 0; a click elsewhere off the marks is an
// ending click like in a text field.
std::optional<KeyCode> FieldEditSession::OptionClick(const Input& input) {
  if (input.Row == top_) {
    if (input.Column == left_ - 1) {
      PreviousOption();
      return std::nullopt;
    }
    if (input.Column == left_ + label_width_) {
      NextOption();
      return std::nullopt;
    }
    if (input.Column >= left_ && input.Column < left_ + label_width_) return KeyCode{0};
  }
  return input.Key;
}

Outcome FieldEditSession::JumpToLetter(char c) {
  using util::FoldMode;
  const uint8_t letter = util::FoldByte(static_cast<uint8_t>(c), FoldMode::kStripAccents);
  for (std::size_t step = 1; step <= options_.size(); ++step) {
    const std::size_t i = (current_ + step) % options_.size();
    const std::string& label = options_[i].Label;
    if (!label.empty() &&
        util::FoldByte(static_cast<uint8_t>(label[0]), FoldMode::kStripAccents) == letter) {
      current_ = i;
      break;
    }
  }
  return Outcome::kGoOn;
}

Outcome FieldEditSession::PreviousOption() {
  current_ = (current_ == 0 ? options_.size() : current_) - 1;
  return Outcome::kGoOn;
}

Outcome FieldEditSession::NextOption() {
  current_ = (current_ + 1) % options_.size();
  return Outcome::kGoOn;
}

Outcome FieldEditSession::CopyLabel() {
  if (Hidden()) return Outcome::kGoOn;
  console_.SetClipboardText(options_[current_].Label);
  return Outcome::kGoOn;
}

}  // namespace texlista::input::field_edit
