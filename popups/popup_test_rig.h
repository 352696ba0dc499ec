// What the pop-up tests build: a scratch installation whose terminal settings the test chooses
// (working date, language, colours, environment), a session on a fixed clock, a memory console
// with its Screen, and a way to script the operator's keys with a look at the screen in between.
#ifndef TEXLISTA_POPUPS_POPUP_TEST_RIG_H_
#define TEXLISTA_POPUPS_POPUP_TEST_RIG_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/memory_console.h"
#include "console/screen.h"
#include "input/key_codes.h"
#include "platform/environment.h"
#include "session/session.h"
#include "testing/temp_dir.h"
#include "util/clock.h"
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

inline platform::FixedEnvironment PreparePopupRoot(const testing::TempDir& dir,
                                                   const TerminalSettings& settings) {
  std::string terminal = "[Sistema]\r\n";
  if (!settings.Data.empty()) terminal += "Data=" + std::string(settings.Data) + "\r\n";
  terminal += "Idioma=" + std::string(settings.Language) + "\r\n";
  terminal += "[Pantalla]\r\nSeleccio=1\r\nCol1=" + std::string(kTestColours) + "\r\n";
  dir.Write("OrvoTerm.ini", terminal);
  dir.Write("Sessio.ini", "[Menu]\r\nNomMenu=TEXLISTA\r\n");
  platform::FixedEnvironment env{{"KIVROOT", dir.Prefix()}, {"KIVTMP", dir.Prefix()}};
  if (settings.Windows) env.Set("WINDIR", "C:\\WINDOWS");
  if (!settings.Comspec.empty()) env.Set("COMSPEC", std::string(settings.Comspec));
  return env;
}

struct PopupRig {
  explicit PopupRig(const TerminalSettings& settings = {})
      : env(PreparePopupRoot(dir, settings)) {}

  void Press(input::KeyCode key) {
    if (key > 0 && key < 256) {
      console.QueueKey(static_cast<uint8_t>(key));
    } else {
      console.QueueKey(0, static_cast<uint8_t>(static_cast<uint16_t>(key) >> 8));
    }
  }

  // Queues steps[0] and runs `run`; each time the keys run out, the screen is kept and the next
  // step is queued. The last step must end the pop-up. Returns the screens kept, in UTF-8.
  std::vector<std::string> Script(const std::function<void()>& run,
                                  const std::vector<std::vector<input::KeyCode>>& steps) {
    std::vector<std::string> screens;
    std::size_t next = 0;
    auto queue = [&] {
      if (next == steps.size()) {
        ADD_FAILURE() << "the pop-up is still open after the last step";
        Press(input::kEsc);
        return;
      }
      for (input::KeyCode key : steps[next]) Press(key);
      ++next;
    };
    console.SetIdleHandler([&] {
      screens.push_back(util::ToUtf8(console.ScreenText()));
      queue();
    });
    queue();
    run();
    console.SetIdleHandler({});
    EXPECT_EQ(next, steps.size()) << "the pop-up ended before the last step";
    return screens;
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

  testing::TempDir dir;
  platform::FixedEnvironment env;
  util::FixedClock clock{{2025, 6, 15}};
  session::Session session{env, clock};
  console::MemoryConsole console;
  console::Screen screen{console, session.Settings()};
};

}  // namespace texlista::popups

#endif  // TEXLISTA_POPUPS_POPUP_TEST_RIG_H_
