#include <benchmark/benchmark.h>

#include "console/memory_console.h"
#include "console/window_stack.h"
#include "testing/temp_dir.h"

namespace texlista::console {
namespace {

// The largest window there is: every cell saved to the stack file and put back.
void BM_FullScreenPushAndPop(benchmark::State& state) {
  testing::TempDir dir;
  MemoryConsole console;
  WindowStack windows(console, dir.Prefix());
  for (auto _ : state) {
    windows.PushWindow(1, 1, kScreenRows, kScreenColumns);
    windows.PopWindow();
  }
}
BENCHMARK(BM_FullScreenPushAndPop)->Unit(benchmark::kMicrosecond);

// A message-box sized window over one already open, so the file is kept rather than removed.
void BM_NestedSmallPushAndPop(benchmark::State& state) {
  testing::TempDir dir;
  MemoryConsole console;
  WindowStack windows(console, dir.Prefix());
  windows.PushWindow(1, 1, kScreenRows, kScreenColumns);
  for (auto _ : state) {
    windows.PushWindow(9, 25, 11, 56);
    windows.PopWindow();
  }
  windows.PopWindow();
}
BENCHMARK(BM_NestedSmallPushAndPop)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace texlista::console
