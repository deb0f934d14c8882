// game_play_rate_test.cpp -- plays at other rates: three minutes of music with a bot pressing on
// every note at its moment, judged on the note at 0.5, 1.0, 1.5 and 1.7 with no drift; the intro's
// rate keys; and the rankings a play at another rate enters
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "result/result.h"
#include "scenes.h"
#include "shell/shell.h"
#include "support/game_player.h"
#include "support/ogg_fixture.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// A tick is 441 sample frames whatever the rate, so at 24 kHz a tick is 18.4 ms of the music.
constexpr int kRate = 24000;
constexpr int kFirstNote = 300;
constexpr int kNoteGap = 37;
constexpr double kMusicSeconds = 180.0;
constexpr int kNotes =
    static_cast<int>((kMusicSeconds * kRate / 441.0 - kFirstNote) / kNoteGap) - 2;

const std::string& ThreeMinutes() {
  static const std::string ogg = [] {
    std::vector<float> pcm(static_cast<std::size_t>(kMusicSeconds * kRate), 0.0f);
    for (std::size_t k = 0; k < pcm.size(); ++k) pcm[k] = 0.1f * std::sin(0.05f * k);
    return EncodeOgg(pcm, kRate, 1, 0.0f);
  }();
  return ogg;
}

class PlayRate : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kestrune-rate-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previous = fs::current_path();
    fs::current_path(root);
    kit::ScriptedOptions options;
    options.skipDrawing = true;
    kit::UseScriptedDriver(options);
    kit::SetScreenSize(1024, 768);
    ASSERT_TRUE(kit::Init());
    Assets = AssetTable{};
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    for (int& sound : LaneSounds) sound = -1;
    SongEntry& song = scenetest::ChooseOnlySong("Song");
    song.speed[0] = 100;
    song.clearRate[0] = 7000;
    std::string level;
    for (int n = 0; n < kNotes; n++) {
      level += std::to_string(kFirstNote + n * kNoteGap) + "\t," + std::to_string(n % 5 + 1) +
               "\t,0\t\r\n";
    }
    scenetest::WriteFile(root / "Musics" / "Song" / "level1.txt", level);
    scenetest::WriteFile(root / "Musics" / "Song" / "music.ogg", ThreeMinutes());
  }
  void TearDown() override {
    Options = PlayerOptions{};
    playOptions = PlayOptions{};
    MusicHandle = -1;
    PlayScreenshot = 0;
    SongCount = 0;
    StopScriptedKit();
  }

  struct Run {
    int frames = 0;           // play frames from the music's start to the end
    double meanTicks = 0.0;   // the mean judged distance, late positive
    double driftTicks = 0.0;  // the last clock against the music's position
  };

  // Plays the song at the rate with every note pressed as a player `latencyMs` behind the sound
  // hears it, each press between frames at its moment; the player's offset is playerMs.
  Run PlayOnTheNotes(int ratePercent, int playerMs, int latencyMs) {
    Options.judgeAtPress = true;
    Options.audioOffsetMs = playerMs;
    playOptions.ratePercent = ratePercent;
    SceneCode = ScenePlayLoad;
    EXPECT_TRUE(RunFrame());
    const double rate = ratePercent / 100.0;
    // The music's ticks in a frame and in the player's latency, at this rate.
    const double ticksPerFrame = kRate * rate / 60.0 / 441.0;
    const double latencyTicks = latencyMs / 1000.0 * kRate * rate / 441.0;
    Run run;
    int frames = 0;
    while (SceneCode == ScenePlay && frames < 40000) {
      for (int b = 0; b < kButtonCount; b++) kit::ScriptSetKey(Options.keys[b], false);
      if (playState.musicWaiting == 0) {
        run.frames++;
        const double clock = kit::GetSoundPosition(MusicHandle) / 441.0 - latencyTicks;
        for (int n = 0; n < kNotes; n++) {
          const double t = kFirstNote + n * kNoteGap;
          if (t <= clock - ticksPerFrame || t > clock) continue;
          kit::ScriptKeyDownBefore(Options.keys[n % 5], (clock - t) / ticksPerFrame);
        }
      }
      // The position the coming frame samples: its clock must be that, to the tick's fraction.
      const double sampled = kit::GetSoundPosition(MusicHandle) / 441.0;
      EXPECT_TRUE(RunFrame());
      if (SceneCode == ScenePlay && playState.musicWaiting == 0 &&
          playState.frame > kIntroFrames + 1) {
        run.driftTicks = playState.playTime + playState.audioOffsetTicks - sampled;
      }
      frames++;
    }
    EXPECT_EQ(SceneCode, SceneResultInit);
    EXPECT_EQ(playState.hitOffsetCount, kNotes);
    EXPECT_EQ(playResult.gradeCount[0] + playResult.gradeCount[1], kNotes);
    run.meanTicks = playState.hitOffsetSum / std::max(1, playState.hitOffsetCount);
    return run;
  }
};

TEST_F(PlayRate, EveryNoteIsJudgedOnItsTickAtEveryRateOverThreeMinutes) {
  struct Case {
    int ratePercent;
    int latencyMs;
  };
  const Case cases[] = {{50, 40}, {100, 0}, {150, -30}, {170, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratePercent);
    const Run run = PlayOnTheNotes(c.ratePercent, c.latencyMs, c.latencyMs);
    std::printf("rate %.2f: %d frames of music, mean judged distance %+.4f ticks, drift %+.4f\n",
                c.ratePercent / 100.0, run.frames, run.meanTicks, run.driftTicks);
    EXPECT_LT(std::fabs(run.meanTicks), 0.01);
    EXPECT_EQ(playResult.gradeCount[0], kNotes) << "every press on its note is the best grade";
    EXPECT_LT(std::fabs(run.driftTicks), 0.01);
    // The music took its time at the rate: three minutes of it in 180 / rate seconds.
    EXPECT_NEAR(run.frames, kMusicSeconds * 60.0 * 100.0 / c.ratePercent, 3.0);
  }
}

// The song's own offset adds to the player's: a player that late is judged on the notes with it,
// and that late without it.
TEST_F(PlayRate, TheSongsOwnOffsetShiftsJudging) {
  struct Case {
    const char* file;  // SongOffsets.txt, nullptr for none
    int playerMs;
    int latencyMs;
    double meanMs;  // the judged distance expected
  };
  const Case cases[] = {{"40\tSong\r\n", 0, 40, 0.0},
                        {"-25\tOther\r\n25\tSong\r\n", 15, 40, 0.0},
                        {"40\tOther\r\n", 0, 40, 40.0},
                        {nullptr, 0, 40, 40.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(none)");
    fs::remove(root / "SongOffsets.txt");
    if (c.file) scenetest::WriteFile(root / "SongOffsets.txt", c.file);
    ForgetSongOffsets();
    const Run run = PlayOnTheNotes(100, c.playerMs, c.latencyMs);
    const double meanMs = run.meanTicks * 441.0 * 1000.0 / kRate;
    EXPECT_NEAR(meanMs, c.meanMs, 0.5);
  }
  ForgetSongOffsets();
}

TEST_F(PlayRate, TheIntrosArrowsStepTheRateBeforeTheMusicOnly) {
  SceneCode = ScenePlayLoad;
  ASSERT_TRUE(RunFrame());
  struct Step {
    int key;
    int ratePercent;  // after the press
  };
  const Step steps[] = {{kit::KeyRight, 105}, {kit::KeyRight, 110}, {kit::KeyLeft, 105}};
  for (const Step& s : steps) {
    kit::ScriptSetKey(s.key, true);
    ASSERT_TRUE(RunFrame());
    kit::ScriptSetKey(s.key, false);
    ASSERT_TRUE(RunFrame());
    EXPECT_EQ(playOptions.ratePercent, s.ratePercent);
  }
  while (playState.musicWaiting != 0) ASSERT_TRUE(RunFrame());
  kit::ScriptSetKey(kit::KeyRight, true);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(playOptions.ratePercent, 105) << "the music runs: the rate stays";
  kit::ScriptSetKey(kit::KeyRight, false);
}

TEST(RateSteps, RatesStepByFiveHundredthsWithinHalfAndDouble) {
  struct Case {
    int from, steps, to;
  };
  const Case cases[] = {{100, 1, 105}, {100, -1, 95}, {55, -1, 50},  {50, -1, 50},
                        {195, 1, 200}, {200, 1, 200}, {100, -20, 50}};
  for (const Case& c : cases) EXPECT_EQ(SteppedRate(c.from, c.steps), c.to) << c.from;
  EXPECT_EQ(PlaybackRate(44100, 100), 44100);
  EXPECT_EQ(PlaybackRate(44100, 55), 24255);
  EXPECT_EQ(PlaybackRate(22050, 55), 12128);  // 12127.5 rounded
  char text[16] = {};
  FormatRate(85, text, sizeof text);
  EXPECT_STREQ(text, "x0.85");
}

TEST(RateRanking, ThreeBestOfTheRateOneALineBestFirst) {
  struct Case {
    const char* file;  // nullptr: no file
    int score;
    const char* after;
  };
  const Case cases[] = {
      {nullptr, 500, "500\n0\n0\n"},
      {"900\r\n300\r\n100\r\n", 300, "900\n300\n300\n"},
      {"900\n300\n100\n", 1000, "1000\n900\n300\n"},
      {"garbage\n700\n-5\n", 50, "700\n50\n0\n"},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.file ? c.file : "";
    std::int32_t places[kRateRankingPlaces] = {};
    EnterRateScore(c.file ? &bytes : nullptr, c.score, places);
    EXPECT_EQ(RateRankingBytes(places), c.after) << (c.file ? c.file : "(none)");
  }
  SongEntry song;
  std::snprintf(song.folder, sizeof song.folder, "Some Song");
  EXPECT_EQ(RateRankingPath(song, 2, 150), "Musics\\Some Song\\ranking-level3-x1.50.txt");
}

}  // namespace
