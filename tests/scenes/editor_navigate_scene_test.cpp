// editor_navigate_scene_test.cpp -- PageUp / PageDown a measure of the tempo at the cursor, Home
// and End the music's start and end, none of them while the music plays; C's snap colours
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "chart.h"
#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Chord;
using scenetest::ReleaseAll;
using scenetest::Step;

const testing::Environment* const folder = testing::AddGlobalTestEnvironment(
    new scenetest::DemoSetEditor("kestrune_editor_navigate_scene", true));

struct EditorNavigate : testing::Test {
  void SetUp() override {
    ReleaseAll();
    Step();
    if (editorAssets.music != kNoMusic) kit::StopSound(editorAssets.music);
    ResetEditorState();
    Chord({kit::KeyLCtrl, kit::KeyO});
    ASSERT_NE(editorAssets.music, kNoMusic);
  }
};

}  // namespace

TEST_F(EditorNavigate, PagesMoveAMeasureAndHomeAndEndTheEndsOfTheMusic) {
  gridSettings = GridSettings{};
  gridSettings.bpm = 90;  // 4 beats of 66.7 ticks
  CursorTime = ResumeTime = 1000;
  Chord({kit::KeyPageUp});
  EXPECT_EQ(CursorTime, 1267);
  EXPECT_EQ(ResumeTime, 1267);
  Chord({kit::KeyPageDown});
  Chord({kit::KeyPageDown});
  EXPECT_EQ(CursorTime, 733);
  // With a tempo map, the section at the cursor's measure.
  auto map = std::make_shared<TempoMap>();
  map->sections = {{0, 120, 4}, {700, 60, 3}};
  gridSettings.tempo = map;
  Chord({kit::KeyPageUp});
  EXPECT_EQ(CursorTime, 1033);
  Chord({kit::KeyEnd});
  EXPECT_EQ(CursorTime, MusicLengthTicks());
  EXPECT_GT(CursorTime, 0);
  Chord({kit::KeyHome});
  EXPECT_EQ(CursorTime, 0);
  Chord({kit::KeyPageDown});
  EXPECT_EQ(CursorTime, 0);
}

TEST_F(EditorNavigate, WhileTheMusicPlaysTheKeysDoNothing) {
  CursorTime = ResumeTime = 500;
  Chord({kit::KeySpace});
  ASSERT_TRUE(playing);
  Chord({kit::KeyHome});
  EXPECT_GT(CursorTime, 500);
  Chord({kit::KeySpace});
}

TEST_F(EditorNavigate, CPaintsNotesByTheirDivisionAndCAgainTakesItAway) {
  gridSettings = GridSettings{};  // 60 BPM: an eighth at 50
  editChart.count = 1;
  editChart.notes[0] = EditNote{50, 1, 0};
  CursorTime = ResumeTime = 0;
  auto eighthShown = [] {
    kit::ClearTrace();
    Step();
    return scenetest::TraceHas("col=4070ff");
  };
  EXPECT_FALSE(eighthShown());
  Chord({kit::KeyC});
  EXPECT_TRUE(SnapColoursShown());
  EXPECT_TRUE(eighthShown());
  Chord({kit::KeyC});
  EXPECT_FALSE(eighthShown());
}

TEST_F(EditorNavigate, IShowsTheDensityBesideTheSeekBarAndTheChartsCounts) {
  auto drawn = [] {
    kit::ClearTrace();
    Step();
    return scenetest::TraceHas("text=notes ");
  };
  EXPECT_FALSE(drawn());
  Chord({kit::KeyI});
  EXPECT_TRUE(DensityShown());
  EXPECT_TRUE(drawn());
  const ChartCounts c = CountChart();
  EXPECT_GT(c.notes, 0);
  EXPECT_TRUE(scenetest::TraceHas("text=notes " + std::to_string(c.notes) + "  long " +
                                  std::to_string(c.longNotes)));
  EXPECT_TRUE(scenetest::TraceHas("text=densest " + std::to_string(c.densest) + "/s at " +
                                  std::to_string(c.densestFrom)));
  EXPECT_TRUE(scenetest::TraceHas("DrawBox x1=240"));
  Chord({kit::KeyI});
  EXPECT_FALSE(drawn());
}
