// Lookups in a catalogue of ten thousand entries: the last entry (the worst case), and forty texts
// spread over the file in Spanish, as a form load asks for them.
#include <benchmark/benchmark.h>

#include <string>

#include "session/catalogue.h"
#include "testing/temp_dir.h"

namespace texlista::session {
namespace {

constexpr int kEntries = 10000;

std::string KeyOf(int i) { return "Etiqueta n\xA3mero " + std::to_string(i) + " de la pantalla"; }

struct CatalogueFixture {
  testing::TempDir root;
  LanguageCatalogue catalogue{root.Prefix(), "SPA", "TEXLISTA"};

  CatalogueFixture() {
    std::string content;
    for (int i = 0; i < kEntries; ++i) {
      const std::string key = KeyOf(i);
      content += "\"" + key + "\",\"gl " + key + "\",\"oc " + key + "\",\"es " + key + "\"\r\n";
    }
    root.Write("LOCALE/TEXLISTA.LNG", content);
  }
};

void BM_TranslateLastEntry(benchmark::State& state) {
  CatalogueFixture fixture;
  const std::string key = KeyOf(kEntries - 1);
  for (auto _ : state) benchmark::DoNotOptimize(fixture.catalogue.Translate(key));
}
BENCHMARK(BM_TranslateLastEntry)->Unit(benchmark::kMillisecond);

void BM_Translate40Spread(benchmark::State& state) {
  CatalogueFixture fixture;
  for (auto _ : state) {
    for (int i = 0; i < 40; ++i) {
      benchmark::DoNotOptimize(fixture.catalogue.Translate(KeyOf(i * (kEntries / 40))));
    }
  }
}
BENCHMARK(BM_Translate40Spread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace texlista::session
