// Start-up on the shipped installation in Spanish: session, form with its translations, the
// three record files, the first screen drawn; then Esc ends the run. Through the in-memory
// console, so the figure is the program's own work, not the terminal's.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// Reads what the program writes until it has written nothing for `quiet_ms`; false at its end.
bool DrainUntilQuiet(int master, int quiet_ms) {
  char bytes[4096];
  pollfd ready{master, POLLIN, 0};
  while (poll(&ready, 1, quiet_ms) > 0) {
    if (read(master, bytes, sizeof bytes) <= 0) return false;
  }
  return true;
}

// The whole process of the program, as an operator starts it on a terminal: loading its shared
// libraries, the first screen drawn, Esc. The time is the child's CPU time (user and system), and
// max_rss_mb its resident memory at its peak, from the kernel's accounting of the child; the
// wall time waits on the terminal. The program is this build's, or TEXLISTA_BENCH_PROGRAM's (to
// set another build beside it); Arg(1) names an unreachable record server, so that the program
// loads the server engine's module (its message then stands where the form would).
void BM_ProgramProcessStart(benchmark::State& state) {
  static texlista::testing::Installation installation("SPA");
  if (!installation.Ready()) {
    state.SkipWithError("prepare-installation.sh failed");
    return;
  }
  const char* other = std::getenv("TEXLISTA_BENCH_PROGRAM");
  const std::string program = other != nullptr ? other : TEXLISTA_BUILD_ROOT "/texlista";
  std::vector<std::string> variables = {"KIVROOT=" + installation.Root(),
                                        "KIVTMP=" + installation.Tmp(),
                                        "KIVEXE=" + installation.Root(), "TERM=xterm"};
  if (state.range(0) == 1) variables.push_back("TEXLISTA_RECORD_SERVER=host=/nonexistent");
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
  double peak_kb = 0;
  for (auto _ : state) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
      state.SkipWithError("no pseudo terminal");
      break;
    }
    if (pid == 0) {
      execve(arguments[0], arguments, environment.data());
      _exit(127);
    }
    // Esc leaves the form; a message box wants a key first.
    bool running = true;
    for (const char* key : {"\x1b", "\r", "\x1b"}) {
      running = DrainUntilQuiet(master, 150) && write(master, key, 1) == 1;
      if (!running) break;
    }
    if (running) DrainUntilQuiet(master, 2000);
    close(master);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
      state.SkipWithError(("the program did not run: " + program).c_str());
      break;
    }
    state.SetIterationTime(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    peak_kb = std::max(peak_kb, double(usage.ru_maxrss));
  }
  state.counters["max_rss_mb"] = peak_kb / 1024;
}
// A start waits ~0.3 s on the terminal: a fixed count keeps the run short.
BENCHMARK(BM_ProgramProcessStart)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace texlista::startup
