// game_title_scene_test.cpp -- the title on the scripted driver: when it starts, the volume keys,
// its sounds and the picture it hands to the select.
#include <gtest/gtest.h>

#include <string>

#include "scenes.h"
#include "shell/shell.h"
#include "support/game_player.h"
#include "support/scene_fixture.h"

namespace {

using scenetest::Frame;
using scenetest::TraceHas;

// Boots the kit and the game once for the whole test program. The driver and its trace are chosen
// before StartKit, so the kit starts on them, and the first RunFrame leaves the game in the title
// before any test begins.
class GameFolder : public testing::Environment {
 public:
  void SetUp() override {
    scenetest::MakeGameFolder("kestrune_title_scene");
    kit::ScriptedOptions options;
    options.trace = true;
    kit::UseScriptedDriver(options);
    StartKit();
    ASSERT_EQ(kit::Present(), 0);
    // The first frame boots and enters the title.
    ASSERT_EQ(kit::ProcessMessages(), 0);
    ASSERT_TRUE(RunFrame());
  }
  void TearDown() override { kit::Shutdown(); }
};

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object, so nothing here may delete it.
const testing::Environment* const folder = testing::AddGlobalTestEnvironment(new GameFolder);

// All tests share one booted game, so SetUp puts back the keys, sounds, volume and scene that an
// earlier test may have changed. It only requests the title: the next Frame() runs frame 0 and
// restarts the counter, so a test that jumps titleState.frame must do it after that call.
class Title : public testing::Test {
 protected:
  void SetUp() override {
    scenetest::ReleaseAllKeys();
    StopSoundsForTitle();
    // The sound test expects silence before frame 30, which a start sound left over from an
    // earlier test would break.
    kit::StopSound(Assets.soundOpening);
    Settings.volume = 64;
    SceneCode = SceneTitleInit;
    kit::ClearTrace();
  }
  // Runs title frames until the step with titleState.frame == frame has run.
  void RunThroughFrame(int frame) {
    // While SceneTitleInit is pending the counter still holds the previous visit's value, so it is
    // not compared yet. Afterwards it names the next step to run: RunThroughFrame(60) returns with
    // it at 61. Leaving for the select also ends the loop, as the counter would then stand still.
    while (SceneCode != SceneSelectInit &&
           (SceneCode == SceneTitleInit || titleState.frame <= frame))
      ASSERT_TRUE(Frame());
  }
};

TEST_F(Title, KeyHeldFromTheStartStartsAtFrame61) {
  kit::ScriptSetKey(kit::KeySpace, true);
  RunThroughFrame(60);
  EXPECT_EQ(SceneCode, SceneTitle);
  EXPECT_EQ(titleState.frame, 61);
  // This is the step with the counter at 61, the first one that accepts the held key.
  ASSERT_TRUE(Frame());
  EXPECT_EQ(SceneCode, SceneSelectInit);
  EXPECT_NE(TitleScreenshot, -1);
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundTitle), 0);
}

TEST_F(Title, MouseButtonStartsToo) {
  ASSERT_TRUE(Frame());
  // The scene's own counter: skip ahead to a settled title.
  titleState.frame = 120;
  // An idle step on a settled title must stay there, so the start below can only come from the
  // button.
  ASSERT_TRUE(Frame());
  EXPECT_EQ(SceneCode, SceneTitle);
  kit::ScriptSetMouseButton(kit::MouseLeft, true);
  ASSERT_TRUE(Frame());
  kit::ScriptSetMouseButton(kit::MouseLeft, false);
  EXPECT_EQ(SceneCode, SceneSelectInit);
}

struct ArrowCase {
  const char* name;
  int arrow;
  int volumeAfter;
};

class TitleArrow : public Title, public testing::WithParamInterface<ArrowCase> {};

TEST_P(TitleArrow, HeldWithAnotherKeyNeverStartsButChangesTheVolume) {
  ASSERT_TRUE(Frame());
  titleState.frame = 120;
  // Five steps from 253 show both ends of the range: Left counts down to 248, Right reaches 255
  // after two steps and stays.
  Settings.volume = 253;
  kit::ScriptSetKey(kit::KeySpace, true);
  kit::ScriptSetKey(GetParam().arrow, true);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Frame());
  EXPECT_EQ(SceneCode, SceneTitle);
  EXPECT_EQ(Settings.volume, GetParam().volumeAfter);
  // Letting go of the arrow starts at once.
  kit::ScriptSetKey(GetParam().arrow, false);
  // Space is still down, so releasing the arrow is enough.
  ASSERT_TRUE(Frame());
  EXPECT_EQ(SceneCode, SceneSelectInit);
}

INSTANTIATE_TEST_SUITE_P(Table, TitleArrow,
                         testing::Values(ArrowCase{"Left", kit::KeyLeft, 248},
                                         ArrowCase{"Right", kit::KeyRight, 255}),
                         [](const testing::TestParamInfo<ArrowCase>& test) {
                           // The case name becomes part of the test name, so it must be unique and
                           // hold no spaces.
                           return test.param.name;
                         });

// The cases with both arrows held pin the order Left, then Right: 0 stays 0 and rises to 1, while
// 300 falls to 299 and is then cut to 255.
struct VolumeCase {
  const char* name;
  int start;
  bool left;
  bool right;
  int frames;
  int after;
};

class TitleVolume : public Title, public testing::WithParamInterface<VolumeCase> {};

TEST_P(TitleVolume, ArrowsChangeTheVolumeByOnePerFrame) {
  const VolumeCase c = GetParam();
  // Frame 0 runs before the start value and the arrows are set, so exactly c.frames steps act on
  // them.
  ASSERT_TRUE(Frame());
  Settings.volume = c.start;
  kit::ScriptSetKey(kit::KeyLeft, c.left);
  kit::ScriptSetKey(kit::KeyRight, c.right);
  for (int i = 0; i < c.frames; ++i) ASSERT_TRUE(Frame());
  EXPECT_EQ(Settings.volume, c.after);
  EXPECT_EQ(SceneCode, SceneTitle);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TitleVolume,
    testing::Values(VolumeCase{"BothHeldKeepTheVolume", 100, true, true, 3, 100},
                    VolumeCase{"BothHeldAtZeroRaiseToOne", 0, true, true, 3, 1},
                    VolumeCase{"BothHeldAt300GiveTheTop", 300, true, true, 1, 255},
                    VolumeCase{"BothHeldAtTheTopStay", 255, true, true, 2, 255},
                    VolumeCase{"LeftStopsAtZero", 2, true, false, 4, 0},
                    VolumeCase{"RightStopsAtTheTop", 253, false, true, 4, 255},
                    VolumeCase{"RightFrom300SetsTheTopAtOnce", 300, false, true, 1, 255},
                    VolumeCase{"LeftFrom300LowersByOne", 300, true, false, 2, 298}),
    [](const testing::TestParamInfo<VolumeCase>& test) { return test.param.name; });

TEST_F(Title, VolumeTextShowsTheValueBeforeThisFramesChange) {
  ASSERT_TRUE(Frame());
  Settings.volume = 100;
  kit::ScriptSetKey(kit::KeyLeft, true);
  // Leaves only the next step's drawing in the trace. The space that ends each searched text keeps
  // it from matching a longer number.
  kit::ClearTrace();
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Settings.volume, 99);
  EXPECT_TRUE(TraceHas("Volume:100 "));
  EXPECT_FALSE(TraceHas("Volume:99 "));
}

TEST_F(Title, StartSoundAtFrame30AndTheMusicAtFrame60) {
  ASSERT_TRUE(Frame());
  // The next step is 28, so the first call runs steps 28 and 29 and the second only step 30.
  titleState.frame = 28;
  RunThroughFrame(29);
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundOpening), 0);
  RunThroughFrame(30);
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundOpening), 1);
  titleState.frame = 58;
  RunThroughFrame(59);
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundTitle), 0);
  RunThroughFrame(60);
  EXPECT_EQ(kit::IsSoundPlaying(Assets.soundTitle), 1);
}

TEST_F(Title, SetUpRestartsTheCountersButNotTheSparks) {
  RunThroughFrame(10);
  // The bursts of frames 0 to 7 filled every spark; spark 31 was born in frame 7.
  const TitleSpark before = TitleSparks[31];
  // A spark starts with 400 and loses 2 a step, its first included: frames 7 to 10 are four steps,
  // which leaves 392.
  ASSERT_EQ(before.life, 400 - 2 * (10 - 7 + 1));
  SceneCode = SceneTitleInit;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(titleState.frame, 1);
  EXPECT_DOUBLE_EQ(titleState.titleTime, 0.0005);
  // Frame 0 of the new visit refilled sparks 0 to 3 only.
  EXPECT_EQ(TitleSparks[31].life, before.life - 2);
  EXPECT_EQ(TitleSparks[0].life, 398);
}

// The average brightness of the captured title, drawn alone on the next frame.
double SnapshotBrightness() {
  // The probes cover 64 columns by 48 rows, 3072 points; dividing by three channels as well gives
  // a mean from 0 to 255.
  kit::ClearScreen();
  kit::DrawImage(0, 0, TitleScreenshot, false);
  kit::Present();
  long sum = 0;
  int n = 0;
  for (int y = 8; y < 768; y += 16)
    for (int x = 8; x < 1024; x += 16) {
      int r = 0, g = 0, b = 0;
      kit::ReadScreenPixel(x, y, &r, &g, &b);
      sum += r + g + b;
      ++n;
    }
  return static_cast<double>(sum) / (3.0 * n);
}

TEST_F(Title, SnapshotHoldsTheWhiteFlashWhenStartedEarly) {
  kit::ScriptSetKey(kit::KeySpace, true);
  ASSERT_TRUE(Frame());
  titleState.frame = 61;
  ASSERT_TRUE(Frame());
  ASSERT_EQ(SceneCode, SceneSelectInit);
  const double early = SnapshotBrightness();

  // Called by hand for a second visit within one test. It releases the keys, so Space is pressed
  // again below. The early brightness is already measured, since the next start replaces the
  // snapshot.
  SetUp();
  ASSERT_TRUE(Frame());
  titleState.frame = 150;
  kit::ScriptSetKey(kit::KeySpace, true);
  ASSERT_TRUE(Frame());
  ASSERT_EQ(SceneCode, SceneSelectInit);
  const double late = SnapshotBrightness();
  // At frame 61 the additive flash is at 246 of 255: nearly white under the logo.
  EXPECT_GT(early, 200.0);
  EXPECT_LT(late, early - 60.0);
  EXPECT_GT(late, 5.0) << "the title drew something";
}

}  // namespace
