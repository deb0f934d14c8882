// game_practice_scene_test.cpp -- practice on the scripted driver: the set-up from the select's
// P, a section that starts after its count-in, loops and ends where asked, with presses judged on
// their ticks at rates 0.5 and 1.5, Backspace back to the set-up, and no ranking touched
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "practice/practice.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/game_player.h"
#include "support/ogg_fixture.h"
#include "support/play_fixture.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 24000;
constexpr int kFirstNote = 300;
constexpr int kNoteGap = 20;
constexpr int kNotes = 100;  // ticks 300 .. 2280
constexpr int kSectionStart = 1000, kSectionEnd = 1500;
constexpr int kSectionNotes = (kSectionEnd - kSectionStart) / kNoteGap;  // 25

class Practice : public scenetest::PlaySceneTest {
 protected:
  void SetUp() override {
    StartUndrawnKit("practice");
    SongEntry& song = ChoosePlaySong();
    song.stars[0] = 3;
    song.bpm = 0;  // steps of 0.1 s
    WriteSong(scenetest::EvenLevel(kNotes, kFirstNote, kNoteGap),
              scenetest::ToneOgg(30, kRate, 0.0f));
    practiceState = PracticeState{};
  }
  void TearDown() override {
    practiceState = PracticeState{};
    if (PlayScreenshot != 0) kit::FreeImage(PlayScreenshot);
    StopPlayScene();
  }
  void Tap(int key) {
    kit::ScriptSetKey(key, true);
    ASSERT_TRUE(RunFrame());
    kit::ScriptSetKey(key, false);
    ASSERT_TRUE(RunFrame());
  }
  // Opens the set-up and sets the section to kSectionStart..kSectionEnd.
  void SetUpSection(bool loop) {
    SceneCode = ScenePracticeInit;
    ASSERT_TRUE(RunFrame());
    ASSERT_EQ(SceneCode, ScenePractice);
    ASSERT_TRUE(practiceState.loaded);
    ASSERT_EQ(practiceState.stepTicks, 10);
    practiceState.startStep = kSectionStart / 10;
    practiceState.endStep = kSectionEnd / 10;
    practiceState.loop = loop;
  }

  struct Run {
    int judgedBefore = 0;    // presses judged before the section's start
    double firstClock = -1;  // the music's position (ticks) at the first frame it runs
    int passes = 0;
    bool pitchKept = false;  // the music's, as it played
  };
  // Starts the practice play and presses every note exactly at its moment; Backspace once
  // `passes` passes are done (or the play ends by itself).
  Run PlaySection(int passes) {
    Options.judgeAtPress = true;
    Tap(kit::KeyReturn);
    Run run;
    EXPECT_EQ(SceneCode, ScenePlay);
    const double ticksPerFrame = kRate * playOptions.ratePercent / 100.0 / 60.0 / 441.0;
    int frames = 0;
    while (SceneCode == ScenePlay && frames++ < 20000) {
      for (int b = 0; b < kButtonCount; b++) kit::ScriptSetKey(Options.keys[b], false);
      kit::ScriptSetKey(kit::KeyBack, false);
      if (playState.musicWaiting == 0) {
        const double clock = kit::GetSoundPosition(MusicHandle) / 441.0;
        if (run.firstClock < 0) {
          run.firstClock = clock;
          run.pitchKept = kit::GetSoundPitchKept(MusicHandle);
        }
        for (int n = 0; n < kNotes; n++) {
          const double t = kFirstNote + n * kNoteGap;
          if (t <= clock - ticksPerFrame || t > clock) continue;
          kit::ScriptKeyDownBefore(Options.keys[n % 5], (clock - t) / ticksPerFrame);
        }
        if (practicePlay.passes >= passes) kit::ScriptSetKey(kit::KeyBack, true);
      }
      EXPECT_TRUE(RunFrame());
      if (practicePlay.passes == 0 && playState.playTime < kSectionStart - 15) {
        run.judgedBefore = playState.hitOffsetCount;
      }
    }
    kit::ScriptSetKey(kit::KeyBack, false);
    run.passes = practicePlay.passes;
    return run;
  }
};

TEST_F(Practice, ASectionStartsAfterItsCountInLoopsAndEndsWhereAskedAtEveryRate) {
  struct Case {
    int rate;
    bool pitchKept;  // turned on by the set-up's P
  };
  for (const Case c : {Case{50, false}, Case{150, false}, Case{50, true}, Case{150, true}}) {
    SCOPED_TRACE(testing::Message() << c.rate << (c.pitchKept ? " pitch kept" : ""));
    playOptions.ratePercent = c.rate;
    SetUpSection(true);
    if (c.pitchKept != Options.pitchKept) Tap(kit::KeyP);
    EXPECT_EQ(Options.pitchKept, c.pitchKept);
    const Run run = PlaySection(2);
    EXPECT_EQ(run.pitchKept, c.pitchKept);
    EXPECT_EQ(SceneCode, ScenePracticeInit) << "Backspace ends it back to the set-up";
    ASSERT_TRUE(RunFrame());
    EXPECT_EQ(SceneCode, ScenePractice);
    // 4 beats at 120 a minute without a tempo: 200 ticks of 100 a second, in 24 kHz ticks.
    const double countIn = 200 * kRate / 44100.0;
    EXPECT_NEAR(run.firstClock, kSectionStart - countIn, 3.0);
    EXPECT_EQ(run.judgedBefore, 0) << "nothing before the section is judged";
    EXPECT_EQ(run.passes, 2);
    // Two whole passes, and the third begun: every pressed note of the section on its tick.
    const PracticeState& s = practiceState;
    EXPECT_TRUE(s.hasResult);
    EXPECT_GE(s.gradeCount[0], 2 * kSectionNotes);
    EXPECT_EQ(s.gradeCount[1] + s.gradeCount[2] + s.gradeCount[3], 0);
    EXPECT_EQ(s.missCount, 0);
    EXPECT_LT(std::fabs(s.meanOffsetMs), 0.5);
    EXPECT_EQ(s.startStep, kSectionStart / 10) << "the settings are kept";
    EXPECT_TRUE(s.loop);
  }
  EXPECT_FALSE(fs::exists(root / "Musics" / "Song" / "rankdate.rnk"));
  EXPECT_FALSE(fs::exists(root / "Musics" / "Song" / "ranking-level1-x0.50.txt"));
}

TEST_F(Practice, WithoutTheLoopTheSectionEndsAtItsEndWithItsNotesOnly) {
  SetUpSection(false);
  const Run run = PlaySection(99);
  EXPECT_EQ(run.passes, 1);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(SceneCode, ScenePractice);
  EXPECT_EQ(practiceState.gradeCount[0], kSectionNotes);
  EXPECT_EQ(practiceState.missCount, 0);
  EXPECT_FALSE(fs::exists(root / "Musics" / "Song" / "rankdate.rnk"));
}

TEST_F(Practice, MissedNotesOfTheSectionAreCountedAndTheSetUpStepsBySections) {
  SetUpSection(false);
  Options.judgeAtPress = true;
  Tap(kit::KeyReturn);
  int frames = 0;
  while (SceneCode == ScenePlay && frames++ < 20000) ASSERT_TRUE(RunFrame());
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(practiceState.missCount, kSectionNotes);
  EXPECT_EQ(practiceState.hitCount, 0);
  // The rows: Start moves by a step (Shift: ten) and never reaches the end.
  practiceState.row = RowStart;
  Tap(kit::KeyRight);
  EXPECT_EQ(practiceState.startStep, kSectionStart / 10 + 1);
  practiceState.startStep = practiceState.endStep - 1;
  Tap(kit::KeyRight);
  EXPECT_EQ(practiceState.startStep, practiceState.endStep - 1);
  practiceState.row = RowRate;
  Tap(kit::KeyLeft);
  EXPECT_EQ(playOptions.ratePercent, 95);
  Tap(kit::KeyEscape);
  EXPECT_TRUE(SceneCode == SceneSelectInit || SceneCode == SceneSelect) << SceneCode;
  EXPECT_FALSE(playOptions.practice);
}

// The auto mod plays every pass of a looped section, the first and those after it.
TEST_F(Practice, AutoPlaysEveryPassOfTheLoop) {
  playOptions.autoPlay = true;
  SetUpSection(true);
  Tap(kit::KeyReturn);
  int frames = 0;
  while (SceneCode == ScenePlay && frames++ < 20000) {
    kit::ScriptSetKey(kit::KeyBack, practicePlay.passes >= 3);
    ASSERT_TRUE(RunFrame());
  }
  kit::ScriptSetKey(kit::KeyBack, false);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(practiceState.passes, 3);
  EXPECT_GE(practiceState.gradeCount[0], 3 * kSectionNotes);
  EXPECT_EQ(practiceState.missCount, 0);
}

TEST_F(Practice, TheSelectsPOpensTheSetUpOfTheChosenLevel) {
  // Browsing the select (its set-up would scan the folders, which hold no song files here).
  SceneCode = SceneSelect;
  selectState = SelectState{};
  selectState.frame = 400;
  ASSERT_TRUE(RunFrame());
  Options.keys[0] = kit::KeyP;
  Tap(kit::KeyP);
  EXPECT_EQ(SceneCode, SceneSelect) << "a P bound to a button is the button's";
  Options.keys[0] = kit::KeyD;
  Tap(kit::KeyP);
  EXPECT_TRUE(SceneCode == ScenePractice || SceneCode == ScenePracticeInit);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(practiceState.song, &SongList[0]);
  EXPECT_EQ(practiceState.level, 0);
}

TEST(PracticeDensity, NotesFallInTheirBinsAcrossTheLevel) {
  chart = Chart{};
  const Note notes[] = {{0, 1, 0, 1, 1}, {0, 0, 0, 1, 1}, {499, 2, 0, 1, 1}, {999, 3, 0, 1, 1}};
  for (int k = 0; k < 4; k++) chart.notes[k] = notes[k];
  chart.lineCount = 4;
  PracticeState s;
  s.lastTick = 1000;
  CountDensity(&s);
  EXPECT_EQ(s.density[0], 1) << "bar lines are not notes";
  EXPECT_EQ(s.density[kDensityBins * 499 / 1000], 1);
  EXPECT_EQ(s.density[kDensityBins - 1], 1);
}

}  // namespace

// A long note held into the section from a head the count-in plays is the section's, with its
// tail; one whose head comes before the music is left out whole, as are the taps around the
// section; a long note of the section keeps its whole tail past the end, the pass running on.
TEST_F(Practice, LongNotesReachingIntoTheSectionKeepTheirHeadsAndTails) {
  // The count-in, 200 ticks at 100 a second, is 108 of these ticks: the music starts at 892.
  struct Record {
    int time, lane, length;
    bool kept;
  };
  const Record records[] = {
      {700, 2, 400, false},  // held into the section from before the music
      {950, 1, 200, true},   // held into it from the count-in
      {960, 5, 0, false},    // a tap in the count-in
      {1200, 3, 0, true},    // in the section
      {1400, 4, 300, true},  // in the section, its tail past the end
      {1600, 5, 0, false},   // after the end
  };
  std::string level;
  for (const Record& r : records) {
    level += std::to_string(r.time) + "\t," + std::to_string(r.lane) + "\t," +
             std::to_string(r.length) + "\t\r\n";
  }
  // Music long enough for the last tail (the fixture's ends at tick 1632).
  WriteSong(level, scenetest::ToneOgg(40, kRate, 0.0f));
  SetUpSection(false);
  Tap(kit::KeyReturn);
  ASSERT_EQ(SceneCode, ScenePlay);
  std::vector<int> kept;
  for (int k = 0; k < chart.lineCount; k++) {
    if (chart.notes[k].lane > 0) kept.push_back(chart.notes[k].time);
  }
  EXPECT_EQ(kept, (std::vector<int>{950, 1200, 1400}));
  // Every kept note pressed on its head and held to its tail's end.
  const double ticksPerFrame = kRate / 60.0 / 441.0;
  int scoreAtEnd = -1;
  float lastClock = 0;
  for (int frames = 0; SceneCode == ScenePlay && frames < 20000; frames++) {
    bool down[kButtonCount] = {};
    if (playState.musicWaiting == 0) {
      const double clock = kit::GetSoundPosition(MusicHandle) / 441.0;
      for (const Record& r : records) {
        if (r.kept && clock > r.time - ticksPerFrame / 2 && clock <= r.time + r.length + 1)
          down[r.lane - 1] = true;
      }
    }
    for (int b = 0; b < kButtonCount; b++) kit::ScriptSetKey(Options.keys[b], down[b]);
    ASSERT_TRUE(RunFrame());
    if (playState.playTime <= kSectionEnd + kSectionTailTicks) scoreAtEnd = playResult.score;
    lastClock = std::max(lastClock, playState.playTime);
  }
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(practiceState.passes, 1);
  EXPECT_EQ(practiceState.gradeCount[0], 3);
  EXPECT_EQ(practiceState.missCount, 0);
  EXPECT_GT(lastClock, 1700.0f) << "the pass ran on to the last tail's end";
  // The tail past the section's end still earned its ticks, about 200 of them.
  EXPECT_GT(playResult.score - scoreAtEnd, 180);
}
