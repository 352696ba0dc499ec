#include "calculator/calculator_popup.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "calculator/calculator.h"
#include "calculator/state_file.h"
#include "console/message_box.h"
#include "input/screen_scopes.h"
#include "util/cp850.h"

namespace texlista::calculator {
namespace {

// Box characters in code page 850.
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';

constexpr int kBorderRow = 23;  // under the tape
constexpr int kEntryRow = 24;
constexpr int16_t kSaveMessageRow = 12;
constexpr int kBottomRow = 25;

class Popup {
 public:
  Popup(console::Screen& screen, input::KeyReader& keys, session::Session& session,
        CalculatorState state)
      : screen_(screen), keys_(keys), session_(session), calculator_(std::move(state)) {}

  // The key loop; returns the effect that ended it (kEffectFinish or kEffectCancel).
  unsigned Run() {
    while (true) {
      // A move of the window closes it and opens it again in its new place.
      const unsigned effects = RunOpened();
      if (effects != kEffectReopen) return effects;
    }
  }

  const Calculator& Machine() const { return calculator_; }

 private:
  // Keys while the window stands where it is; returns the ending effects or kEffectReopen.
  unsigned RunOpened() {
    const int16_t left = static_cast<int16_t>(Left());
    const input::WindowScope window(screen_.Windows, 1, left, console::kScreenRows,
                                    static_cast<int16_t>(left + kWindowWidth - 1));
    // A pop leaves the colour of the cells it put back.
    screen_.Colours.SelectColour("n");
    DrawTape();
    while (true) {
      DrawEntry();
      const unsigned effects = calculator_.Press(keys_.WaitKey());
      if (effects & (kEffectFinish | kEffectCancel)) return effects;
      if (effects & kEffectBeep) screen_.Console.Beep();
      if (effects & kEffectReopen) return kEffectReopen;
      if (effects & kEffectTape) DrawTape();
    }
  }

  int Left() const { return calculator_.State().LeftColumn; }

  void DrawRow(int row, std::string_view text) {
    screen_.Console.Locate(row, Left());
    screen_.Console.Print(text);
  }

  static std::string Border(char left, char right) {
    return left + std::string(kWindowWidth - 2, kHorizontal) + right;
  }

  std::string Number(double value, bool point, int decimals) {
    return session_.FormatNumber(NumberMask(point, decimals), value);
  }

  void DrawTape() {
    const CalculatorState& state = calculator_.State();
    if (state.TopLine >= kEmptyTape) {
      DrawRow(kBorderRow, Border('\xDA', '\xBF'));
      return;
    }
    DrawRow(state.TopLine - 1, Border('\xDA', '\xBF'));
    for (int line = state.TopLine; line <= kTapeLines; ++line) {
      const TapeLine& tape = state.Line(line);
      DrawRow(line, kVertical + Number(tape.Value, tape.Point, tape.Decimals) + ' ' +
                        tape.Operator + kVertical);
    }
    DrawRow(kBorderRow, Border('\xC3', '\xB4'));
  }

  void DrawEntry() {
    const CalculatorState& state = calculator_.State();
    DrawRow(kEntryRow, kVertical + Number(state.Entry, state.Point, state.Decimals) + ' ' +
                           (calculator_.Error() ? 'E' : ' ') + kVertical);
    DrawRow(kBottomRow, Border('\xC0', '\xD9'));
  }

  console::Screen& screen_;
  input::KeyReader& keys_;
  session::Session& session_;
  Calculator calculator_;
};

}  // namespace

std::string CalculatorPopup(console::Screen& screen, input::KeyReader& keys,
                            input::ActiveKeys& active_keys, session::Session& session) {
  // The key lists keep one saved level only, and the field being edited under the calculator
  // already holds it: the scope keeps a whole copy instead, and puts it back on the way out.
  const input::ActiveKeysScope field_keys(active_keys);
  active_keys.KeyListCommand("e", "");
  const input::ColourScope colour(screen.Colours, "+n");
  // The cursor comes back as the caller had it, not at some default shape.
  const input::CursorShapeScope no_cursor(screen.Console, 0);

  const std::string& terminal_dir = session.Settings().TerminalDir;
  Popup popup(screen, keys, session, LoadCalculatorState(terminal_dir));
  const unsigned ending = popup.Run();
  // Losing the tape costs the operator nothing typed into the field, so the pop-up closes anyway;
  // but the operator hears why the next one will not show this tape.
  if (util::Status saved = SaveCalculatorState(terminal_dir, popup.Machine().State());
      !saved.ok()) {
    std::string message = util::FromUtf8(util::CannotWriteFileText(session.Settings().Language())) +
                          terminal_dir + std::string(kStateFileName) + " (" + saved.reason() + ")";
    console::MessageBox(screen, kSaveMessageRow, message);
    screen.Console.Beep();
    keys.FlushKeys();
    keys.WaitKey();
    screen.Windows.PopWindow();
  }
  return (ending & kEffectFinish) ? popup.Machine().FinishText() : std::string();
}

std::function<std::string()> MakeCalculatorPopup(console::Screen& screen, input::KeyReader& keys,
                                                 input::ActiveKeys& active_keys,
                                                 session::Session& session) {
  return [&screen, &keys, &active_keys, &session] {
    return CalculatorPopup(screen, keys, active_keys, session);
  };
}

}  // namespace texlista::calculator
