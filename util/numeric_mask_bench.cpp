/*
 * Times FormatNumber through a short field mask and a wider amount mask with the default display
 * characters, each iteration formatting the next of the same eight values in turn, so every
 * benchmark run mixes all of them.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "util/numeric_mask.h"

namespace texlista::util {
namespace {

// Field values and calculator results: small, negative, with decimals to round, too wide.
constexpr std::array<double, 8> kValues = {5, 0, -5, 234, 999.6, 1234.5, -1234567.891, 0.005};

void FormatThrough(benchmark::State& state, const char* mask) {
  const NumberDisplay display;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatNumber(mask, kValues[i], display));
    i = (i + 1) % kValues.size();
  }
  // One item per FormatNumber call, so the reported rate is numbers formatted per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatNumberField(benchmark::State& state) { FormatThrough(state, "ZZ9"); }
BENCHMARK(BM_FormatNumberField);

void BM_FormatNumberAmount(benchmark::State& state) { FormatThrough(state, "Z,ZZZ,ZZ9.99"); }
BENCHMARK(BM_FormatNumberAmount);

}  // namespace
}  // namespace texlista::util
