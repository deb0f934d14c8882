// game_result_scene_test.cpp -- the result scene on the scripted driver: misses, the verdict,
// its sounds, the skip and the return to the title, and the ranking file it writes
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit.h"
#include "play/play.h"
#include "result/result.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/ogg_fixture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::ReadFile;
using scenetest::StandInImage;

class ResultScene : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("result"));
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    Assets = AssetTable{};
    Assets.titleSky = StandInImage();
    Assets.scoreBar = StandInImage();
    Assets.scoreBarAboveLine = StandInImage();
    Assets.rankingPanel = StandInImage();
    for (int& cell : Assets.verdicts) cell = StandInImage();
    std::ofstream(root / "tone.ogg", std::ios::binary) << OggTone(440, 0.5f);
    Assets.soundVerdict = kit::LoadSound("tone.ogg", 3);
    Assets.soundFanfare = kit::LoadSound("tone.ogg", 3);
    Assets.soundResult = kit::LoadSound("tone.ogg", 3);
    PlayScreenshot = StandInImage();

    fs::create_directories(root / "Musics" / "song");
    SongList[0] = SongEntry{};
    std::strcpy(SongList[0].folder, "song");
    SongList[0].clearRate[0] = 9000;
    SongCount = 1;
    CurrentSong = 0;
    CurrentLevel = 0;
    // Three tap notes, the first one alone, all hit; a bar line between them.
    chart = Chart{};
    const Note notes[] = {
        {100, 1, 0, 0, 0}, {150, 0, 0, 1, 1}, {200, 2, 0, 0, 0}, {300, 3, 0, 0, 0}};
    for (int k = 0; k < 4; ++k) chart.notes[k] = notes[k];
    chart.lineCount = 4;
    chart.noteCount = 3;
    chart.maxScore = 300000;
    playResult.score = 280000;
    for (std::int32_t& g : playResult.gradeCount) g = 0;
    playResult.gradeCount[0] = 3;
    playResult.missCount = 0;
    playResult.maxCombo = 2;
    SceneCode = SceneResultInit;
  }
  void TearDown() override {
    Assets = AssetTable{};
    SongList[0] = SongEntry{};
    SongCount = 0;
    StopScriptedKit();
  }

  // Runs frames until the result timer reaches `frame` (the frame about to run has Tr = frame).
  void RunUntil(int frame) {
    while (SceneCode != SceneTitleInit && resultState.frame < frame) ASSERT_TRUE(RunFrame());
  }
  void PressOnce() {
    kit::ScriptSetKey(kit::KeyK, true);
    ASSERT_TRUE(RunFrame());
    kit::ScriptSetKey(kit::KeyK, false);
  }
  bool TracedInFrame(const char* op, int image) {
    std::string needle = std::string(op) + " h=" + std::to_string(image) + " ";
    for (const std::string& line : kit::TraceLog())
      if (line.find(needle) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ResultScene, AScoreExactlyAtTheThresholdFillsTheSecondBarYetFails) {
  playResult.score = 270000;
  RunUntil(539);
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundVerdict), 1);
  RunUntil(568);
  kit::ClearTrace();
  ASSERT_TRUE(RunFrame());
  EXPECT_TRUE(TracedInFrame("DrawImagePart", Assets.scoreBarAboveLine));
  EXPECT_FALSE(TracedInFrame("DrawImagePart", Assets.scoreBar));
  EXPECT_TRUE(TracedInFrame("DrawImageRotated", Assets.verdicts[1]));
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundFanfare), 0);
}

TEST_F(ResultScene, TheVerdictIsClearOrFullComboByTheLongestCombo) {
  struct Case {
    std::int32_t score, maxCombo;
    int cell;
  };
  // The play's combo leaves out the first note: 2 of 3 notes is a full combo.
  const Case cases[] = {{280000, 2, 2}, {280000, 1, 0}, {269000, 2, 1}};
  for (const Case& c : cases) {
    SceneCode = SceneResultInit;
    playResult.score = c.score;
    playResult.maxCombo = c.maxCombo;
    ASSERT_TRUE(RunFrame());
    RunUntil(568);
    kit::ClearTrace();
    ASSERT_TRUE(RunFrame());
    for (int cell = 0; cell < 3; ++cell)
      EXPECT_EQ(TracedInFrame("DrawImageRotated", Assets.verdicts[cell]), cell == c.cell)
          << "score " << c.score << " combo " << c.maxCombo << " cell " << cell;
    EXPECT_EQ(kit::IsSoundPlaying(Assets.soundFanfare), c.cell != 1 ? 1 : 0) << c.score;
    kit::StopSound(Assets.soundFanfare);
  }
}

TEST_F(ResultScene, NotesNeverHitCountAsMissesTheUnterminatedLastOneIncluded) {
  chart.notes[2].unhit = 1;
  chart.notes[4] = Note{400, 5, 0, 1, 1};
  chart.noteCount = 4;
  playResult.missCount = 0;
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(playResult.missCount, 2);
}

TEST_F(ResultScene, APressAt100DoesNothingAt300SkipsAndASecondReturnsToTheTitle) {
  RunUntil(100);
  PressOnce();
  EXPECT_EQ(resultState.frame, 101);
  RunUntil(300);
  PressOnce();
  EXPECT_EQ(resultState.frame, 1001);
  EXPECT_EQ(resultState.ShownScore, 280000.0f);
  kit::ClearTrace();
  ASSERT_TRUE(RunFrame());
  EXPECT_TRUE(TracedInFrame("DrawImage", Assets.rankingPanel));
  EXPECT_TRUE(TracedInFrame("DrawImageRotated", Assets.verdicts[2]));
  RunUntil(1100);
  // Skipped past their frames, the clear sounds never play.
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundVerdict), 0);
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundFanfare), 0);
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundResult), 1);
  int shot = PlayScreenshot;
  PressOnce();
  EXPECT_EQ(SceneCode, SceneTitleInit);
  EXPECT_EQ(PlayScreenshot, 0);
  int w = 0, h = 0;
  EXPECT_FALSE(kit::GetImageSize(shot, &w, &h));
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundResult), 0);
}

TEST_F(ResultScene, WithoutPressesTheTitleReturnsAtFrame2200) {
  int frames = 0;
  while (SceneCode != SceneTitleInit && frames < 2300) {
    ASSERT_TRUE(RunFrame());
    ++frames;
  }
  EXPECT_EQ(frames, 2201);
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundResult), 0);
}

TEST_F(ResultScene, TheRankingFileIsUpdatedOnTheFirstFrame) {
  auto bytesOf = [](std::initializer_list<std::int32_t> values) {
    std::string bytes;
    for (std::int32_t v : values)
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    return bytes;
  };
  std::ofstream(root / "Musics" / "song" / "rankdate.rnk", std::ios::binary)
      << bytesOf({300000, 250000, 200000, 1, 2, 3});
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(ReadFile(root / "Musics" / "song" / "rankdate.rnk"),
            bytesOf({300000, 280000, 250000, 1, 2, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(RankingTable[0][1], 280000);
}

// A play at another rate keeps its own three best, and rankdate.rnk stays as it was; the result
// shows the rate's ranking and says the rate.
TEST_F(ResultScene, APlayAtAnotherRateEntersTheRatesOwnRankingOnly) {
  const std::string before(48, '\x07');
  std::ofstream(root / "Musics" / "song" / "rankdate.rnk", std::ios::binary) << before;
  std::ofstream(root / "Musics" / "song" / "ranking-level1-x1.50.txt", std::ios::binary)
      << "290000\r\n100\r\n";
  playOptions.ratePercent = 150;
  ASSERT_TRUE(RunFrame());
  RunUntil(600);
  playOptions = PlayOptions{};
  EXPECT_EQ(ReadFile(root / "Musics" / "song" / "rankdate.rnk"), before);
  EXPECT_EQ(ReadFile(root / "Musics" / "song" / "ranking-level1-x1.50.txt"),
            "290000\r\n280000\r\n100\r\n");
  EXPECT_EQ(RankingTable[0][1], 280000);
  EXPECT_TRUE(scenetest::TraceHas("x1.50"));
}

// A modded play, at any rate, enters no ranking: the files stay as they were, the level's own
// three best are shown and the mods are said.
TEST_F(ResultScene, AModdedPlayEntersNoRanking) {
  std::string before;
  for (int k = 0; k < 12; ++k) before += std::string("\x10\x27\x00\x00", 4);  // 10000 each
  std::ofstream(root / "Musics" / "song" / "rankdate.rnk", std::ios::binary) << before;
  const PlayOptions cases[] = {{.mirror = true},
                               {.random = true},
                               {.noFail = true},
                               {.autoPlay = true},
                               {.ratePercent = 150, .mirror = true}};
  for (const PlayOptions& c : cases) {
    playOptions = c;
    SceneCode = SceneResultInit;
    resultState = ResultState{};
    ASSERT_TRUE(RunFrame());
    RunUntil(600);
    EXPECT_EQ(ReadFile(root / "Musics" / "song" / "rankdate.rnk"), before);
    EXPECT_EQ(RankingTable[0][0], 10000);
    EXPECT_EQ(RankingTable[0][2], 10000);
    EXPECT_TRUE(scenetest::TraceHas("not ranked"));
  }
  playOptions = PlayOptions{};
  EXPECT_FALSE(fs::exists(root / "Musics" / "song" / "ranking-level1-x1.50.txt"));
}

// A ranking that cannot be saved still shows, and the failure is said: on standard error and in
// a line over the result, for a while.
TEST_F(ResultScene, AFolderThatCannotBeWrittenStillShowsTheRanking) {
  fs::remove_all(root / "Musics" / "song");
  saveReport = SaveReport{};
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RunFrame());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("rankdate.rnk"), std::string::npos) << said;
  EXPECT_NE(said.find("not saved"), std::string::npos) << said;
  EXPECT_EQ(RankingTable[0][0], 280000);
  EXPECT_FALSE(fs::exists(root / "Musics" / "song"));
  kit::ClearTrace();
  RunUntil(300);
  EXPECT_TRUE(scenetest::TraceHas("rankdate.rnk")) << "the line is over the result";
  RunUntil(900);
  EXPECT_EQ(SceneCode, SceneResult);
  kit::ClearTrace();
  ASSERT_TRUE(RunFrame());
  EXPECT_FALSE(scenetest::TraceHas("rankdate.rnk")) << "and goes after a while";
  saveReport = SaveReport{};
}

}  // namespace
