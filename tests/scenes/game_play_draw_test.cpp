// game_play_draw_test.cpp -- the lane and the overlay on the scripted driver: draw trace and probes
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "shell/shell.h"
#include "songs/songs.h"

namespace {

// A small opaque image: every traced draw needs a live handle.
int StandIn() {
  int pixels = kit::CreatePixels(8, 8);
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) kit::WritePixel(pixels, x, y, 200, 200, 200, 255);
  }
  int image = kit::MakeImageFromPixels(pixels);
  kit::FreePixels(pixels);
  return image;
}

void StandIns(int* handles, int count) {
  for (int k = 0; k < count; k++) handles[k] = StandIn();
}

// One traced draw call: its operation, the handle after "h=", and the numbers after named keys.
struct Traced {
  std::string line;
  bool Is(const char* op, int handle) const {
    return line.find(std::string(" ") + op + " ") != std::string::npos &&
           line.find(" h=" + std::to_string(handle) + " ") != std::string::npos;
  }
  double Num(const char* key) const {
    std::size_t at = line.find(std::string(" ") + key + "=");
    if (at == std::string::npos) return NAN;
    return std::atof(line.c_str() + at + std::string(key).size() + 2);
  }
  bool Has(const std::string& text) const { return line.find(text) != std::string::npos; }
};

std::vector<Traced> Calls(const char* op, int handle) {
  std::vector<Traced> found;
  for (const std::string& line : kit::TraceLog()) {
    Traced t{line};
    if (t.Is(op, handle)) found.push_back(t);
  }
  return found;
}

std::vector<Traced> CallsWith(const std::string& text) {
  std::vector<Traced> found;
  for (const std::string& line : kit::TraceLog()) {
    if (line.find(text) != std::string::npos) found.push_back(Traced{line});
  }
  return found;
}

class PlayDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ScriptedOptions options;
    options.trace = true;
    kit::UseScriptedDriver(options);
    kit::SetScreenSize(1024, 768);
    ASSERT_TRUE(kit::Init());
    kit::ResetDrawTarget();
    kit::SetDepthTest(true);
    kit::SetDepthWrite(true);
    kit::SetCameraNearFar(1.0f, 128.0f);
    kit::SetLighting(false);
    kit::SetCameraScreenCentre(384.0f, 128.0f);
    Assets = AssetTable{};
    Assets.titleSky = StandIn();
    StandIns(Assets.comboDigits, 10);
    StandIns(Assets.scoreDigits, 10);
    StandIns(Assets.gradePopups, 6);
    StandIns(Assets.explosion, 16);
    StandIns(BurnFrames, 32);
    Assets.introBand = StandIn();
    Assets.ready = StandIn();
    Assets.gauge = StandIn();
    Assets.gaugeAboveLine = StandIn();
    Assets.gaugeShine = StandIn();
    Assets.playScreenFrame = StandIn();
    Assets.clearLine = StandIn();
    Assets.laneFloor = StandIn();
    Assets.barLine = StandIn();
    Assets.buttonCaps = StandIn();
    Assets.buttonLight = StandIn();
    Assets.longNoteBody = StandIn();
    Assets.longNoteGlow = StandIn();
    Assets.star = StandIn();
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    for (int& h : hitBurst) h = 100;
    MusicHandle = -1;
    SetChart({}, 100);
    kit::ClearTrace();
  }
  void TearDown() override {
    Assets = AssetTable{};
    for (int& f : BurnFrames) f = -1;
    kit::Shutdown();
  }

  // A chart with the play window over all of it.
  void SetChart(const std::vector<Note>& notes, int speed) {
    ResetPlayState(speed, 7000);
    for (Note& n : chart.notes) n = Note{};
    int k = 0;
    for (const Note& n : notes) chart.notes[k++] = n;
    chart.lineCount = k;
    chart.maxScore = 1000;
    playState.horizonEnd = k;
  }
  static Note Tap(int time, int lane, int length = 0) {
    Note n;
    n.time = time;
    n.lane = lane;
    n.length = length;
    return n;
  }
  // A play frame after the intro, with no music: the clock stands where it is set.
  void PlayFrameAt(int frame) {
    playState.frame = frame;
    playState.musicWaiting = frame >= kIntroFrames ? 0 : 1;
    kit::ClearTrace();
    PlayStep();
  }
};

struct ComboCase {
  int combo;
  std::vector<std::pair<int, int>> digits;  // digit and centre x, units first
};

class PlayDrawCombo : public PlayDraw, public testing::WithParamInterface<ComboCase> {};

TEST_P(PlayDrawCombo, ShowsTheLowestThreeDigitsCentredOnTheLane) {
  playState.combo = GetParam().combo;
  playState.comboFlash = 300;
  playState.comboScale = 0.75;
  DrawComboNumber();
  std::vector<Traced> drawn;
  for (const std::string& line : kit::TraceLog()) {
    if (line.find("DrawImageRotated") != std::string::npos) drawn.push_back(Traced{line});
  }
  ASSERT_EQ(drawn.size(), GetParam().digits.size());
  for (std::size_t j = 0; j < drawn.size(); j++) {
    auto [digit, x] = GetParam().digits[j];
    EXPECT_TRUE(drawn[j].Is("DrawImageRotated", Assets.comboDigits[digit])) << drawn[j].line;
    EXPECT_EQ(drawn[j].Num("cx"), x);
    EXPECT_EQ(drawn[j].Num("cy"), 128);
    EXPECT_DOUBLE_EQ(drawn[j].Num("scale"), 0.75);
    EXPECT_TRUE(drawn[j].Has("blend=alpha:255")) << drawn[j].line;
  }
}

INSTANTIATE_TEST_SUITE_P(Combos, PlayDrawCombo,
                         testing::Values(ComboCase{4, {}}, ComboCase{5, {{5, 384}}},
                                         ComboCase{12, {{2, 432}, {1, 336}}},
                                         ComboCase{1234, {{4, 480}, {3, 384}, {2, 288}}}));

TEST_F(PlayDraw, ScoreShowsNineDigitsWithLeadingZeros) {
  playResult.score = 123;
  DrawGaugeAndScore();
  const int expected[9] = {3, 2, 1, 0, 0, 0, 0, 0, 0};
  for (int d = 0; d < 9; d++) {
    bool found = false;
    for (const Traced& t : Calls("DrawImage", Assets.scoreDigits[expected[d]])) {
      if (t.Num("x") == 980 - 24 * d && t.Num("y") == 606) found = true;
    }
    EXPECT_TRUE(found) << "digit " << d;
  }
  EXPECT_EQ(CallsWith("DrawImage h=").size(), 9u + 3u);
}

TEST_F(PlayDraw, ClearLineSitsAtTheThresholdAndTheGaugeTurnsAtExactlyIt) {
  playState.playClearRate = 7000;
  chart.maxScore = 1000;
  playResult.score = 699;
  DrawGaugeAndScore();
  std::vector<Traced> line = Calls("DrawImageF", Assets.clearLine);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_DOUBLE_EQ(line[0].Num("x"), 832.0);
  EXPECT_DOUBLE_EQ(line[0].Num("y"), 243.0);
  EXPECT_EQ(Calls("DrawImage", Assets.gauge).size(), 1u);
  EXPECT_EQ(Calls("DrawImage", Assets.gaugeAboveLine).size(), 0u);
  kit::ClearTrace();
  playResult.score = 700;
  DrawGaugeAndScore();
  EXPECT_EQ(Calls("DrawImage", Assets.gauge).size(), 0u);
  EXPECT_EQ(Calls("DrawImage", Assets.gaugeAboveLine).size(), 1u);
}

TEST_F(PlayDraw, GreyCoversTheGaugeAboveItsFill) {
  chart.maxScore = 1000;
  playResult.score = 500;
  DrawGaugeAndScore();
  EXPECT_EQ(CallsWith("DrawBox x1=780 y1=49 x2=854 y2=399 col=646464 fill=1").size(), 1u);
}

TEST_F(PlayDraw, SpotlightsShineOnlyAboveTheThreshold) {
  chart.maxScore = 1000;
  playState.playClearRate = 7000;
  playResult.score = 700;
  PlayFrameAt(500);
  EXPECT_EQ(CallsWith(" DrawTriangle ").size(), 0u);
  playResult.score = 701;
  PlayFrameAt(501);
  std::vector<Traced> beams = CallsWith(" DrawTriangle ");
  ASSERT_EQ(beams.size(), 2u);
  EXPECT_TRUE(beams[0].Has("col=ffff80 fill=1 blend=add:32")) << beams[0].line;
}

TEST_F(PlayDraw, IntroDarkeningFadesToAlphaThreeAndIsGoneAtFrame400) {
  PlayFrameAt(399);
  std::vector<Traced> dark = CallsWith("DrawBox x1=0 y1=0 x2=1024 y2=768 col=000000 fill=1");
  ASSERT_EQ(dark.size(), 1u);
  EXPECT_TRUE(dark[0].Has("blend=alpha:3")) << dark[0].line;
  PlayFrameAt(400);
  EXPECT_EQ(CallsWith("DrawBox x1=0 y1=0 x2=1024").size(), 0u);
  EXPECT_EQ(Calls("DrawImageStretchedF", Assets.introBand).size(), 0u);
}

TEST_F(PlayDraw, IntroBandOpensAndTheReadySignSlidesIn) {
  PlayFrameAt(75);
  std::vector<Traced> band = Calls("DrawImageStretchedF", Assets.introBand);
  ASSERT_EQ(band.size(), 1u);
  // Half height (75 - 60)^2 / 900 x 90 = 22.5 around y 368, tinted green.
  EXPECT_DOUBLE_EQ(band[0].Num("y1"), 345.5);
  EXPECT_DOUBLE_EQ(band[0].Num("y2"), 390.5);
  EXPECT_TRUE(band[0].Has("mul=00ff00")) << band[0].line;
  EXPECT_EQ(Calls("DrawImageF", Assets.ready).size(), 0u);
  PlayFrameAt(225);
  std::vector<Traced> ready = Calls("DrawImageF", Assets.ready);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_NEAR(ready[0].Num("x"), 74.0, 0.01);
  EXPECT_DOUBLE_EQ(ready[0].Num("y"), 320.0);
}

struct FadeCase {
  int frame;
  int burnFrame;  // -1 none
};

class PlayDrawFade : public PlayDraw, public testing::WithParamInterface<FadeCase> {};

TEST_P(PlayDrawFade, PaperBurnsAwayTwoFramesPerStepHoldingOnlyTheFrameShown) {
  PlayFrameAt(GetParam().frame);
  int shown = -1;
  for (int k = 0; k < 32; k++) {
    if (!Calls("DrawImageStretched", BurnFrames[k]).empty()) shown = k;
  }
  EXPECT_EQ(shown, GetParam().burnFrame);
  // Only the frame shown is held besides the whole paper; after the opening, none.
  int held = 0;
  for (int k = 0; k < 31; k++) held += BurnFrames[k] != -1;
  const bool burning = GetParam().burnFrame >= 0 && GetParam().burnFrame < 31;
  EXPECT_EQ(held, burning ? 1 : 0);
  EXPECT_NE(BurnFrames[31], -1);
}

INSTANTIATE_TEST_SUITE_P(Frames, PlayDrawFade,
                         testing::Values(FadeCase{0, 31}, FadeCase{1, 31}, FadeCase{2, 30},
                                         FadeCase{63, 0}, FadeCase{64, -1}));

TEST_F(PlayDraw, PopupRisesTwoPixelsAFrameAndFadesAfter32Frames) {
  playEffects.judgePopups[0] = JudgePopup{1, 0, 2};
  DrawLane();
  std::vector<Traced> first = Calls("DrawImageRotated", Assets.gradePopups[1]);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].Num("cx"), 387);
  EXPECT_EQ(first[0].Num("cy"), 636);
  EXPECT_TRUE(first[0].Has("blend=alpha:255"));
  for (int f = 0; f < 40; f++) DrawLane();
  kit::ClearTrace();
  DrawLane();
  std::vector<Traced> later = Calls("DrawImageRotated", Assets.gradePopups[1]);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].Num("cy"), (319 - 42) * 2);
  EXPECT_TRUE(later[0].Has("blend=alpha:176")) << later[0].line;
  for (int f = 0; f < 30; f++) DrawLane();
  EXPECT_EQ(playEffects.judgePopups[0].grade, -1);
}

TEST_F(PlayDraw, SecondHitRestartsTheLanesExplosion) {
  SetChart({Tap(1000, 1), Tap(1010, 1)}, 100);
  playState.playTime = 1000.0f;
  ButtonState[0].held = 1;
  JudgeInput();
  for (int f = 0; f < 10; f++) DrawLane();
  ASSERT_EQ(hitBurst[0], 10);
  EXPECT_FALSE(Calls("DrawImageRotated", Assets.explosion[4]).empty());
  ButtonState[0].held = 0;
  JudgeInput();
  playState.playTime = 1010.0f;
  ButtonState[0].held = 1;
  JudgeInput();
  kit::ClearTrace();
  DrawLane();
  std::vector<Traced> cell = Calls("DrawImageRotated", Assets.explosion[0]);
  ASSERT_EQ(cell.size(), 1u);
  EXPECT_EQ(cell[0].Num("cx"), 155);
  EXPECT_EQ(cell[0].Num("cy"), 632);
  EXPECT_TRUE(cell[0].Has("blend=add:192"));
}

TEST_F(PlayDraw, NoteAtTheClockSitsOnTheJudgementLine) {
  SetChart({Tap(1000, 3)}, 100);
  playState.playTime = 1000.0f;
  DrawLane();
  std::vector<Traced> spheres = CallsWith(" DrawSphere3D ");
  ASSERT_EQ(spheres.size(), 1u);
  float x = 1.0f, y = 1.0f, z = 1.0f;
  const std::string& line = spheres[0].line;
  ASSERT_EQ(std::sscanf(line.c_str() + line.find("DrawSphere3D") + 12, "%f %f %f", &x, &y, &z), 3);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
  EXPECT_TRUE(spheres[0].Has("r=0.350 div=8 col=ffff00 fill=1")) << line;
  EXPECT_EQ(CallsWith("DrawLine x1=32 y1=632 x2=736 y2=632 col=ffffff w=1").size(), 1u);
}

// The visual offset draws the lane ahead of the play clock: with 50 ms (5 ticks at 44.1 kHz) a
// note 5 ticks ahead of the clock is already on the line, and -50 ms holds it back by as much.
TEST_F(PlayDraw, VisualOffsetMovesWhereNotesAreDrawnByItsTicks) {
  struct Case {
    int offsetMs;
    float expectedX;
  };
  for (const Case c : {Case{50, 0.0f}, Case{-50, 10.0f * 100 / 600}, Case{0, 5.0f * 100 / 600}}) {
    SetChart({Tap(1005, 3)}, 100);
    Options.visualOffsetMs = c.offsetMs;
    SetPlayOffsets(44100);
    Options = PlayerOptions{};
    playState.playTime = 1000.0f;
    kit::ClearTrace();
    DrawLane();
    std::vector<Traced> spheres = CallsWith(" DrawSphere3D ");
    ASSERT_EQ(spheres.size(), 1u);
    float x = 1.0f, y = 1.0f, z = 1.0f;
    const std::string& line = spheres[0].line;
    ASSERT_EQ(std::sscanf(line.c_str() + line.find("DrawSphere3D") + 12, "%f %f %f", &x, &y, &z),
              3);
    EXPECT_NEAR(x, c.expectedX, 0.01f) << c.offsetMs << " ms";
    EXPECT_EQ(playState.playTime, 1000.0f) << "the play clock itself stays";
  }
}

TEST_F(PlayDraw, LaneCentresOnTheLineMeetTheTwoDimensionalEffects) {
  DrawLane();
  // Where the camera shows the lane centres on the line, and the effects placed near them.
  const float cameraX[kLaneCount] = {155, 269, 384, 499, 613};
  for (int lane = 1; lane <= kLaneCount; lane++) {
    kit::Vec3 p = kit::WorldToScreen(kit::Vec3{0.0f, 0.0f, LaneZ(lane)});
    EXPECT_NEAR(p.x, cameraX[lane - 1], 2.0) << "lane " << lane;
    EXPECT_NEAR(p.x, EffectX(lane - 1), 6.5) << "lane " << lane;
    EXPECT_NEAR(p.y, 633.0, 2.0) << "lane " << lane;
    EXPECT_NEAR(p.y, kEffectLineY, 2.5) << "lane " << lane;
  }
  // 100 ticks ahead at speed 100 is 16.7 units down the lane.
  EXPECT_NEAR(LaneX(1100, 0, 1000.0f, 100), 16.6667f, 0.001f);
}

TEST_F(PlayDraw, HeldButtonLightsItsNotesNearTheLine) {
  SetChart({Tap(1003, 2, 50), Tap(1100, 2)}, 100);
  playState.playTime = 1000.0f;
  ButtonState[1].held = 3;
  DrawLane();
  std::vector<Traced> spheres = CallsWith("DrawSphere3D");
  ASSERT_EQ(spheres.size(), 2u);
  EXPECT_TRUE(spheres[0].Has("col=ffa464")) << spheres[0].line;
  EXPECT_TRUE(spheres[1].Has("col=ff4000")) << spheres[1].line;
  // The button's cell moves to the pressed row and its light shines in the lane's colour.
  std::vector<Traced> light = Calls("DrawImageRotated", Assets.buttonLight);
  ASSERT_EQ(light.size(), 1u);
  EXPECT_EQ(light[0].Num("cx"), 271);
  EXPECT_TRUE(light[0].Has("blend=add:32 mul=ff4000")) << light[0].line;
}

// Long notes in lane 2, `count` of them 2 ticks apart and 9 long: at speed 1 every glow overlaps
// the others.
std::vector<Note> StackedLongNotes(int count) {
  std::vector<Note> notes;
  for (int k = 0; k < count; k++) {
    Note n;
    n.time = 1010 + 2 * k;
    n.lane = 2;
    n.length = 9;
    notes.push_back(n);
  }
  return notes;
}

// Glows stacked fewer than kMergedGlowDepth deep are drawn one quad each; from that depth on,
// the stack is one layer drawn with the gain of its brightest sum.
TEST_F(PlayDraw, GlowsStackedDeepAreDrawnAsOneLayer) {
  for (int count : {kMergedGlowDepth - 1, kMergedGlowDepth, 40}) {
    SCOPED_TRACE(count);
    SetChart(StackedLongNotes(count), 1);
    EXPECT_EQ(DeepestGlowStack(1.0f), count);
    playState.playTime = 1000.0f;
    kit::ClearTrace();
    DrawLane();
    const std::vector<Traced> glows =
        CallsWith(" DrawTriangles3D " + std::to_string(Assets.longNoteGlow) + " ");
    if (count < kMergedGlowDepth) {
      ASSERT_EQ(glows.size(), static_cast<std::size_t>(count));
      for (const Traced& g : glows) EXPECT_EQ(g.Num("n"), 6);
    } else {
      // One list of quads along the lane, with the stack's sum (over 1 at its middle) as gain.
      ASSERT_EQ(glows.size(), 1u);
      EXPECT_GT(glows[0].Num("n"), 6);
      EXPECT_GE(glows[0].Num("gain"), 1.0);
    }
    kit::Present();
  }
}

// Each demo level's glows, at its own speed, never stack deep enough to be merged: their play
// pictures are those of one quad a glow. The worst chart a song file allows does.
TEST(PlayGlows, TheDemoLevelsNeverStackGlowsDeepEnoughToMerge) {
  namespace fs = std::filesystem;
  int levels = 0;
  for (const fs::directory_entry& song :
       fs::directory_iterator(fs::path(KESTRUNE_GAME_DIR) / "Musics")) {
    std::ifstream setting(song.path() / "Setting.txt");
    std::string line;
    while (std::getline(setting, line)) {
      if (line.rfind("Speed", 0) != 0 || line.size() < 8 || line[6] != '=') continue;
      const int level = line[5] - '0';
      const int speed = std::atoi(line.c_str() + 7);
      const fs::path file = song.path() / ("level" + std::to_string(level) + ".txt");
      if (speed <= 0 || !fs::exists(file)) continue;
      SCOPED_TRACE(file.string());
      ResetPlayState(speed, 7000);
      ASSERT_TRUE(LoadChartFile(file.string().c_str(), 0, nullptr));
      EXPECT_LT(DeepestGlowStack(static_cast<float>(speed)), kMergedGlowDepth);
      levels++;
    }
  }
  EXPECT_GE(levels, 9);
  // The worst chart: 4096 long notes, the lanes in turn every 2 ticks, 9 ticks long, speed 1.
  ResetPlayState(1, 7000);
  for (int k = 0; k < kMaxNotes; k++) {
    chart.notes[k].time = 200 + 2 * k;
    chart.notes[k].lane = k % 5 + 1;
    chart.notes[k].length = 9;
  }
  chart.lineCount = kMaxNotes;
  EXPECT_GE(DeepestGlowStack(1.0f), kMergedGlowDepth);
}

TEST_F(PlayDraw, NoteSphereShowsInItsLaneColour) {
  SetChart({Tap(1010, 3)}, 100);
  playState.playTime = 1000.0f;
  kit::ClearScreen();
  DrawLane();
  kit::Vec3 centre = kit::WorldToScreen(kit::Vec3{LaneX(1010, 0, 1000.0f, 100), 0.0f, 0.0f});
  ASSERT_EQ(kit::Present(), 0);
  int r = 0, g = 0, b = 0;
  ASSERT_TRUE(
      kit::ReadScreenPixel(static_cast<int>(centre.x), static_cast<int>(centre.y), &r, &g, &b));
  EXPECT_GT(r, 180);
  EXPECT_GT(g, 180);
  EXPECT_LT(b, 120);
}

}  // namespace
