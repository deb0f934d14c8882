// game_play_rate_test.cpp -- plays at other rates: three minutes of music with a bot pressing on
// every note at its moment, judged on the note at 0.5, 1.0, 1.5 and 1.7 with no drift, the pitch
// following the rate or kept; the intro's rate and pitch keys; and the rankings a play at another
// rate enters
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
#include "support/play_fixture.h"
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
  static const std::string ogg = [] { return scenetest::ToneOgg(kMusicSeconds, kRate, 0.0f); }();
  return ogg;
}

class PlayRate : public scenetest::PlaySceneTest {
 protected:
  void SetUp() override {
    StartUndrawnKit("rate");
    ChoosePlaySong();
    WriteSong(scenetest::EvenLevel(kNotes, kFirstNote, kNoteGap), ThreeMinutes());
  }
  void TearDown() override { StopPlayScene(); }

  struct Run {
    int frames = 0;           // play frames from the music's start to the end
    double meanTicks = 0.0;   // the mean judged distance, late positive
    double driftTicks = 0.0;  // the last clock against the music's position
  };

  // Plays the song at the rate with every note pressed as a player `latencyMs` behind the sound
  // hears it, each press between frames at its moment; the player's offset is playerMs.
  Run PlayOnTheNotes(int ratePercent, int playerMs, int latencyMs, bool pitchKept = false) {
    Options.judgeAtPress = true;
    Options.pitchKept = pitchKept;
    Options.audioOffsetMs = playerMs;
    playOptions.ratePercent = ratePercent;
    SceneCode = ScenePlayLoad;
    EXPECT_TRUE(RunFrame());
    EXPECT_EQ(kit::GetSoundPitchKept(MusicHandle), pitchKept);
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
    bool pitchKept;  // time-stretched: the clock comes through the stretcher
  };
  const Case cases[] = {{50, 40, false}, {100, 0, false}, {150, -30, false}, {170, 40, false},
                        {50, 40, true},  {100, 0, true},  {170, 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ratePercent << (c.pitchKept ? " pitch kept" : ""));
    const Run run = PlayOnTheNotes(c.ratePercent, c.latencyMs, c.latencyMs, c.pitchKept);
    std::printf("rate %.2f%s: %d frames of music, mean judged distance %+.4f ticks, drift %+.4f\n",
                c.ratePercent / 100.0, c.pitchKept ? " pitch kept" : "", run.frames, run.meanTicks,
                run.driftTicks);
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

// P in the intro keeps the pitch or lets it follow the rate again: a player option, saved, given
// to the music at once and shown beside the gauge; once the music runs it stays.
class PlayRateShown : public PlayRate {
 protected:
  void SetUp() override {
    StartUndrawnKit("rate-shown", true);
    ChoosePlaySong();
    WriteSong(scenetest::EvenLevel(40, kFirstNote, kNoteGap),
              scenetest::ToneOgg(20.0, kRate, 0.0f));
  }
};

TEST_F(PlayRateShown, TheIntrosPTurnsThePitchKeptBeforeTheMusicOnly) {
  playOptions.ratePercent = 75;
  SceneCode = ScenePlayLoad;
  ASSERT_TRUE(RunFrame());
  EXPECT_FALSE(kit::GetSoundPitchKept(MusicHandle));
  for (bool kept : {true, false, true}) {
    kit::ScriptSetKey(kit::KeyP, true);
    ASSERT_TRUE(RunFrame());
    kit::ScriptSetKey(kit::KeyP, false);
    kit::ClearTrace();
    ASSERT_TRUE(RunFrame());
    EXPECT_EQ(Options.pitchKept, kept);
    EXPECT_EQ(kit::GetSoundPitchKept(MusicHandle), kept);
    EXPECT_EQ(scenetest::TraceHas("text=PITCH KEPT"), kept);
    EXPECT_TRUE(OptionsToSave);
  }
  while (playState.musicWaiting != 0) ASSERT_TRUE(RunFrame());
  kit::ScriptSetKey(kit::KeyP, true);
  ASSERT_TRUE(RunFrame());
  kit::ScriptSetKey(kit::KeyP, false);
  EXPECT_TRUE(Options.pitchKept) << "the music runs: the kind stays";
  EXPECT_TRUE(kit::GetSoundPitchKept(MusicHandle));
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
