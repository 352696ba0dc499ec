// Decoding a megabyte of what terminals send: text, UTF-8, arrows with modifiers, kitty keys,
// mouse reports and a paste. Input comes in 4 KB reads, as the console reads it.
#include <benchmark/benchmark.h>

#include <string>

#include "terminal/input_decoder.h"

namespace texlista::terminal {
namespace {

std::string MixedInput() {
  const std::string pieces[] = {
      "Hello, world ", "Grüße aus Köln ", "\x1b[1;5C", "\x1b[1;2A", "\x1b[15;3~", "\r",
      "\x1b[<0;12;7M\x1b[<32;13;7M\x1b[<0;13;7m", "\x1b[97;2;65u", "\x1bx", "\x1b[Z",
      "\x1b[200~pasted text, several words\r\nsecond line\x1b[201~",
  };
  std::string input;
  for (std::size_t i = 0; input.size() < (1 << 20); ++i) input += pieces[i % std::size(pieces)];
  return input;
}

void BM_DecodeMegabyte(benchmark::State& state) {
  const std::string input = MixedInput();
  for (auto _ : state) {
    InputDecoder decoder;
    std::size_t events = 0;
    for (std::size_t at = 0; at < input.size(); at += 4096) {
      decoder.Feed(std::string_view(input).substr(at, 4096));
      while (auto decoded = decoder.Next(0)) ++events;
    }
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_DecodeMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace texlista::terminal
