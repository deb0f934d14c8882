// game_soak_test.cpp -- the game cycles title, select, play, result and back to the title on a
// tiny song, again and again: memory, images, sound slots and open files stay flat, and every
// play's score reaches the ranking file. KESTRUNE_SOAK_CYCLES sets the number of cycles and
// KESTRUNE_SOAK_DRAW=1 draws every frame to pixels (scripts/soak.sh runs a hundred, drawn).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "play/play.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/game_player.h"
#include "support/scene_fixture.h"
#include "support/soak_stats.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultCycles = 10;
constexpr int kFramesPerCycleLimit = 4000;

using scenetest::Frame;
using scenetest::ReadFile;
using scenetest::ReleaseAllKeys;
using scenetest::TapRhythm;
using scenetest::WriteFile;
using soak::kAddressSanitizer;
using soak::kRssSlackKb;
using soak::LiveImages;
using soak::OpenFiles;
using soak::StatusKb;

int FreeSoundSlots() { return soak::FreeSoundSlots(Assets.soundLaneTone); }

struct Sample {
  long rssKb = 0;
  long peakKb = 0;
  int images = 0;
  int freeSounds = 0;
  long files = 0;
};

Sample Measure() {
  Sample s;
  s.rssKb = StatusKb("VmRSS");
  s.peakKb = StatusKb("VmHWM");
  s.images = LiveImages();
  s.freeSounds = FreeSoundSlots();
  s.files = OpenFiles();
  return s;
}

// One cycle from the title back to the title through select, play and result; false when the
// cycle took some other road or did not come back.
bool PlayOneCycle(std::string* road) {
  bool played = false, resulted = false;
  for (int frame = 0; frame < kFramesPerCycleLimit; ++frame) {
    ReleaseAllKeys();
    switch (SceneCode) {
      case SceneTitle:
        if (titleState.frame > 65) TapRhythm({kit::KeySpace}, frame);
        break;
      case SceneSelect:
        TapRhythm({kit::KeyL}, frame);
        break;
      case ScenePlay:
      case SceneResult:
        TapRhythm({kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL}, frame);
        break;
      default:
        break;
    }
    const int before = SceneCode;
    if (!Frame()) return false;
    if (SceneCode != before) *road += std::to_string(SceneCode) + "@" + std::to_string(frame) + " ";
    played = played || SceneCode == ScenePlay;
    resulted = resulted || SceneCode == SceneResult;
    if (resulted && SceneCode == SceneTitle) {
      ReleaseAllKeys();
      return played;
    }
  }
  return false;
}

TEST(GameSoak, CyclesThroughEveryPlaySceneWithFlatMemoryAndHandles) {
  const fs::path dir = scenetest::MakeGameFolder("kestrune_game_soak");
  const fs::path song = dir / "Musics" / "Tiny";
  fs::create_directories(song);
  const fs::path data = dir / "Date";
  WriteFile(song / "Setting.txt",
            "Title=Tiny\r\nComposer=Soak\r\nBPM=120\r\nTime=3\r\nOffset=0\r\n"
            "Speed1=100\r\nStar1=1\r\nClear1=6000\r\nSpeed2=0\r\nStar2=0\r\nClear2=0\r\n"
            "Speed3=0\r\nStar3=0\r\nClear3=0\r\nSpeed4=0\r\nStar4=0\r\nClear4=0\r\n");
  WriteFile(song / "level1.txt", "0,0,0\r\n50,1,0\r\n80,3,40\r\n100,0,0\r\n150,5,0\r\n");
  fs::copy_file(data / "Sounds" / "clear.ogg", song / "music.ogg");
  fs::copy_file(data / "Sounds" / "select.ogg", song / "intro.ogg");
  fs::copy_file(data / "Graph" / "star.png", song / "credit.png");

  SceneCode = SceneBoot;
  ReadSettings();
  kit::ScriptedOptions options;
  options.skipDrawing = !soak::DrawsPixels();
  kit::UseScriptedDriver(options);
  StartKit();
  ASSERT_EQ(kit::Present(), 0);
  ASSERT_TRUE(Frame());
  ASSERT_EQ(SceneCode, SceneTitle);

  const int cycles = soak::Cycles(kDefaultCycles);
  Sample first;
  Sample lastSample;
  std::int32_t bestScore = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    std::string road;
    ASSERT_TRUE(PlayOneCycle(&road)) << "cycle " << cycle << " went " << road;
    if (cycle == 1) std::printf("cycle 1 scenes (code@frame): %s\n", road.c_str());
    // Every play's score is in the file: the best one stays first.
    bestScore = std::max(bestScore, playResult.score);
    const std::string rank = ReadFile(song / "rankdate.rnk");
    ASSERT_EQ(rank.size(), 48u) << "cycle " << cycle;
    std::int32_t top = 0;
    std::memcpy(&top, rank.data(), 4);
    EXPECT_EQ(top, bestScore) << "cycle " << cycle;
    const Sample s = Measure();
    if (cycle == 1) first = s;
    lastSample = s;
    std::printf("cycle %d: rss %ld kB, peak %ld kB, images %d, free sound slots %d, files %ld\n",
                cycle, s.rssKb, s.peakKb, s.images, s.freeSounds, s.files);
    EXPECT_EQ(s.images, first.images) << "cycle " << cycle;
    EXPECT_EQ(s.freeSounds, first.freeSounds) << "cycle " << cycle;
    EXPECT_EQ(s.files, first.files) << "cycle " << cycle;
  }
  EXPECT_GT(bestScore, 0);
  std::printf("game soak: %d cycles, rss %ld -> %ld kB, peak %ld -> %ld kB\n", cycles, first.rssKb,
              lastSample.rssKb, first.peakKb, lastSample.peakKb);
  RecordProperty("rss_first_kb", std::to_string(first.rssKb));
  RecordProperty("rss_last_kb", std::to_string(lastSample.rssKb));
  // The sanitizer's quarantine holds freed memory back on purpose; leaks are its own check.
  if (!kAddressSanitizer) {
    EXPECT_LE(lastSample.rssKb - first.rssKb, kRssSlackKb);
  }

  kit::ScriptSetKey(kit::KeyEscape, true);
  EXPECT_FALSE(Frame());
  ReleaseAllKeys();
  WriteSettings();
  kit::Shutdown();
  fs::current_path(testing::TempDir());
}

}  // namespace
