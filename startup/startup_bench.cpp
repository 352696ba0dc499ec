// Start-up on the shipped installation in Spanish: session, form with its translations, the
// three record files, the first screen drawn; then Esc ends the run. Through the in-memory
// console, so the figure is the program's own work, not the terminal's.
#include <benchmark/benchmark.h>

#include "console/memory_console.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "startup/program.h"
#include "testing/installation.h"

namespace texlista::startup {
namespace {

class NoListing final : public ListingProgram {
 public:
  ListingResult Run() override { return {ListingOutcome::kMissing, HandOffStatus::Done()}; }
};

void BM_StartUpToFirstScreen(benchmark::State& state) {
  static texlista::testing::Installation installation("SPA");
  if (!installation.Ready()) {
    state.SkipWithError("prepare-installation.sh failed");
    return;
  }
  platform::FixedEnvironment env{{"KIVROOT", installation.Root()},
                                 {"KIVTMP", installation.Tmp()}};
  util::FixedClock clock({2026, 12, 12});
  recordmanager::sqlite::EngineRecordManager record_manager;
  NoListing listing;
  for (auto _ : state) {
    console::MemoryConsole console;
    console.QueueKey(27);  // Esc on the first field, once the screen is drawn
    session::Session session(env, clock);
    auto loaded = LoadProgramForm(session);
    if (!loaded.ok()) {
      state.SkipWithError("the form did not load");
      break;
    }
    benchmark::DoNotOptimize(RunDialogue(session, *loaded, console, record_manager, listing));
  }
}
BENCHMARK(BM_StartUpToFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace texlista::startup
