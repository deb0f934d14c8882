// game_play_mods_test.cpp -- the mods on the scripted driver: mirror and random move the notes as
// they say, no-fail never fails, auto plays the level through, the intro's keys toggle them
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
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

constexpr int kRate = 24000;
constexpr int kNotes = 40;
constexpr int kFirstNote = 100;
constexpr int kNoteGap = 11;
// Each note's lane in the file: every lane, unevenly, and a long note.
int FileLane(int n) { return (n * 3) % 5 + 1; }

class PlayMods : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kestrune-mods-XXXXXX";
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
      const int length = n == 7 ? 30 : 0;
      level += std::to_string(kFirstNote + n * kNoteGap) + "\t," + std::to_string(FileLane(n)) +
               "\t," + std::to_string(length) + "\t\r\n";
    }
    scenetest::WriteFile(root / "Musics" / "Song" / "level1.txt", level);
    const double seconds = (kFirstNote + kNotes * kNoteGap) * 441.0 / kRate + 1.0;
    std::vector<float> pcm(static_cast<std::size_t>(seconds * kRate), 0.0f);
    for (std::size_t k = 0; k < pcm.size(); ++k) pcm[k] = 0.1f * std::sin(0.05f * k);
    scenetest::WriteFile(root / "Musics" / "Song" / "music.ogg", EncodeOgg(pcm, kRate, 1, 0.0f));
  }
  void TearDown() override {
    Options = PlayerOptions{};
    playOptions = PlayOptions{};
    MusicHandle = -1;
    PlayScreenshot = 0;
    SongCount = 0;
    StopScriptedKit();
  }
  void Load() {
    SceneCode = ScenePlayLoad;
    ASSERT_TRUE(RunFrame());
    ASSERT_EQ(SceneCode, ScenePlay);
  }
  // The lane of each note as the chart holds it now, in file order (the file is in time order).
  std::vector<int> PlayedLanes() {
    std::vector<int> lanes;
    for (int k = 0; k < chart.lineCount; k++) lanes.push_back(chart.notes[k].lane);
    return lanes;
  }
  // Runs the play to its end with no key pressed; the scene is then the result's set-up.
  void PlayOut() {
    int frames = 0;
    while (SceneCode == ScenePlay && frames++ < 5000) ASSERT_TRUE(RunFrame());
    ASSERT_EQ(SceneCode, SceneResultInit);
  }
};

TEST_F(PlayMods, MirrorAndRandomMoveEveryNoteAsTheySay) {
  Load();
  std::vector<int> written = PlayedLanes();
  for (int n = 0; n < kNotes; n++) ASSERT_EQ(written[n], FileLane(n)) << "as written by default";
  playOptions.mirror = true;
  Load();
  for (int n = 0; n < kNotes; n++) EXPECT_EQ(PlayedLanes()[n], 6 - FileLane(n)) << n;
  playOptions = PlayOptions{.random = true};
  Load();
  const std::uint32_t seed = playOptions.randomSeed;
  int lanes[kModLanes] = {};
  RandomLanes(seed, lanes);
  for (int n = 0; n < kNotes; n++) EXPECT_EQ(PlayedLanes()[n], lanes[FileLane(n) - 1]) << n;
  EXPECT_EQ(chart.notes[7].length, 30) << "a long note stays long";
  char shown[kModLines][kModLineBytes] = {};
  ASSERT_EQ(DescribeMods(playOptions, true, shown), 2);
  EXPECT_EQ(std::string(shown[0]), "RANDOM " + std::to_string(lanes[0]) + std::to_string(lanes[1]) +
                                       std::to_string(lanes[2]) + std::to_string(lanes[3]) +
                                       std::to_string(lanes[4]));
  char seedText[16] = {};
  std::snprintf(seedText, sizeof seedText, "SEED %05u", seed);
  EXPECT_STREQ(shown[1], seedText);
  Load();
  EXPECT_NE(playOptions.randomSeed, seed) << "a new permutation each play";
}

TEST(RandomLanes, EverySeedGivesAPermutationAndSeedsGiveThemAll) {
  std::set<std::vector<int>> seen;
  for (std::uint32_t seed = 0; seed < 5000; seed++) {
    int lanes[kModLanes] = {};
    RandomLanes(seed, lanes);
    std::vector<int> sorted(lanes, lanes + kModLanes);
    seen.insert(sorted);
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5})) << seed;
  }
  EXPECT_EQ(seen.size(), 120u);
}

TEST_F(PlayMods, NoFailNeverFailsAndAutoHitsEveryNote) {
  struct Case {
    PlayOptions options;
    bool cleared;
    bool everyNote;
  };
  const Case cases[] = {
      {PlayOptions{}, false, false},
      {PlayOptions{.noFail = true}, true, false},
      {PlayOptions{.autoPlay = true}, true, true},
      {PlayOptions{.mirror = true, .autoPlay = true}, true, true},
  };
  for (bool atPress : {false, true}) {
    for (const Case& c : cases) {
      Options.judgeAtPress = atPress;
      playOptions = c.options;
      Load();
      PlayOut();
      ASSERT_TRUE(RunFrame());  // the result's set-up
      EXPECT_EQ(resultState.cleared, c.cleared) << c.options.noFail << c.options.autoPlay;
      if (c.everyNote) {
        EXPECT_EQ(CountUnhitNotes(), 0);
        EXPECT_EQ(playResult.gradeCount[0], kNotes) << "each at its best moment";
      } else {
        EXPECT_EQ(playResult.gradeCount[0], 0);
      }
      if (PlayScreenshot != 0) kit::FreeImage(PlayScreenshot);
      PlayScreenshot = 0;
    }
  }
}

TEST_F(PlayMods, TheIntrosFunctionKeysToggleTheModsBeforeTheMusicOnly) {
  Load();
  auto tap = [](int key) {
    kit::ScriptSetKey(key, true);
    ASSERT_TRUE(RunFrame());
    kit::ScriptSetKey(key, false);
    ASSERT_TRUE(RunFrame());
  };
  tap(kit::KeyF1);
  EXPECT_TRUE(playOptions.mirror);
  EXPECT_EQ(chart.notes[0].lane, 6 - FileLane(0)) << "the lanes move at once";
  tap(kit::KeyF2);
  EXPECT_TRUE(playOptions.random);
  EXPECT_FALSE(playOptions.mirror) << "random takes mirror's place";
  tap(kit::KeyF2);
  EXPECT_FALSE(playOptions.random);
  EXPECT_EQ(chart.notes[0].lane, FileLane(0)) << "and the lanes come back";
  tap(kit::KeyF3);
  tap(kit::KeyF4);
  EXPECT_TRUE(playOptions.noFail);
  EXPECT_TRUE(playOptions.autoPlay);
  // A key bound to a play button is the button's.
  Options.keys[0] = kit::KeyF3;
  tap(kit::KeyF3);
  EXPECT_TRUE(playOptions.noFail);
  Options.keys[0] = kit::KeyD;
  while (playState.musicWaiting != 0) ASSERT_TRUE(RunFrame());
  tap(kit::KeyF1);
  EXPECT_FALSE(playOptions.mirror) << "the music runs: the mods stay";
}

}  // namespace

namespace {

// With a scroll time, a note that far ahead of the line in real time is at the horizon's place
// (38 units out) whatever the level's speed and the rate; at 0 the level's speed draws it.
TEST_F(PlayMods, AScrollTimeTakesANoteFromTheHorizonToTheLineInThatTime) {
  struct Case {
    int speed;
    int ratePercent;
    int scrollMs;
  };
  const Case cases[] = {{100, 100, 1000}, {50, 150, 1000}, {300, 50, 800}, {7, 200, 2500}};
  for (const Case& c : cases) {
    SongList[0].speed[0] = c.speed;
    playOptions.ratePercent = c.ratePercent;
    Options.scrollMs = c.scrollMs;
    Load();
    const double ticks = c.scrollMs / 1000.0 * kRate * c.ratePercent / 100.0 / 441.0;
    EXPECT_NEAR(HorizonTicks(LaneSpeed()), ticks, 1e-3) << c.speed;
    const float clock = 1000.0f;
    EXPECT_NEAR(LaneX(static_cast<std::int32_t>(clock + ticks), 0, clock, LaneSpeed()), 38.0f,
                38.0f / ticks + 1e-3f);
    EXPECT_NEAR(LaneX(static_cast<std::int32_t>(clock), 0, clock, LaneSpeed()), 0.0f, 1e-4f);
  }
  Options.scrollMs = 0;
  SongList[0].speed[0] = 70;
  Load();
  EXPECT_EQ(LaneSpeed(), 70.0f);
  EXPECT_EQ(HorizonTicks(LaneSpeed()), HorizonTicks(70));
}

TEST_F(PlayMods, TheIntrosUpAndDownStepTheScrollTimeAndKeepIt) {
  SongList[0].speed[0] = 100;  // 228 ticks to the horizon: 4189 ms of 24 kHz music
  Load();
  OptionsToSave = false;
  auto tap = [](int key) {
    kit::ScriptSetKey(key, true);
    ASSERT_TRUE(RunFrame());
    kit::ScriptSetKey(key, false);
    ASSERT_TRUE(RunFrame());
  };
  struct Step {
    int key;
    int scrollMs;
  };
  const Step steps[] = {
      {kit::KeyUp, 4150}, {kit::KeyUp, 4100}, {kit::KeyDown, 4150}, {kit::KeyHome, 0}};
  for (const Step& s : steps) {
    tap(s.key);
    EXPECT_EQ(Options.scrollMs, s.scrollMs);
  }
  EXPECT_TRUE(OptionsToSave) << "kept in Options.txt at exit";
  OptionsToSave = false;
}

}  // namespace

namespace {

// Minus and Equals move the song's own offset during the intro, 1 ms a press and 5 with Shift;
// it is kept in SongOffsets.txt as the music starts, for this song only.
TEST_F(PlayMods, TheIntrosMinusAndEqualsSetTheSongsOffsetAndKeepIt) {
  scenetest::WriteFile(root / "SongOffsets.txt", "# mine\r\n-7\tOther\r\nbroken line\r\n");
  ForgetSongOffsets();
  testing::internal::CaptureStderr();
  Load();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("SongOffsets.txt"), std::string::npos);
  const float before = playState.audioOffsetTicks;
  auto tap = [](int key, bool shift) {
    kit::ScriptSetKey(kit::KeyLShift, shift);
    kit::ScriptSetKey(key, true);
    ASSERT_TRUE(RunFrame());
    kit::ScriptSetKey(key, false);
    kit::ScriptSetKey(kit::KeyLShift, false);
    ASSERT_TRUE(RunFrame());
  };
  tap(kit::KeyEquals, false);
  tap(kit::KeyEquals, true);
  tap(kit::KeyMinus, false);
  EXPECT_EQ(playOptions.songOffsetMs, 5);
  EXPECT_NEAR(playState.audioOffsetTicks - before, 5 / 1000.0 * kRate / 441.0, 1e-4);
  EXPECT_FALSE(fs::exists(root / "SongOffsets.txt.tmp"));
  while (playState.musicWaiting != 0) ASSERT_TRUE(RunFrame());
  EXPECT_EQ(scenetest::ReadFile(root / "SongOffsets.txt"),
            "-7\tOther\r\n5\tSong\r\n# mine\r\n# broken line\r\n");
  ForgetSongOffsets();
  EXPECT_EQ(SongOffsetMs("Song"), 5);
  EXPECT_EQ(SongOffsetMs("Other"), -7);
  EXPECT_EQ(SongOffsetMs("Third"), 0);
  ForgetSongOffsets();
}

TEST(SongOffsets, LinesAreMsTabFolderWithinTheOffsetBounds) {
  struct Case {
    const char* bytes;
    int bad;
    const char* formatted;
  };
  const Case cases[] = {
      {"3\tA\n-1000\tB C\r\n", 0, "3\tA\n-1000\tB C\n"},
      {"1001\tA\nx\tB\n5\n\tC\n", 4, "# 1001\tA\n# x\tB\n# 5\n# \tC\n"},
      {"2\tA\n9\tA\n0\tZ\n", 0, "9\tA\n"},
  };
  for (const Case& c : cases) {
    std::string kept;
    int bad = 0;
    const auto lines = ParseSongOffsets(c.bytes, &kept, &bad);
    EXPECT_EQ(bad, c.bad) << c.bytes;
    EXPECT_EQ(FormatSongOffsets(lines, kept), c.formatted) << c.bytes;
  }
  EXPECT_FALSE(SetSongOffsetMs("tab\tname", 3)) << "a name a line cannot hold";
  ForgetSongOffsets();
}

}  // namespace
