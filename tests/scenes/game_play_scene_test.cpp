// game_play_scene_test.cpp -- the chart load and the play on the scripted driver: failure paths,
// the intro, the music clock, lane sounds and a whole song played by a perfect script
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/game_player.h"
#include "support/ogg_fixture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::WriteFile;

struct Rec {
  int time, lane, length;
};

std::string ChartText(const std::vector<Rec>& recs) {
  std::string text;
  for (const Rec& r : recs) {
    text += std::to_string(r.time) + "\t," + std::to_string(r.lane) + "\t," +
            std::to_string(r.length) + "\t\r\n";
  }
  return text;
}

class PlayScene : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("play", 1024, 768));
    Assets = AssetTable{};
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    Settings.volume = 64;
    WriteFile(root / "low.ogg", OggTone(220.0f, 1.0f));
    int low = kit::LoadSound("low.ogg", 3);
    for (int& sound : LaneSounds) sound = kit::CopySound(low);
    SongEntry& song = scenetest::ChooseOnlySong("Song");
    for (int r = 0; r < 4; r++) {
      song.speed[r] = 100;
      song.clearRate[r] = 7000;
    }
  }
  void TearDown() override {
    for (int& sound : LaneSounds) sound = -1;
    MusicHandle = -1;
    PlayScreenshot = 0;
    SongCount = 0;
    StopScriptedKit();
  }

  fs::path SongDir() { return root / "Musics" / "Song"; }
  void WriteLevel(int number, const std::vector<Rec>& recs) {
    WriteFile(SongDir() / ("level" + std::to_string(number) + ".txt"), ChartText(recs));
  }
  void WriteMusic(const char* relative, float seconds) {
    WriteFile(SongDir() / relative, OggTone(440.0f, seconds));
  }
  void Load() {
    SceneCode = ScenePlayLoad;
    ASSERT_TRUE(RunFrame());
  }
  // Runs frames until the play hands over to the result (or a bound is reached).
  int PlayToEnd(int bound) {
    int frames = 0;
    while (SceneCode == ScenePlay && frames < bound) {
      EXPECT_TRUE(RunFrame());
      frames++;
    }
    return frames;
  }
  // Checks each of the five lane sounds: all playing, or none.
  void ExpectLaneSounds(bool playing) {
    for (int i = 0; i < kButtonCount; i++) {
      EXPECT_EQ(kit::IsSoundPlaying(LaneSounds[i]), playing ? 1 : 0) << "lane sound " << i;
    }
  }

  // Plays to the end pressing each note in the frame closest to it and holding long notes to
  // their tails, on the virtual clock of 735 sample frames per frame at 44.1 kHz.
  void PlayPerfectly(int bound) {
    const double ticksPerFrame = 735.0 / 441.0;
    int frames = 0;
    while (SceneCode == ScenePlay && frames < bound) {
      double judged = (playState.frame - kIntroFrames) * ticksPerFrame;
      bool down[kButtonCount] = {};
      for (int k = 0; playState.frame > kIntroFrames && k <= chart.lineCount && k < kMaxNotes;
           k++) {
        const Note& n = chart.notes[k];
        if (n.lane < 1) continue;
        bool pressFrame =
            judged >= n.time - ticksPerFrame / 2 && judged < n.time + ticksPerFrame / 2;
        bool holding = n.length > 0 && judged >= n.time && judged <= n.time + n.length + 1;
        if (pressFrame || holding) down[n.lane - 1] = true;
      }
      for (int i = 0; i < kButtonCount; i++) kit::ScriptSetKey(ButtonKeys[i], down[i]);
      ASSERT_TRUE(RunFrame());
      frames++;
    }
  }
  // What a flawless play earns: 100 a note, the combo bonus from the second note on, and the
  // long notes' lengths; the long notes' count tells how many ends may each lose a tick or two.
  std::int64_t FlawlessPlayScore(int* longNotes) {
    std::int64_t total = 0;
    int notes = 0;
    *longNotes = 0;
    for (int k = 0; k <= chart.lineCount && k < kMaxNotes; k++) {
      const Note& n = chart.notes[k];
      if (n.lane < 1 || n.time == kSpareTime) continue;
      total += 100 + n.length + (notes > 0 ? (notes + 95) / 50 : 0);
      *longNotes += n.length > 0 ? 1 : 0;
      notes++;
    }
    return total;
  }
};

TEST_F(PlayScene, MissingLevelFileGoesToTheNoticeWithoutLoadingMusic) {
  WriteMusic("music.ogg", 1.0f);
  WriteMusic("preview.ogg", 1.0f);
  int preview = kit::LoadSound("Musics/Song/preview.ogg", 3);
  kit::PlaySound(preview, kit::PlayLoop, true);
  MusicHandle = preview;
  Load();
  EXPECT_EQ(SceneCode, SceneNoticeInit);
  EXPECT_EQ(kit::IsSoundPlaying(preview), -1);
  EXPECT_TRUE(MusicHandle == 0 || MusicHandle == -1);
  ExpectLaneSounds(false);
}

TEST_F(PlayScene, MissingMusicGoesToTheNoticeAfterTheChartWasRead) {
  WriteLevel(1, {{100, 1, 0}, {200, 2, 0}});
  Load();
  EXPECT_EQ(SceneCode, SceneNoticeInit);
  EXPECT_EQ(chart.lineCount, 2);
  EXPECT_EQ(chart.noteCount, 2);
  ExpectLaneSounds(true);
}

struct MusicCase {
  const char* name;
  float topSeconds;  // 0 = no Musics\Song\music.ogg
  float subSeconds;  // 0 = no Musics\Song\music\music.ogg
  int scene;
  float seconds;  // the length of the music that was loaded
};

class PlaySceneMusic : public PlayScene, public testing::WithParamInterface<MusicCase> {};

TEST_P(PlaySceneMusic, LoadsTheSongsMusicFromEitherPath) {
  const MusicCase& c = GetParam();
  WriteLevel(1, {{100, 1, 0}});
  if (c.topSeconds > 0) WriteMusic("music.ogg", c.topSeconds);
  if (c.subSeconds > 0) WriteMusic("music/music.ogg", c.subSeconds);
  Load();
  EXPECT_EQ(SceneCode, c.scene);
  if (c.seconds > 0) {
    EXPECT_NEAR(static_cast<double>(kit::GetSoundLength(MusicHandle)), 44100.0 * c.seconds, 4096.0);
    ExpectLaneSounds(true);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PlaySceneMusic,
                         testing::Values(MusicCase{"TopOnly", 1.0f, 0.0f, ScenePlay, 1.0f},
                                         MusicCase{"SubfolderOnly", 0.0f, 2.0f, ScenePlay, 2.0f},
                                         MusicCase{"BothPreferTop", 1.0f, 2.0f, ScenePlay, 1.0f},
                                         MusicCase{"Neither", 0.0f, 0.0f, SceneNoticeInit, 0.0f}),
                         [](const testing::TestParamInfo<MusicCase>& test) {
                           return std::string(test.param.name);
                         });

TEST_F(PlayScene, LevelIndexTwoOpensLevelFileThreeWithTheSongsSettings) {
  WriteMusic("music.ogg", 1.0f);
  WriteLevel(1, {{100, 1, 0}});
  WriteLevel(3, {{0, 2, 0}, {10, 3, 0}, {20, 0, 0}});
  SongList[0].chartOffset = 150;
  SongList[0].speed[2] = 0;
  SongList[0].clearRate[2] = 8000;
  CurrentLevel = 6;
  Load();
  EXPECT_EQ(SceneCode, ScenePlay);
  EXPECT_EQ(chart.lineCount, 3);
  EXPECT_EQ(chart.noteCount, 2);
  EXPECT_EQ(chart.notes[0].time, 150);
  EXPECT_EQ(chart.notes[0].lane, 2);
  // The empty tail record is shifted too and sits unsorted behind.
  EXPECT_EQ(chart.notes[3].time, 150);
  EXPECT_EQ(chart.notes[3].lane, 0);
  EXPECT_EQ(chart.notes[4].time, kSpareTime);
  EXPECT_EQ(playState.playSpeed, 1);
  EXPECT_EQ(playState.playClearRate, 8000);
}

TEST_F(PlayScene, LastLineWithoutFeedIsPlayedAndCounted) {
  WriteMusic("music.ogg", 1.0f);
  WriteFile(SongDir() / "level1.txt", "300,2,0\r\n100,1,0");
  Load();
  EXPECT_EQ(chart.lineCount, 1);
  EXPECT_EQ(chart.noteCount, 2);
  EXPECT_EQ(chart.maxScore, 1 + 2 * 100 + 1 + 1);
  EXPECT_EQ(chart.notes[1].time, 100);
}

// The tail record is not sorted: here it lies before the long note it cuts, which keeps no
// length (not a negative one that would take it off the lane 50 ticks before its head).
TEST_F(PlayScene, LastLineWithoutFeedNeverCutsAnEarlierNoteBelowZero) {
  WriteMusic("music.ogg", 3.0f);
  WriteFile(SongDir() / "level1.txt", "100,1,300\r\n50,1");
  Load();
  ASSERT_EQ(SceneCode, ScenePlay);
  EXPECT_EQ(chart.notes[0].length, 0);
  EXPECT_EQ(chart.maxScore, 1 + 300 + 100 + 1 + 0 + 100 + 1);
  PlayPerfectly(800);
  EXPECT_EQ(SceneCode, SceneResultInit);
  EXPECT_EQ(chart.notes[0].unhit, 0) << "the note at 100 is still there to be hit";
  EXPECT_EQ(chart.notes[1].unhit, 0);
}

TEST_F(PlayScene, IntroLastsFourHundredFramesThenTheMusicRunsToItsEnd) {
  WriteLevel(1, {{100, 1, 0}});
  WriteMusic("music.ogg", 3.0f);
  Load();
  int music = MusicHandle;
  for (int f = 0; f < kIntroFrames; f++) ASSERT_TRUE(RunFrame());
  EXPECT_EQ(kit::IsSoundPlaying(music), 0);
  EXPECT_FLOAT_EQ(playState.playTime, 0.0f);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(kit::IsSoundPlaying(music), 1);
  ASSERT_TRUE(RunFrame());
  // Frame 401 reads the music one frame in: 735 sample frames.
  EXPECT_NEAR(playState.playTime, 735.0f / 441.0f, 0.01f);
  int frames = PlayToEnd(400);
  EXPECT_EQ(SceneCode, SceneResultInit);
  EXPECT_NEAR(frames, 180, 3);
  EXPECT_NE(PlayScreenshot, 0);
  EXPECT_EQ(MusicHandle, 0);
  ExpectLaneSounds(false);
}

TEST_F(PlayScene, LaneSoundFollowsItsButton) {
  WriteLevel(1, {{5000, 1, 0}});
  WriteMusic("music.ogg", 1.0f);
  Settings.volume = 255;
  Load();
  // Pressed: half the volume; held: down by 10 while above 100; released: down by 40.
  const int expected[] = {127, 117, 107, 97, 97, 57, 17, 0};
  for (int f = 0; f < 8; f++) {
    kit::ScriptSetKey(kit::KeyK, f < 5);
    ASSERT_TRUE(RunFrame());
    EXPECT_EQ(playState.toneVolume[3], expected[f]) << "frame " << f;
  }
  EXPECT_EQ(playState.toneVolume[0], 0);
}

// A chart played by a script that presses each note in the frame closest to it and holds long
// notes to their tails.
TEST_F(PlayScene, PerfectScriptScoresWithinAFewPointsOfMaxScoreWithNoMiss) {
  std::vector<Rec> recs;
  for (int bar = 0; bar < 4; bar++) {
    int base = 100 + bar * 200;
    recs.push_back({base, 0, 0});
    recs.push_back({base, 1 + bar % 5, 0});
    recs.push_back({base + 50, 2, 0});
    recs.push_back({base + 50, 4, 0});
    recs.push_back({base + 100, 3, 60});
    recs.push_back({base + 125, 5, 0});
    const int lastLanes[] = {1, 2, 4, 5};
    recs.push_back({base + 150, lastLanes[bar % 4], 0});
  }
  WriteLevel(1, recs);
  WriteMusic("music.ogg", 10.0f);
  Load();
  ASSERT_EQ(SceneCode, ScenePlay);
  PlayPerfectly(1200);
  EXPECT_EQ(SceneCode, SceneResultInit);
  int unhit = 0;
  for (int k = 0; k < chart.lineCount; k++) {
    if (chart.notes[k].lane != 0 && chart.notes[k].unhit != 0) unhit++;
  }
  EXPECT_EQ(unhit, 0);
  EXPECT_EQ(playResult.gradeCount[0], chart.noteCount);
  EXPECT_EQ(playResult.maxCombo, chart.noteCount - 1);
  // Short of maxScore only by its starting 1, the first notes' bonus that the combo does not give,
  // and up to two ticks of each of the four long notes lost at its ends.
  EXPECT_LE(playResult.score, chart.maxScore);
  EXPECT_GE(playResult.score, chart.maxScore - 3 - 4 * 2);
}

// The densest chart a level file holds: 4096 long notes, the five lanes in turn every 2 ticks,
// each 9 ticks long, at speed 1 so that every one is in view from the first frame. Each note is
// pressed on its frame and let go a few ticks before its tail, so that the next note of its lane
// (one tick after that tail) gets a press of its own: every note is hit and graded.
TEST_F(PlayScene, DensestChartPlaysToItsResultWithEveryNoteGraded) {
  std::vector<Rec> recs;
  for (int k = 0; k < kMaxNotes; k++) recs.push_back({200 + 2 * k, k % 5 + 1, 9});
  WriteLevel(1, recs);
  WriteMusic("music.ogg", 84.0f);
  SongList[CurrentSong].speed[CurrentLevel] = 1;
  Load();
  ASSERT_EQ(SceneCode, ScenePlay);
  ASSERT_EQ(chart.noteCount, kMaxNotes);
  const double ticksPerFrame = 735.0 / 441.0;
  int frames = 0;
  while (SceneCode == ScenePlay && frames < 60 * 100) {
    double judged = (playState.frame - kIntroFrames) * ticksPerFrame;
    bool down[kButtonCount] = {};
    for (int k = 0; playState.frame > kIntroFrames && k < chart.lineCount; k++) {
      const Note& n = chart.notes[k];
      if (judged >= n.time - ticksPerFrame / 2 && judged < n.time + n.length - 3) {
        down[n.lane - 1] = true;
      }
    }
    for (int i = 0; i < kButtonCount; i++) kit::ScriptSetKey(ButtonKeys[i], down[i]);
    ASSERT_TRUE(RunFrame());
    frames++;
  }
  EXPECT_EQ(SceneCode, SceneResultInit);
  int graded = 0;
  for (int count : playResult.gradeCount) graded += count;
  EXPECT_EQ(graded, kMaxNotes);
  int unhit = 0;
  for (int k = 0; k < chart.lineCount; k++) unhit += chart.notes[k].unhit != 0 ? 1 : 0;
  EXPECT_EQ(unhit, 0);
}

// The first demo song staged by the build, level 1, played through by the perfect script.
TEST_F(PlayScene, DemoSongPlayedPerfectlyEarnsTheFlawlessScoreWithNoMiss) {
  fs::path staged = fs::path(KESTRUNE_GAME_DIR) / "Musics";
  std::vector<fs::path> songs;
  if (fs::is_directory(staged)) {
    for (const auto& entry : fs::directory_iterator(staged)) songs.push_back(entry.path());
  }
  if (songs.empty()) GTEST_SKIP() << "no demo song staged under " << staged;
  std::sort(songs.begin(), songs.end());
  fs::create_directories(root / "Musics");
  fs::copy(songs[0], root / "Musics" / songs[0].filename(), fs::copy_options::recursive);
  ScanSongLibrary();
  ASSERT_EQ(SongCount, 1);
  CurrentSong = 0;
  CurrentLevel = 0;
  Load();
  ASSERT_EQ(SceneCode, ScenePlay);
  ASSERT_GT(chart.noteCount, 20);
  PlayPerfectly(60 * 60 * 5);
  EXPECT_EQ(SceneCode, SceneResultInit);
  int unhit = 0;
  for (int k = 0; k < chart.lineCount; k++) {
    if (chart.notes[k].lane != 0 && chart.notes[k].unhit != 0) unhit++;
  }
  EXPECT_EQ(unhit, 0);
  EXPECT_EQ(playResult.gradeCount[0], chart.noteCount);
  int longNotes = 0;
  std::int64_t flawless = FlawlessPlayScore(&longNotes);
  EXPECT_LE(playResult.score, flawless);
  EXPECT_GE(playResult.score, flawless - 2 * longNotes);
  // maxScore counts bar lines in its position bonus and keeps uncut lengths: never below.
  EXPECT_LE(playResult.score, chart.maxScore);
  std::printf("demo song %s: score %d of maxScore %d, %d notes\n", songs[0].filename().c_str(),
              playResult.score, chart.maxScore, chart.noteCount);
}

}  // namespace
