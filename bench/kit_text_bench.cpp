// kit_text_bench.cpp -- what a frame of text costs the kit on the CPU: glyphs cached, and new
#include <benchmark/benchmark.h>

#include <string>

#include "kit.h"

namespace {

// A headless kit at the game's screen size; false (the benchmark skipped) when it cannot start.
bool StartKit(benchmark::State& state) {
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  kit::SetScreenSize(1024, 768);
  if (kit::Init()) return true;
  state.SkipWithError("the kit did not start");
  return false;
}

// Forty formatted lines mixing Japanese and figures, as the select and result screens draw.
void BM_FortyLinesOfFormattedText(benchmark::State& state) {
  if (!StartKit(state)) return;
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

// A song title of twelve ideographs that the glyph store has not seen, in the select's outlined
// large font: the text part of the frame in which the select changes song.
void BM_TwelveNewGlyphsInTheLargeFont(benchmark::State& state) {
  if (!StartKit(state)) return;
  int font = kit::CreateFont("ＭＳ 明朝", 32, 2, 2, true);
  unsigned next = 0x4E00;
  for (auto _ : state) {
    std::string title;
    for (int i = 0; i < 12; ++i, ++next) {
      title += static_cast<char>(0xE0 | (next >> 12));
      title += static_cast<char>(0x80 | ((next >> 6) & 0x3F));
      title += static_cast<char>(0x80 | (next & 0x3F));
    }
    kit::DrawText(10, 10, title.c_str(), kit::Colour(255, 255, 255), font, kit::Colour(0, 0, 0));
    kit::ClearScreen();
  }
  kit::Shutdown();
}
BENCHMARK(BM_TwelveNewGlyphsInTheLargeFont)->Unit(benchmark::kMicrosecond)->Iterations(400);

// The song select's page: fifteen plates, each a title in the outlined large font and a composer
// in the small one, in the game's own face. Today's titles, Japanese and Latin, and titles of
// other scripts (Korean, Chinese, Latin with combining accents, Cyrillic, Greek), which reach
// faces other than the game's. The glyphs are stored after the first page.
constexpr int kPageEntries = 15;
const char* const kTodaysTitles[] = {"夜明けのケストルーン", "Starlight Parade", "曲をえらんで",
                                     "Rhythm of the Lane", "千本桜の夢"};
const char* const kWorldTitles[] = {"별빛 행진곡", "夜空中最亮的星", "Cafe\xcc\x81 Noe\xcc\x88l",
                                    "Звёздный путь", "Ἀστέρια τῆς νύχτας"};

void DrawPage(const char* const* titles, int count, int large, int small) {
  for (int i = 0; i < kPageEntries; ++i) {
    const char* title = titles[i % count];
    kit::DrawText(570, 10 + i * 50, title, kit::Colour(255, 255, 255), large, kit::Colour(0, 0, 0));
    kit::DrawText(590, 40 + i * 50, titles[(i + 1) % count], kit::Colour(255, 255, 255), small, 0);
  }
  kit::ClearScreen();
}

void BM_SelectPageOfTodaysTitles(benchmark::State& state) {
  if (!StartKit(state)) return;
  int large = kit::CreateFont("ＭＳ 明朝", 32, 2, 2, true);
  int small = kit::CreateFont("ＭＳ 明朝", 24, 2, 1, true);
  for (auto _ : state) DrawPage(kTodaysTitles, 5, large, small);
  kit::Shutdown();
}
BENCHMARK(BM_SelectPageOfTodaysTitles)->Unit(benchmark::kMicrosecond);

void BM_SelectPageOfTitlesInOtherScripts(benchmark::State& state) {
  if (!StartKit(state)) return;
  int large = kit::CreateFont("ＭＳ 明朝", 32, 2, 2, true);
  int small = kit::CreateFont("ＭＳ 明朝", 24, 2, 1, true);
  for (auto _ : state) DrawPage(kWorldTitles, 5, large, small);
  kit::Shutdown();
}
BENCHMARK(BM_SelectPageOfTitlesInOtherScripts)->Unit(benchmark::kMicrosecond);

// Titles never measured before (a number keeps each one new), as when the select shows songs it
// has not drawn yet: the decoding, the choice of faces and the shaping of a text, its glyphs
// already stored.
void MeasureNewTitles(benchmark::State& state, const char* const* titles, int count) {
  if (!StartKit(state)) return;
  int large = kit::CreateFont("ＭＳ 明朝", 32, 2, 2, true);
  long long n = 0;
  for (int i = 0; i < 100; ++i) kit::GetTextWidth(titles[i % count], large);
  for (auto _ : state) {
    for (int i = 0; i < kPageEntries; ++i, ++n) {
      const std::string title = std::string(titles[i % count]) + " " + std::to_string(n % 100000);
      benchmark::DoNotOptimize(kit::GetTextWidth(title.c_str(), large));
    }
  }
  kit::Shutdown();
}
void BM_MeasurePageOfNewTodaysTitles(benchmark::State& state) {
  MeasureNewTitles(state, kTodaysTitles, 5);
}
BENCHMARK(BM_MeasurePageOfNewTodaysTitles)->Unit(benchmark::kMicrosecond);
void BM_MeasurePageOfNewTitlesInOtherScripts(benchmark::State& state) {
  MeasureNewTitles(state, kWorldTitles, 5);
}
BENCHMARK(BM_MeasurePageOfNewTitlesInOtherScripts)->Unit(benchmark::kMicrosecond);

}  // namespace
