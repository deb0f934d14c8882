// kit_text_bench.cpp -- what a frame of text costs the kit on the CPU (glyphs already cached)
#include <benchmark/benchmark.h>

#include "kit.h"

namespace {

// Forty formatted lines mixing Japanese and figures, as the select and result screens draw.
void BM_FortyLinesOfFormattedText(benchmark::State& state) {
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  kit::SetScreenSize(1024, 768);
  if (!kit::Init()) {
    state.SkipWithError("the kit did not start");
    return;
  }
  int font = kit::CreateFont("ＭＳ 明朝", 24, 2, 1, true);
  for (auto _ : state) {
    for (int i = 0; i < 40; ++i) {
      kit::DrawFormatText(10, 10 + i * 18, kit::Colour(255, 255, 255), font,
                          "曲をえらんで line %d score %07d", i, i * 1234);
    }
    // Drawing nothing more than a clear sends the queued glyphs without presenting.
    kit::ClearScreen();
  }
  kit::Shutdown();
}
BENCHMARK(BM_FortyLinesOfFormattedText)->Unit(benchmark::kMicrosecond);

}  // namespace
