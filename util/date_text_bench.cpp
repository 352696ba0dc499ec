/*
 * Times the four date-text functions with Google Benchmark, each on fixed inputs so runs can be
 * compared: numeric and long formatting of one date, parsing four typed forms in turn, and
 * checking a leap day.
 */
#include <benchmark/benchmark.h>

#include "util/date_text.h"

namespace texlista::util {
namespace {

void BM_FormatDateNumeric(benchmark::State& state) {
  const PackedDate date = PackDate(2024, 1, 5);
  const DateDisplay display;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatDate(date, kDateStyleNumeric, "dma", display, "CAT"));
  }
}
BENCHMARK(BM_FormatDateNumeric);

// 1 April in Occitan takes the long style's elided d' form, the path the numeric benchmark never
// reaches.
void BM_FormatDateLong(benchmark::State& state) {
  const PackedDate date = PackDate(2024, 4, 1);
  const DateDisplay display;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatDate(date, kDateStyleLong, "dma", display, "OCI"));
  }
}
BENCHMARK(BM_FormatDateLong);

void BM_ParseDate(benchmark::State& state) {
  const char* const texts[] = {"5/1/24", "05012024", "31-12-1999", "050124"};
  size_t i = 0;
  for (auto _ : state) {
    // i++ & 3 steps through indexes 0, 1, 2, 3, 0, ... and so always stays inside the four-element
    // array.
    benchmark::DoNotOptimize(ParseDate(texts[i++ & 3], 2024));
  }
}
BENCHMARK(BM_ParseDate);

void BM_CheckDateText(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckDateText("29/2/2024", 2024));
  }
}
BENCHMARK(BM_CheckDateText);

}  // namespace
}  // namespace texlista::util
