#include "forms/dialogue.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>

#include "input/field_editor.h"
#include "input/screen_scopes.h"
#include "util/text.h"

namespace texlista::forms {
namespace {

using input::KeyCode;

// A key list may translate a key into 2 to close the screen, as End does.
constexpr KeyCode kCloseCode = 2;

bool IsOneOf(KeyCode key, std::initializer_list<KeyCode> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// One running call of ScreenDialogue.
class Dialogue {
 public:
  Dialogue(DialogueContext& context, int16_t screen, bool continuation)
      : context_(context), form_(context.Form), s_(screen), continuation_(continuation) {
    for (int16_t j = 1; j <= Definition().FieldCount; ++j) {
      if (!Editable(j)) continue;
      if (last_ == 0) first_ = j;
      last_ = j;
    }
    if (last_ == 0) first_ = static_cast<int16_t>(Definition().FieldCount + 1);
  }

  void Run(KeyCode& key) {
    std::optional<input::WindowScope> window;
    OpenWindow(window);
    context_.Hooks.DrawScreen(s_);
    for (;;) {
      VisitFields(key);
      // With no field to go back to, a screen that asks to be kept would ask again for ever.
      if (context_.Hooks.ValidateCriteria(s_, key) || first_ > last_) break;
    }
  }

 private:
  const Screen& Definition() const { return form_.GetScreen(s_); }
  const Field& FieldAt(int16_t f) const { return form_.GetField(s_, f); }
  bool Editable(int16_t f) const { return !FieldAt(f).Has(kDisplayOnly); }
  bool HasWindow() const { return Definition().WindowTop != 0; }

  // The screen's own framed window, when it has one; popped when `window` goes.
  void OpenWindow(std::optional<input::WindowScope>& window) {
    if (!HasWindow()) return;
    const Screen& screen = Definition();
    const input::ColourScope frame_colour(context_.Screen.Colours, "+n");
    window.emplace(context_.Screen.Windows, screen.WindowTop, screen.WindowLeft,
                   screen.WindowBottom, screen.WindowRight);
    context_.Screen.Windows.DrawFrame(console::kFrameDouble);
  }

  void VisitFields(KeyCode& key) {
    int16_t current = first_;
    while (current >= first_ && current <= last_) {
      Visit(current, key);
      if (!Move(current, key)) return;
    }
  }

  void Visit(int16_t f, KeyCode& key) {
    input::ActiveKeys& active = context_.ActiveKeys;
    const input::KeyLevelScope level(active);
    active.KeyListCommand("ea", Definition().KeyList);
    // F1 always ends an edit, whatever the screen's keys, so help is there on every field.
    active.Append({input::kF1});
    const Field& field = FieldAt(f);
    const bool starts_blank = field.Has(kStartBlank) || field.Has(kHidden);
    std::string text = starts_blank ? std::string(static_cast<std::size_t>(field.Width), ' ')
                                    : field.Value;
    if (field.Has(kHidden)) active.KeyListCommand("h", "");
    const input::OnExit unmask([&active, &field] {
      if (field.Has(kHidden)) active.KeyListCommand("v", "");
    });
    // A display-only field keeps the key that brought the dialogue here, so the move that follows
    // passes over it in the direction of travel.
    if (!field.Has(kDisplayOnly)) {
      if (field.TrailWidth != 0) {
        context_.Screen.Windows.LocateInWindow(field.Row, ValueColumn(field) + field.Width);
        ClearTrail(field);
      }
      EditUntilAccepted(f, text, key);
    }
  }

  // The trailing area is cleared as the screen was, in the normal colour: in the field's colour it
  // would stay painted once the field was left, although nothing is shown there.
  void ClearTrail(const Field& field) {
    const console::ColourScope normal(context_.Screen.Colours, "n");
    context_.Screen.Console.PrintBlanks(field.TrailWidth);
  }

  // The editor shows an option field's left arrow on the last cell of its label and blanks it in
  // the field's colour when the edit ends; the label's cell is put back as the screen drew it.
  void RestoreLabelEnd(const Field& field) {
    if (field.OptionList.empty() || field.Label.empty()) return;
    const console::ColourScope normal(context_.Screen.Colours, "n");
    context_.Screen.Windows.LocateInWindow(field.Row, ValueColumn(field) - 1);
    context_.Screen.Console.Print(std::string_view(field.Label).substr(field.Label.size() - 1));
  }

  static int16_t ValueColumn(const Field& field) {
    return static_cast<int16_t>(field.Column + static_cast<int>(field.Label.size()));
  }

  void EditUntilAccepted(int16_t f, std::string& text, KeyCode& key) {
    const input::FieldEditorContext editor{context_.Screen, context_.Keys, context_.ActiveKeys};
    for (;;) {
      const Field& field = FieldAt(f);
      context_.Keys.SetOptionList(field.OptionList);
      int16_t cursor = 1;
      if (field.Has(kCursorAtEnd)) {
        cursor = static_cast<int16_t>(util::TrimTrailingBlanks(text).size() + 1);
      }
      input::FieldEditResult edited = input::EditField(
          editor, {std::move(text), field.Row, ValueColumn(field), field.LineWidth, cursor});
      text = std::move(edited.Value);
      key = edited.Key;
      RestoreLabelEnd(field);
      if (!EndEdit(f, text, key)) return;
      context_.Screen.Console.Beep();
    }
  }

  // Acts on the key that ended an edit; true when the text was rejected and is to be edited again.
  bool EndEdit(int16_t f, std::string& text, KeyCode& key) {
    const Field& field = FieldAt(f);
    if (key == input::kF1) {
      const std::string_view topic = util::TrimTrailingBlanks(context_.MenuName);
      if (!topic.empty()) context_.Hooks.ShowHelp(topic);
      key = 0;
      return false;
    }
    if (key == input::kF4) {
      key = 0;
      return field.BrowseList > 0 && !PickFromList(f, key);
    }
    if (field.TrailWidth != 0) {
      context_.Screen.Windows.LocateInWindow(field.Row, ValueColumn(field));
      // A hidden field's text must not appear, not even for the moment before it is stored.
      if (field.Has(kHidden)) {
        context_.Screen.Console.PrintBlanks(static_cast<int>(text.size()));
      } else {
        context_.Screen.Console.Print(text);
      }
      ClearTrail(field);
    }
    if (key == input::kEsc) {
      context_.Hooks.ShowFieldValue(s_, f);
      return false;
    }
    const bool starts_blank = field.Has(kStartBlank) || field.Has(kHidden);
    if (starts_blank && util::IsAllOf(text, ' ')) {
      std::string kept = field.Value.substr(0, text.size());
      kept.resize(text.size(), ' ');
      text = kept;
    }
    return !context_.Hooks.StoreFieldValue(s_, text, f, key);
  }

  // F4: runs the field's list until a pick is taken; false when the operator left without one.
  // The field number is this call's own, so the storing of the pick cannot move it: a pick always
  // advances, or finishes the screen from its last field when there is nowhere to continue.
  bool PickFromList(int16_t f, KeyCode& key) {
    int16_t list = FieldAt(f).BrowseList;
    for (;;) {
      if (!context_.Hooks.RunBrowseList(list)) return false;
      const int16_t saved_list = list;
      context_.Hooks.TakeBrowseChoice(list, s_, f);
      // A list number set to 0 asks for the list again.
      if (list == 0) {
        list = saved_list;
        continue;
      }
      const bool finishes = f == Definition().FieldCount && Definition().NextScreen == 0;
      key = finishes ? input::kEnter : input::kDown;
      return true;
    }
  }

  // Moves `current` by the key that ended the visit of field `current`; false to leave.
  bool Move(int16_t& current, KeyCode& key) {
    const int16_t f = current;
    switch (key) {
      case input::kPgUp:
        current = first_;
        return true;
      case input::kPgDn:
        current = last_;
        return true;
      case input::kEnd:
      case kCloseCode:
        return false;
      case input::kEsc:
        if (f <= first_) return false;
        current = first_;
        return true;
      case input::kEnter:
      case input::kDown:
      case input::kF2:
        if ((f == last_ || key == input::kF2) && CanContinue()) return !RunContinuation(key);
        if (key == input::kEnter || (key == input::kDown && f < last_)) ++current;
        return true;
      case input::kUp:
        if (f > first_) {
          --current;
        } else if (continuation_) {
          key = input::kEsc;
          return false;
        }
        return true;
      case 0:
        return true;
      default:
        if (key < 0) {
          current = HitField(key).value_or(current);
          return true;
        }
        return false;
    }
  }

  bool CanContinue() const {
    const int16_t next = Definition().NextScreen;
    const auto& running = context_.RunningScreens;
    return next > 0 && next <= form_.ScreenCount() &&
           std::find(running.begin(), running.end(), next) == running.end();
  }

  // True when the parent is to leave too, with the key the continuation ended with.
  bool RunContinuation(KeyCode& key) {
    int16_t next = static_cast<int16_t>(-Definition().NextScreen);
    ScreenDialogue(context_, next, key);
    return IsOneOf(key, {input::kPgUp, input::kPgDn, input::kEnd, kCloseCode, input::kEnter,
                         input::kDown, input::kUp});
  }

  // A click comes as -(column * 100 + row) on the console; the label and the trailing area of a
  // field are part of what selects it.
  std::optional<int16_t> HitField(KeyCode key) const {
    const int position = -static_cast<int>(key);
    const Screen& screen = Definition();
    const int r = position % 100 - screen.WindowTop;
    const int c = position / 100 - screen.WindowLeft;
    for (int16_t j = 1; j <= screen.FieldCount; ++j) {
      const Field& field = FieldAt(j);
      if (field.Has(kDisplayOnly)) continue;
      const int lines = field.LineWidth != 0 ? field.Width / field.LineWidth : 1;
      const int line_length = field.LineWidth != 0 ? field.LineWidth : field.Width;
      const int right = ValueColumn(field) + line_length + field.TrailWidth;
      if (field.Row <= r && r < field.Row + lines && field.Column <= c && c < right) return j;
    }
    return std::nullopt;
  }

  DialogueContext& context_;
  FormDefinition& form_;
  const int16_t s_;
  const bool continuation_;
  int16_t first_ = 1;
  int16_t last_ = 0;
};

}  // namespace

void ScreenDialogue(DialogueContext& context, int16_t& screen, input::KeyCode& key) {
  const bool continuation = screen < 0;
  const int absolute = std::abs(static_cast<int>(screen));
  if (absolute < 1 || absolute > context.Form.ScreenCount()) return;
  screen = static_cast<int16_t>(absolute);
  context.RunningScreens.push_back(screen);
  Dialogue(context, screen, continuation).Run(key);
  context.RunningScreens.pop_back();
}

}  // namespace texlista::forms
