// What the record layer's tests build around a RecordFiles: a memory console and its screen, a
// recording record manager, a scratch root folder, and the program's end and random source
// captured instead of taken from the process.
#ifndef TEXLISTA_RECORDS_RECORD_FILES_TEST_RIG_H_
#define TEXLISTA_RECORDS_RECORD_FILES_TEST_RIG_H_

#include <deque>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "records/record_files.h"
#include "session/session_settings.h"
#include "testing/recording_record_manager.h"
#include "testing/temp_dir.h"
#include "util/cp850.h"

namespace texlista::records {

inline session::SessionSettings RigSettings(const testing::TempDir& dir, std::string language) {
  session::SessionSettings settings;
  settings.RootDir = dir.Prefix();
  settings.TmpDir = dir.Prefix();
  settings.ColourTable = session::ParseColourString(session::kDefaultColours);
  settings.LanguageCode = std::move(language);
  return settings;
}

// The screen a message box on `row` leaves on an empty console, as UTF-8 text.
inline std::string BoxScreen(int16_t row, std::string_view utf8_text) {
  testing::TempDir dir;
  const session::SessionSettings settings = RigSettings(dir, "CAT");
  console::MemoryConsole console;
  console::Screen screen(console, settings);
  std::string message = util::FromUtf8(utf8_text);
  console::MessageBox(screen, row, message);
  return util::ToUtf8(console.ScreenText());
}

struct RecordFilesRig {
  explicit RecordFilesRig(std::string language = "CAT")
      : settings(RigSettings(dir, std::move(language))) {
    files.SetEndProgram([this](int code) { exit_codes.push_back(code); });
    files.SetRandomSource([this] {
      if (randoms.empty()) return 0.0;
      const double r = randoms.front();
      randoms.pop_front();
      return r;
    });
  }

  std::string Screen() const { return util::ToUtf8(console.ScreenText()); }

  testing::TempDir dir;
  session::SessionSettings settings;
  console::MemoryConsole console;
  console::Screen screen{console, settings};
  testing::RecordingRecordManager manager;
  RecordFiles files{manager, screen, settings};
  std::vector<int> exit_codes;
  std::deque<double> randoms;
};

}  // namespace texlista::records

#endif  // TEXLISTA_RECORDS_RECORD_FILES_TEST_RIG_H_
