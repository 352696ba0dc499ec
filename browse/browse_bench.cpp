// The texts list over a file of 1,000 and of 1,000,000 records: the first page, and each PgDn.
// Rows are fetched only as far as the operator moves, so both should not depend on the file's
// size; the two sizes run side by side to show it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "browse/browse_test_rig.h"
#include "recordmanager/engine_test_util.h"

namespace texlista::browse {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPagesPerRun = 20;

// A rig whose texts file holds `count` records in groups of 100, loaded in one transaction.
BrowseRig& RigOf(int count) {
  static std::map<int, std::unique_ptr<BrowseRig>> rigs;
  auto& rig = rigs[count];
  if (rig) return *rig;
  rig = std::make_unique<BrowseRig>();
  namespace rm = recordmanager;
  rm::testing::Block loader;
  // Normal mode: the rig holds the file open already, as the program would.
  if (loader.Open(rig->Path("Textos") + ".dat") != 0) std::abort();
  std::string none;
  loader.Call(rm::kOpBeginTransaction, none);
  for (int n = 0; n < count; ++n) {
    const std::string number = std::to_string(100000000 + n).substr(1);
    std::string group = "G", name = "T", description = "Text number ";
    group += number.substr(0, 6);
    name += number.substr(1);
    description += number;
    loader.Insert(TextRecord(group, name, description));
  }
  if (loader.Call(rm::kOpEndTransaction, none) != 0) std::abort();
  loader.Close();
  return *rig;
}

void BM_TextListFirstPage(benchmark::State& state) {
  BrowseRig& rig = RigOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const auto start = Clock::now();
    Clock::time_point shown;
    rig.GiveKeys({input::kEsc}, [&](std::size_t) { shown = Clock::now(); });
    rig.Run(4);
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
  }
}
BENCHMARK(BM_TextListFirstPage)->Arg(1000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The time from one wait for a key to the next, over PgDn.
void BM_TextListPageDown(benchmark::State& state) {
  BrowseRig& rig = RigOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<input::KeyCode> keys(kPagesPerRun, input::kPgDn);
    keys.push_back(input::kEsc);
    Clock::time_point first, last;
    rig.GiveKeys(keys, [&](std::size_t given) {
      if (given == 0) first = Clock::now();
      if (given == kPagesPerRun) last = Clock::now();
    });
    rig.Run(4);
    state.SetIterationTime(std::chrono::duration<double>(last - first).count() / kPagesPerRun);
  }
}
// Each iteration opens the list afresh, far longer than the PgDn it times: a fixed count keeps
// the run short.
BENCHMARK(BM_TextListPageDown)->Arg(1000)->Arg(1000000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace texlista::browse
