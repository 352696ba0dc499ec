// `recfile load` of a million 64-byte records: the size of the largest files the system is fed
// with. It must stay under 15 s on the installers' machines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/temp_dir.h"
#include "tools/recfile.h"

namespace texlista::tools {
namespace {

constexpr int kRecords = 1000000;

// 64-byte records under one unique 8-byte key: a header and one segment.
std::string Definition() {
  const unsigned char bytes[] = {32, 0,                                      // length
                                 64, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header
                                 1,  0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // key 0
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void BM_LoadMillionRecords(benchmark::State& state) {
  testing::TempDir dir;
  dir.Write("big.xdf", Definition());
  {
    std::ofstream input(dir.Path() / "big.seq", std::ios::binary);
    char record[80];
    for (int i = 0; i < kRecords; ++i) {
      std::snprintf(record, sizeof record, "64,%08d%056d\r\n", i, i);
      input.write(record, 3 + 64 + 2);
    }
  }
  std::ostringstream out;
  std::ostringstream err;
  RecfileIo io{out, err};
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(dir.Path() / "big.dat");
    RunRecfile({"create", dir.Prefix() + "big.dat", dir.Prefix() + "big.xdf"}, io);
    state.ResumeTiming();
    if (RunRecfile({"load", dir.Prefix() + "big.dat", dir.Prefix() + "big.seq"}, io) != 0) {
      state.SkipWithError(err.str().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_LoadMillionRecords)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace texlista::tools
