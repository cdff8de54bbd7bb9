// The terminal back end's own costs: a frame of the renderer (unchanged,
// one field changed, everything changed) and decoding key input.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "services/terminal/input_decoder.h"
#include "services/terminal/screen_renderer.h"

namespace corvale {
namespace {

// Letters cycle every 26 cells and each seventh cell, from cell 0, takes attribute 0x0A, so pages
// built with 'a' and 'A' have equal attributes but a different character in every cell.
Page busy_page(char fill) {
  Page p{};
  for (int i = 0; i < screen_rows * screen_cols; ++i) p[i] = Cell{static_cast<char>(fill + i % 26), static_cast<std::uint8_t>(i % 7 ? 0x07 : 0x0A)};
  return p;
}

void BM_RenderUnchangedPage(benchmark::State& state) {
  ScreenRenderer r;
  r.take_cleared({});
  Page page = busy_page('a');
  // Rendered once before timing, so that even the first timed frame repeats a page already drawn.
  r.render(page, {});
  for (auto _ : state) benchmark::DoNotOptimize(r.render(page, {}));
}
BENCHMARK(BM_RenderUnchangedPage);

// One field of the main screen changes: a number of 9 characters.
void BM_RenderOneChangedField(benchmark::State& state) {
  ScreenRenderer r;
  r.take_cleared({});
  Page pages[2] = {busy_page('a'), busy_page('a')};
  // Row 11, columns 31 to 39, become '0' to '8' in attribute 0x0E; all other cells stay equal in
  // both pages.
  for (int c = 0; c < 9; ++c) pages[1][cell_index(11, 31 + c)] = Cell{static_cast<char>('0' + c), 0x0E};
  r.render(pages[0], {});
  std::size_t bytes = 0;
  int i = 0;
  for (auto _ : state) {
    // The index runs 1, 0, 1, ...; as page 0 was drawn before the loop, every timed frame differs
    // from the one before it.
    std::string out = r.render(pages[++i & 1], {});
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderOneChangedField);

void BM_RenderEveryCellChanged(benchmark::State& state) {
  ScreenRenderer r;
  r.take_cleared({});
  Page pages[2] = {busy_page('a'), busy_page('A')};
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(r.render(pages[++i & 1], {}));
}
BENCHMARK(BM_RenderEveryCellChanged);

void BM_DecodeKeys(benchmark::State& state) {
  // 36 bytes mixing plain letters, escape sequences and a byte above 0x7F; the closing carriage
  // return keeps a pass from ending inside a sequence.
  const std::string input = "abc\x1b[17~\x1bx\x1b[1;2P\x1b[27;3;49~\x1b[49;67u\xf8\r";
  InputDecoder d;
  std::vector<TerminalInput> out;
  std::int64_t now = 0;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later passes need not allocate it again.
    out.clear();
    d.feed(input, ++now, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_DecodeKeys);

}  // namespace
}  // namespace corvale
