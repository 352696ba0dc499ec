// What the pop-up tests build: the shared screen rig (testing/) on an installation whose terminal
// settings the test chooses (working date, language, environment), in colours that all differ,
// and a look at a part of a screen kept between the operator's keys.
#ifndef TEXLISTA_POPUPS_POPUP_TEST_RIG_H_
#define TEXLISTA_POPUPS_POPUP_TEST_RIG_H_

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "input/key_codes.h"
#include "testing/screen_test_rig.h"
#include "util/cp850.h"

namespace texlista::popups {

// Colour slots that all differ, so that a cell's attribute tells its display command:
// h 14 on 1, n 7 on 1, r 1 on 7, u 0 on 3.
inline constexpr std::string_view kTestColours = "14010701010701070003";
inline constexpr uint8_t kAttributeH = 0x1E;
inline constexpr uint8_t kAttributeN = 0x17;
inline constexpr uint8_t kAttributeR = 0x71;
inline constexpr uint8_t kAttributeU = 0x30;

struct TerminalSettings {
  std::string_view Data = "20240105";  // empty: no working date at all
  std::string_view Language = "CAT";
  bool Windows = false;
  std::string_view Comspec;
};

inline TerminalSettings WorkingDate(std::string_view data) {
  TerminalSettings settings;
  settings.Data = data;
  return settings;
}

inline TerminalSettings Language(std::string_view language) {
  TerminalSettings settings;
  settings.Language = language;
  return settings;
}

inline testing::RigInstallation PopupInstallation(const TerminalSettings& settings) {
  testing::RigInstallation installation;
  installation.WorkingDate = settings.Data;
  installation.Language = settings.Language;
  installation.Colours = kTestColours;
  installation.MenuName = "TEXLISTA";
  if (settings.Windows) installation.Variables.emplace_back("WINDIR", "C:\\WINDOWS");
  if (!settings.Comspec.empty()) {
    installation.Variables.emplace_back("COMSPEC", std::string(settings.Comspec));
  }
  return installation;
}

struct PopupRig : testing::ScreenRig {
  explicit PopupRig(const TerminalSettings& settings = {})
      : ScreenRig(PopupInstallation(settings), {2025, 6, 15}) {}

  // Queues steps[0] and runs `run`; each time the keys run out, the screen is kept and the next
  // step is queued. The last step must end the pop-up. Returns the screens kept, in UTF-8.
  std::vector<std::string> Script(const std::function<void()>& run,
                                  const std::vector<std::vector<input::KeyCode>>& steps) {
    return ScriptSteps(run, steps);
  }

  // Rows top-bottom, columns left-right of a screen kept by Script (UTF-8), one line a row.
  static std::string Area(const std::string& screen, int top, int left, int bottom, int right) {
    std::string out;
    int row = 1;
    std::size_t start = 0;
    while (start <= screen.size()) {
      const std::size_t end = std::min(screen.find('\n', start), screen.size());
      if (row >= top && row <= bottom) {
        std::string line = util::FromUtf8(screen.substr(start, end - start));
        line.resize(static_cast<std::size_t>(right), ' ');
        out += util::ToUtf8(line.substr(static_cast<std::size_t>(left - 1))) + "\n";
      }
      start = end + 1;
      ++row;
    }
    return out;
  }
};

}  // namespace texlista::popups

#endif  // TEXLISTA_POPUPS_POPUP_TEST_RIG_H_
