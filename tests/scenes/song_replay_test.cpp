// song_replay_test.cpp -- kestrune-song replay: a replay the game kept plays back headless to its
// score, in its song's folder or shared elsewhere; a damaged one or one of a changed chart is
// refused with the reason
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "replay/replay.h"
#include "scenes.h"
#include "shell/shell.h"
#include "song.h"
#include "songs/songs.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

class SongReplay : public testing::Test {
 protected:
  void SetUp() override {
    game = fs::path(testing::TempDir()) / "song_replay";
    fs::remove_all(game);
    fs::create_directories(game / "Musics");
    fs::copy(fs::path(KESTRUNE_GAME_DIR) / "Musics" / "CometRunner",
             game / "Musics" / "CometRunner", fs::copy_options::recursive);
    home = fs::current_path();
    fs::current_path(game);
    // The game keeps a replay of a play of the auto mod's bot, level 2.
    std::string why;
    ASSERT_TRUE(songtool::StartHeadlessGame(&why)) << why;
    ScanSongLibrary();
    ASSERT_EQ(SongCount, 1);
    CurrentSong = 0;
    CurrentLevel = 1;
    playOptions = PlayOptions{};
    playOptions.autoPlay = true;
    SceneCode = ScenePlayLoad;
    for (int frames = 0; SceneCode != SceneResult && frames < 60 * 60 * 10; frames++) RunFrame();
    ASSERT_EQ(SceneCode, SceneResult);
    score = playResult.score;
    playOptions = PlayOptions{};
    songtool::StopHeadlessGame();
    fs::current_path(home);
    file = game / "Musics" / "CometRunner" / "replay2-000001.txt";
    ASSERT_TRUE(fs::exists(file));
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(game);
  }

  int Run(const std::vector<std::string>& words, std::string* out) {
    std::vector<std::string> all = {"kestrune-song", "replay"};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : all) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = songtool::SongToolMain(static_cast<int>(argv.size()) - 1, argv.data());
    *out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return status;
  }

  fs::path game, home, file;
  int score = 0;
};

TEST_F(SongReplay, AKeptReplayPlaysBackToItsScoreInItsFolderAndShared) {
  std::string out;
  EXPECT_EQ(Run({file.string()}, &out), songtool::kExitOk) << out;
  const std::string line = "score=" + std::to_string(score) + " ";
  EXPECT_NE(out.find("stored: " + line), std::string::npos) << out;
  EXPECT_NE(out.find("played: " + line), std::string::npos) << out;
  EXPECT_NE(out.find("reproduces the stored score: yes"), std::string::npos) << out;
  EXPECT_NE(out.find("auto"), std::string::npos) << out;
  EXPECT_NE(out.find("timing: "), std::string::npos) << out;
  const fs::path shared = fs::path(testing::TempDir()) / "shared-replay.txt";
  fs::copy_file(file, shared, fs::copy_options::overwrite_existing);
  EXPECT_EQ(Run({shared.string(), "--game", game.string()}, &out), songtool::kExitOk) << out;
  EXPECT_NE(out.find("played: " + line), std::string::npos) << out;
  fs::remove(shared);
}

TEST_F(SongReplay, ADamagedReplayOrAChangedChartIsRefusedWithTheReason) {
  const std::string good = scenetest::ReadFile(file);
  std::string out;
  scenetest::WriteFile(file, good.substr(0, good.size() / 3));
  EXPECT_EQ(Run({file.string()}, &out), songtool::kExitProblem);
  EXPECT_NE(out.find("damaged"), std::string::npos) << out;
  EXPECT_NE(out.find("not played"), std::string::npos) << out;
  scenetest::WriteFile(file, good);
  scenetest::WriteFile(
      game / "Musics" / "CometRunner" / "level2.txt",
      scenetest::ReadFile(game / "Musics" / "CometRunner" / "level2.txt") + "100\t,1\t,0\t\r\n");
  EXPECT_EQ(Run({file.string()}, &out), songtool::kExitProblem);
  EXPECT_NE(out.find("the chart has changed"), std::string::npos) << out;
  EXPECT_EQ(Run({(game / "none.txt").string(), "--game", game.string()}, &out),
            songtool::kExitUnreadable);
}

}  // namespace
