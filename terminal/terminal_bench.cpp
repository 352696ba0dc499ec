#include <benchmark/benchmark.h>

#include <string>

#include "console/cell_grid.h"
#include "terminal/renderer.h"

namespace texlista::terminal {
namespace {

ScreenImage ImageOf(const console::CellGrid& grid) {
  return {grid.Cells(), grid.CursorRow(), grid.CursorColumn(), grid.CursorShape()};
}

// After a full paint, one cell changes. Argument 0: typing, the cell is at the cursor, which moves
// on; argument 1: the cell is elsewhere, in another colour, and the cursor stays where it is.
void BM_TerminalRenderOneChangedCell(benchmark::State& state) {
  const bool elsewhere = state.range(0) == 1;
  console::CellGrid grid;
  grid.SetColour(7, 1);
  grid.ClearScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    grid.Locate(row, 1);
    grid.Print(std::string(kScreenColumns, static_cast<char>('A' + row)));
  }
  Renderer renderer(XtermDialect());
  std::string out;
  renderer.Render(ImageOf(grid), out);
  const std::size_t full_paint = out.size();
  std::size_t bytes = 0;
  int step = 0;
  for (auto _ : state) {
    // Every step changes its cell: the letter goes round 13 values, the column round 80.
    grid.Locate(12, 1 + step % kScreenColumns);
    grid.SetColour(elsewhere ? step % 16 : 15, 4);
    grid.Print(std::string(1, static_cast<char>('a' + step % 13)));
    if (elsewhere) grid.Locate(20, 10);
    ++step;
    out.clear();
    renderer.Render(ImageOf(grid), out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(step);
  state.counters["full_paint_bytes"] = static_cast<double>(full_paint);
}
BENCHMARK(BM_TerminalRenderOneChangedCell)->Arg(0)->Arg(1);

void BM_TerminalRenderFullPaint(benchmark::State& state) {
  console::CellGrid grid;
  for (int b = 0; b < kScreenRows * kScreenColumns; ++b) {
    grid.Locate(1 + b / kScreenColumns, 1 + b % kScreenColumns);
    grid.SetColour(b % 16, (b / 7) % 8);
    grid.Print(std::string(1, static_cast<char>(b % 256)));
  }
  Renderer renderer(XtermDialect());
  std::string out;
  for (auto _ : state) {
    renderer.Invalidate();
    out.clear();
    renderer.Render(ImageOf(grid), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_TerminalRenderFullPaint);

}  // namespace
}  // namespace texlista::terminal
