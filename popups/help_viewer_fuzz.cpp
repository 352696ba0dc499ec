// Arbitrary bytes as a help page, drawn by the viewer into a memory console while the operator
// pages through it every way the viewer knows, then leaves: nothing is drawn outside the screen,
// and Esc always closes the viewer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/memory_console.h"
#include "console/screen.h"
#include "input/key_codes.h"
#include "platform/environment.h"
#include "popups/help.h"
#include "popups/process_runner.h"
#include "session/session.h"
#include "util/clock.h"

namespace {

namespace popups = texlista::popups;
namespace input = texlista::input;

class NoProcesses final : public popups::ProcessRunner {
 public:
  bool CanRun(std::string_view) const override { return false; }
  int Run(std::string_view, const std::vector<std::string>&) override { return -1; }
};

void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An installation root with the settings the viewer's colours and language come from.
struct Root {
  Root() {
    std::filesystem::create_directories(folder / "AJUDA");
    Write(folder / "OrvoTerm.ini",
          "[Sistema]\r\nData=20240105\r\nIdioma=CAT\r\n[Pantalla]\r\nSeleccio=1\r\n"
          "Col1=14010701010701070003\r\n");
    Write(folder / "Sessio.ini", "[Menu]\r\nNomMenu=TEXLISTA\r\n");
  }
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("help_viewer_fuzz." + std::to_string(::getpid()));
  std::string prefix = folder.string() + "/";
  texlista::platform::FixedEnvironment env{{"KIVROOT", prefix}, {"KIVTMP", prefix}};
  texlista::util::FixedClock clock{{2025, 6, 15}};
  texlista::session::Session session{env, clock};
};

void Press(texlista::console::MemoryConsole& console, input::KeyCode key) {
  if (key > 0 && key < 256) {
    console.QueueKey(static_cast<uint8_t>(key));
  } else {
    console.QueueKey(0, static_cast<uint8_t>(static_cast<uint16_t>(key) >> 8));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Root* root = new Root;
  Write(root->folder / "AJUDA" / "FUZZ.HLP",
        std::string_view(reinterpret_cast<const char*>(data), size));

  texlista::console::MemoryConsole console;
  texlista::console::Screen screen{console, root->session.Settings()};
  NoProcesses runner;
  const auto help = popups::MakeHelp(screen, root->session, root->env, runner,
                                     root->prefix + "AJUDA\\");
  // Keys are queued once the viewer waits for them: the script ends with Esc, and a viewer that
  // still waits after it has not left.
  int idle = 0;
  console.SetIdleHandler([&] {
    if (++idle > 1) std::abort();
    for (const input::KeyCode key : {input::kPgDn, input::kDown, input::kPgDn, input::kEnd,
                                     input::kUp, input::kPgUp, input::kDown, input::kHome,
                                     input::kUp, input::kPgUp, input::kEnd, input::kPgDn,
                                     input::kDown, input::kEsc}) {
      Press(console, key);
    }
  });
  help("FUZZ");
  if (idle != 1 || console.PendingInput() != 0) std::abort();
  return 0;
}
