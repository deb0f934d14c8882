// game_play_marks_test.cpp -- the column of play marks beside the gauge: as many as fit stand where
// they always have, more close up in smaller letters, and none ever reaches the SCORE label
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "play/playoptions.h"
#include "scenes.h"
#include "shell/shell.h"
#include "support/game_player.h"
#include "support/play_fixture.h"
#include "support/scene_fixture.h"

namespace {

// The SCORE label's capitals begin at this row; the key legend's last cap ends above kLegendEnd.
constexpr int kScoreLabelTop = 576;
constexpr int kLegendEnd = 449;
constexpr int kColumnLeft = 850;

class PlayMarks : public scenetest::PlaySceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("marks", 1024, 768));
    ChoosePlaySong();
    WriteSong(scenetest::EvenLevel(10, 800, 50), scenetest::ToneOgg(12, 44100, 0.0f));
  }
  void TearDown() override { StopPlayScene(); }

  // Loads the play and taps Equals in its intro, so that the song's offset lines show.
  void StartWithOffsetShown() {
    SceneCode = ScenePlayLoad;
    ASSERT_TRUE(scenetest::Frame());
    ASSERT_EQ(SceneCode, ScenePlay);
    kit::ScriptSetKey(kit::KeyEquals, true);
    ASSERT_TRUE(scenetest::Frame());
    kit::ScriptSetKey(kit::KeyEquals, false);
    ASSERT_TRUE(scenetest::Frame());
  }
  // The marks alone on a black screen: the rows of the column right of the gauge that hold a
  // lit pixel, as runs [first, last].
  std::vector<std::pair<int, int>> MarkRows() {
    kit::ClearScreen();
    DrawPlayMarks();
    kit::Present();
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < kit::ScreenHeight(); y++) {
      bool lit = false;
      for (int x = kColumnLeft; x < kit::ScreenWidth() && !lit; x++) {
        int r = 0, g = 0, b = 0;
        kit::ReadScreenPixel(x, y, &r, &g, &b);
        lit = r + g + b > 120;
      }
      if (!lit) continue;
      if (!runs.empty() && runs.back().second == y - 1) {
        runs.back().second = y;
      } else {
        runs.push_back({y, y});
      }
    }
    return runs;
  }
};

// Every mark at once: eight lines, each apart from the next, between the legend and the label.
TEST_F(PlayMarks, ManyMarksStayApartAndClearOfTheScore) {
  Options.scrollMs = 850;
  playOptions.ratePercent = 150;
  playOptions.random = true;
  playOptions.randomSeed = 31524;
  playOptions.noFail = true;
  playOptions.autoPlay = true;
  ASSERT_NO_FATAL_FAILURE(StartWithOffsetShown());
  const std::vector<std::pair<int, int>> runs = MarkRows();
  ASSERT_EQ(runs.size(), 8u) << "each line apart from the next";
  EXPECT_GE(runs.front().first, kLegendEnd);
  EXPECT_LT(runs.back().second, kScoreLabelTop);
}

// As many as fit stand where they always have, in the letters they always had.
TEST_F(PlayMarks, FiveMarksStandWhereTheyAlwaysHave) {
  playOptions.ratePercent = 150;
  playOptions.random = true;
  playOptions.noFail = true;
  playOptions.autoPlay = true;
  ASSERT_NO_FATAL_FAILURE(StartWithOffsetShown());
  // The offset's two lines went with its 120 frames.
  ASSERT_NO_FATAL_FAILURE(scenetest::Frames(130));
  kit::ClearTrace();
  DrawPlayMarks();
  for (int line = 0; line < 5; line++) {
    const std::string at = "font=" + std::to_string(Assets.font18) +
                           " x=858.00 y=" + std::to_string(462 + 22 * line) + ".00 ";
    EXPECT_TRUE(scenetest::TraceHas(at)) << at;
  }
  const std::vector<std::pair<int, int>> runs = MarkRows();
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_LT(runs.back().second, kScoreLabelTop);
}

}  // namespace
