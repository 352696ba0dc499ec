// What the terminal receives: the real program on the shipped installation, on a pseudo terminal
// whose other side this benchmark reads and counts, typed at key by key as an operator would.
// Each step is reported in bytes written, beside its lower bound: the cells it changed on the
// screen (as a terminal emulator fed the same bytes shows them), each of which costs at least one
// byte. The steps: the first paint, moving to the next field, opening and closing the property
// pick list, the calendar and the calculator, and ten letters typed into a field (per letter).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/installation.h"
#include "testing/pty_child.h"

namespace texlista::startup {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
// How long the program must stay silent for a step's output to count as complete; the lone Esc
// the program waits on to tell it from a longer sequence takes less.
constexpr int kQuietMs = 250;

// A terminal emulator fed what the program writes, for the cells each step changed.
class Screen {
 public:
  Screen() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    shown_ = Cells();
  }
  ~Screen() { vterm_free(vt_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Takes the bytes in; returns how many cells now look different.
  int Take(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    const std::vector<uint64_t> now = Cells();
    int changed = 0;
    for (std::size_t i = 0; i < now.size(); ++i) changed += now[i] != shown_[i] ? 1 : 0;
    shown_ = now;
    return changed;
  }

 private:
  static uint32_t ColourOf(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 1u << 30;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return (1u << 24) | (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
  }

  // Each cell as its character, colours and brightness in one number.
  std::vector<uint64_t> Cells() const {
    std::vector<uint64_t> cells;
    cells.reserve(kRows * kColumns);
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        const uint64_t character = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        const uint64_t colours =
            (static_cast<uint64_t>(ColourOf(cell.fg)) * 31 + ColourOf(cell.bg)) * 4 +
            cell.attrs.bold * 2 + cell.attrs.reverse;
        cells.push_back(character * 1000003 ^ colours);
      }
    }
    return cells;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  std::vector<uint64_t> shown_;
};

struct Step {
  long Bytes = 0;
  long Cells = 0;
};

// Types `keys` and waits for the program to finish answering.
Step Press(const testing::PtyChild& program, Screen& screen, const std::string& keys) {
  program.Write(keys);
  const std::string out = program.ReadUntilQuiet(kQuietMs);
  return {static_cast<long>(out.size()), screen.Take(out)};
}

void Report(benchmark::State& state, const std::string& name, Step step, double per = 1) {
  state.counters[name + "_bytes"] = static_cast<double>(step.Bytes) / per;
  state.counters[name + "_cells"] = static_cast<double>(step.Cells) / per;
}

void BM_TerminalBytesOfTheCriteria(benchmark::State& state) {
  static texlista::testing::Installation installation("CAT");
  if (!installation.Ready()) {
    state.SkipWithError("prepare-installation.sh failed");
    return;
  }
  for (auto _ : state) {
    auto program = texlista::testing::PtyChild::Start([&]() -> int {
      if (chdir(installation.Root().c_str()) != 0) return 126;
      setenv("KIVROOT", installation.Root().c_str(), 1);
      setenv("KIVTMP", installation.Tmp().c_str(), 1);
      setenv("KIVEXE", installation.Root().c_str(), 1);
      setenv("TERM", "xterm", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      execl(TEXLISTA_BUILD_ROOT "/texlista", "texlista", static_cast<char*>(nullptr));
      return 127;
    });
    if (program == nullptr) {
      state.SkipWithError("no pseudo terminal");
      return;
    }
    Screen screen;
    const std::string first = program->ReadUntilQuiet(kQuietMs * 4);
    Report(state, "first_paint", {static_cast<long>(first.size()), screen.Take(first)});
    if (first.find("Llistat de textos") == std::string::npos) {
      state.SkipWithError("the program did not show its first screen");
      return;
    }
    // From the date to the first property, which has the pick list.
    Report(state, "next_field", Press(*program, screen, "\r"));
    Report(state, "property_list_open", Press(*program, screen, "\x1bOS"));  // F4
    Report(state, "property_list_close", Press(*program, screen, "\x1b"));
    Report(state, "calendar_open", Press(*program, screen, "\x1b" "c"));  // Alt+C
    Report(state, "calendar_close", Press(*program, screen, "\x1b"));
    Report(state, "calculator_open", Press(*program, screen, "\x1b" "x"));  // Alt+X
    Report(state, "calculator_close", Press(*program, screen, "\x1b"));
    // Back on the date, whose ten places take any letter while it is edited.
    Press(*program, screen, "\x1b[A");
    Step letters;
    for (char letter = 'a'; letter < 'a' + 10; ++letter) {
      const Step one = Press(*program, screen, std::string(1, letter));
      letters.Bytes += one.Bytes;
      letters.Cells += one.Cells;
    }
    Report(state, "letter", letters, 10);
  }
}
BENCHMARK(BM_TerminalBytesOfTheCriteria)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace texlista::startup
