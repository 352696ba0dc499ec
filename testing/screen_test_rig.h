// What the tests of the layers above the console build around the code they drive: a scratch
// installation folder (the session's settings files, and whatever other files the test names),
// a session over a fixed clock, a memory console with its Screen and key reader, the operator's
// keys queued or given one step at a time, and the screen read back as UTF-8 text. The criteria,
// pick-list and pop-up rigs are this one with their own parts added.
//
// Also the record files a rig needs: their definitions written as the installation keeps them
// (ddf\NAME.xdf) and records put in through a position block of their own, as another program of
// the suite would.
//
// Header-only, for test and benchmark programs, which link every layer.
#ifndef TEXLISTA_TESTING_SCREEN_TEST_RIG_H_
#define TEXLISTA_TESTING_SCREEN_TEST_RIG_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/memory_console.h"
#include "console/screen.h"
#include "input/key_codes.h"
#include "input/key_reader.h"
#include "platform/environment.h"
#include "recordmanager/protocol.h"
#include "recordmanager/record_manager.h"
#include "session/session.h"
#include "testing/recording_record_manager.h"
#include "testing/temp_dir.h"
#include "util/calendar.h"
#include "util/clock.h"
#include "util/cp850.h"

namespace texlista::testing {

// What the rig's installation holds. Empty texts leave their setting out.
struct RigInstallation {
  std::string_view WorkingDate = "20240105";  // [Sistema] Data of OrvoTerm.ini, yyyymmdd
  std::string_view Language = "CAT";          // [Sistema] Idioma
  std::string_view Colours;                   // [Pantalla] Col1, selected
  std::string_view Title;                     // [Menu] Titol of Sessio.ini
  std::string_view MenuName;                  // [Menu] NomMenu
  // Further files, by their path under the folder, written before the session reads anything.
  std::vector<std::pair<std::string, std::string>> Files = {};
  // Further variables beside KIVROOT and KIVTMP (both the folder).
  std::vector<std::pair<std::string, std::string>> Variables = {};
};

// Writes the installation into `dir` and gives the environment that names it.
inline platform::FixedEnvironment WriteInstallation(const TempDir& dir,
                                                    const RigInstallation& installation) {
  std::string terminal = "[Sistema]\r\n";
  if (!installation.WorkingDate.empty()) {
    terminal += "Data=" + std::string(installation.WorkingDate) + "\r\n";
  }
  terminal += "Idioma=" + std::string(installation.Language) + "\r\n";
  if (!installation.Colours.empty()) {
    terminal += "[Pantalla]\r\nSeleccio=1\r\nCol1=" + std::string(installation.Colours) + "\r\n";
  }
  dir.Write("OrvoTerm.ini", terminal);
  std::string session = "[Menu]\r\n";
  if (!installation.Title.empty()) session += "Titol=" + std::string(installation.Title) + "\r\n";
  if (!installation.MenuName.empty()) {
    session += "NomMenu=" + std::string(installation.MenuName) + "\r\n";
  }
  dir.Write("Sessio.ini", session);
  for (const auto& [path, bytes] : installation.Files) dir.Write(path, bytes);
  platform::FixedEnvironment env{{"KIVROOT", dir.Prefix()}, {"KIVTMP", dir.Prefix()}};
  for (const auto& [name, value] : installation.Variables) env.Set(name, value);
  return env;
}

// The definition file ddf/NAME.xdf of a record file of `record_length` bytes with `keys`, as
// the record layer reads it when it creates the file: the layout's length in two bytes, then the
// layout.
inline std::pair<std::string, std::string> RecordFileDefinition(
    std::string_view base, uint16_t record_length,
    const std::vector<std::vector<KeySegmentLayout>>& keys) {
  const std::string layout = FileSpecificationBytes(record_length, keys);
  return {"ddf/" + std::string(base) + ".xdf",
          std::string{static_cast<char>(layout.size()), static_cast<char>(layout.size() >> 8)} +
              layout};
}

// Puts `records` into the record file at `path` (a system path, extension included) through a
// position block of its own, opened and closed around them.
inline void InsertRecords(recordmanager::RecordManager& engine, const std::string& path,
                          const std::vector<std::string>& records) {
  namespace rm = recordmanager;
  std::array<char, rm::kPositionBlockSize> block{};
  std::array<char, 256> key{};
  path.copy(key.data(), std::min(path.size(), key.size() - 1));
  uint32_t length = 0;
  char owner = 0;
  ASSERT_EQ(engine.Call(rm::kOpOpen, block.data(), &owner, &length, key.data(),
                        static_cast<uint8_t>(path.size()), 0),
            0)
      << path;
  for (std::string record : records) {
    length = static_cast<uint32_t>(record.size());
    EXPECT_EQ(engine.Call(rm::kOpInsert, block.data(), record.data(), &length, key.data(), 255, 0),
              0);
  }
  length = 0;
  EXPECT_EQ(engine.Call(rm::kOpClose, block.data(), &owner, &length, key.data(), 0, 0), 0);
}

// Queues `key` on `console` as the keyboard would give it: a character, or an extended key by
// its scan code.
inline void QueueKeyCode(console::MemoryConsole& console, input::KeyCode key) {
  if (key > 0 && key < 256) {
    console.QueueKey(static_cast<uint8_t>(key));
  } else {
    console.QueueKey(0, static_cast<uint8_t>(static_cast<uint16_t>(key) >> 8));
  }
}

struct ScreenRig {
  explicit ScreenRig(const RigInstallation& installation = {},
                     util::CalendarDate today = {2024, 6, 1})
      : env(WriteInstallation(dir, installation)), clock(today) {}

  void Press(input::KeyCode key) { QueueKeyCode(console, key); }
  void Press(std::initializer_list<input::KeyCode> keys) {
    for (input::KeyCode key : keys) QueueKeyCode(console, key);
  }

  // Queues steps[0] and runs `run`; each time the keys run out, the screen is kept and the next
  // step is queued. The last step must end what `run` runs. Returns the screens kept, in UTF-8.
  std::vector<std::string> ScriptSteps(const std::function<void()>& run,
                                       const std::vector<std::vector<input::KeyCode>>& steps) {
    std::vector<std::string> screens;
    std::size_t next = 0;
    auto queue = [&] {
      if (next == steps.size()) {
        ADD_FAILURE() << "still waiting for keys after the last step";
        Press(input::kEsc);
        return;
      }
      for (input::KeyCode key : steps[next]) QueueKeyCode(console, key);
      ++next;
    };
    console.SetIdleHandler([&] {
      screens.push_back(Screen());
      queue();
    });
    queue();
    run();
    console.SetIdleHandler({});
    EXPECT_EQ(next, steps.size()) << "ended before the last step";
    return screens;
  }

  // Gives one key each time the console waits, as an operator would; `on_wait`, when given, is
  // called first with the number of keys given so far (to look at the screen then).
  void GiveKeys(std::vector<input::KeyCode> keys, std::function<void(std::size_t)> on_wait = {}) {
    script_ = std::move(keys);
    given_ = 0;
    console.SetIdleHandler([this, on_wait = std::move(on_wait)] {
      if (on_wait) on_wait(given_);
      if (given_ < script_.size()) QueueKeyCode(console, script_[given_++]);
    });
  }

  // How many of the keys given by GiveKeys were taken.
  std::size_t KeysGiven() const { return given_; }

  std::string Row(int row) const { return util::ToUtf8(console.RowText(row)); }
  std::string Screen() const { return util::ToUtf8(console.ScreenText()); }
  // Rows `from`..`to`, one per line.
  std::string Rows(int from, int to) const {
    std::string text;
    for (int row = from; row <= to; ++row) text += Row(row) + "\n";
    return text;
  }

  TempDir dir;
  platform::FixedEnvironment env;
  util::FixedClock clock;
  session::Session session{env, clock};
  console::MemoryConsole console;
  console::Screen screen{console, session.Settings()};
  input::KeyReader keys{console};

 private:
  std::vector<input::KeyCode> script_;
  std::size_t given_ = 0;
};

}  // namespace texlista::testing

#endif  // TEXLISTA_TESTING_SCREEN_TEST_RIG_H_
