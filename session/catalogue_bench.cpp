// A start-up's lookups (120 labels spread over the file, in Spanish) in catalogues of 10,000 and
// 100,000 entries: by a fresh catalogue, which reads and indexes the file once, beside the scan
// of the whole file from its top for every label that the catalogue did before, in the same run.
// And one lookup in a catalogue already read.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/files.h"
#include "session/catalogue.h"
#include "testing/temp_dir.h"

namespace texlista::session {
namespace {

constexpr int kLabels = 120;

std::string KeyOf(int i) { return "Etiqueta n\xA3mero " + std::to_string(i) + " de la pantalla"; }

struct CatalogueFixture {
  testing::TempDir root;
  int entries;

  explicit CatalogueFixture(int count) : entries(count) {
    std::string content;
    for (int i = 0; i < entries; ++i) {
      const std::string key = KeyOf(i);
      content += "\"" + key + "\",\"gl " + key + "\",\"oc " + key + "\",\"es " + key + "\"\r\n";
    }
    root.Write("LOCALE/TEXLISTA.LNG", content);
  }
  std::string Label(int i) const { return KeyOf(i * (entries / kLabels)); }
};

void BM_StartUpLookups(benchmark::State& state) {
  CatalogueFixture fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    LanguageCatalogue catalogue(fixture.root.Prefix(), "SPA", "TEXLISTA");
    for (int i = 0; i < kLabels; ++i) benchmark::DoNotOptimize(catalogue.Translate(fixture.Label(i)));
  }
}
BENCHMARK(BM_StartUpLookups)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What every lookup did before: read the file and scan it from the top.
void BM_StartUpScanningPerLabel(benchmark::State& state) {
  CatalogueFixture fixture(static_cast<int>(state.range(0)));
  const std::string path = fixture.root.Prefix() + "LOCALE\\TEXLISTA.LNG";
  for (auto _ : state) {
    for (int i = 0; i < kLabels; ++i) {
      (void)platform::TouchFile(path);
      auto content = platform::ReadFile(path);
      benchmark::DoNotOptimize(TranslateIn(*content, "SPA", fixture.Label(i)));
    }
  }
}
BENCHMARK(BM_StartUpScanningPerLabel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TranslateAfterFirstRead(benchmark::State& state) {
  CatalogueFixture fixture(100000);
  LanguageCatalogue catalogue(fixture.root.Prefix(), "SPA", "TEXLISTA");
  const std::string key = KeyOf(fixture.entries - 1);
  catalogue.Translate(key);
  for (auto _ : state) benchmark::DoNotOptimize(catalogue.Translate(key));
}
BENCHMARK(BM_TranslateAfterFirstRead);

}  // namespace
}  // namespace texlista::session
