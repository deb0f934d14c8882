// game_play_caps_test.cpp -- the lane's button caps on the scripted driver: the generated picture
// with the default keys, caps lettered with the bound names when keys are rebound
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "shell/pictures.h"
#include "shell/shell.h"
#include "support/scene_fixture.h"

namespace {

const PictureFile& kCaps = kPictures[PictureButtons];
const PictureFile& kBlank = kPictures[PictureButtonsBlank];
const int kDefaults[kButtonCount] = {kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL};

class PlayCaps : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("caps", 1024, 768));
    scenetest::MakeGameFolder("play-caps");
    Assets = AssetTable{};
    Assets.buttonCaps = kit::LoadImage(kCaps.path);
    ASSERT_GT(Assets.buttonCaps, 0);
    Options = PlayerOptions{};
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    ResetPlayState(100, 7000);
  }
  void TearDown() override {
    Options = PlayerOptions{};
    Assets = AssetTable{};
    StopScriptedKit();
  }
  void Bind(const int keys[kButtonCount]) {
    for (int b = 0; b < kButtonCount; b++) Options.keys[b] = keys[b];
  }
  // The image the lane's caps were drawn with in a frame of the lane alone.
  std::string CapsDrawnWith() {
    kit::ClearTrace();
    kit::ResetDrawTarget();
    DrawLane();
    for (const std::string& line : kit::TraceLog()) {
      const std::size_t at = line.find(" DrawTriangles3D ");
      if (at != std::string::npos && line.find(" n=30 ") != std::string::npos) {
        return line.substr(at + 17, line.find(' ', at + 17) - at - 17);
      }
    }
    return "";
  }
};

struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
Pixel At(int pixels, int x, int y) {
  Pixel p;
  kit::ReadPixel(pixels, x, y, &p.r, &p.g, &p.b, &p.a);
  return p;
}

// How one button's two caps (at rest and pressed) compare with another picture's: whether all
// pixels are the same, and the columns, from the cap's left, where any differ.
struct CapDifference {
  bool same = true;
  int firstColumn = -1;
  int lastColumn = -1;
};
CapDifference CompareCaps(int a, int b, int button) {
  CapDifference d;
  for (int y = 0; y < 2 * kCaps.cellHeight; y++) {
    for (int x = 0; x < kCaps.cellWidth; x++) {
      const int px = button * kCaps.cellWidth + x;
      if (At(a, px, y) == At(b, px, y)) continue;
      d.same = false;
      if (d.firstColumn < 0 || x < d.firstColumn) d.firstColumn = x;
      if (x > d.lastColumn) d.lastColumn = x;
    }
  }
  return d;
}

TEST_F(PlayCaps, DefaultKeysDrawTheGeneratedPictureAndLetterNothing) {
  EXPECT_EQ(CapsDrawnWith(), std::to_string(Assets.buttonCaps));
  EXPECT_FALSE(scenetest::TraceHas("WriteText"));
  EXPECT_EQ(Assets.letteredCaps, -1) << "no picture is made";
}

// Each rebound cap is the blank cap with its key's name inside the rim, long names too; the caps
// of keys left at their defaults keep the generated picture's pixels.
TEST_F(PlayCaps, ReboundCapsShowTheBoundNamesAndTheRestStayAsGenerated) {
  struct Case {
    int keys[kButtonCount];
    std::vector<std::string> names;  // written, in button order
  };
  const Case cases[] = {
      {{kit::KeyA, kit::KeyS, kit::KeyD, kit::KeyF, kit::KeyG}, {"A", "S", "D", "F", "G"}},
      {{kit::KeyD, kit::KeyF, kit::KeySpace, kit::KeyK, kit::KeyL}, {"Space"}},
      {{kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeySemicolon}, {"Semicolon"}},
      {{kit::KeyNumPadEnter, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL}, {}},
  };
  const int generated = kit::LoadPixels(kCaps.path);
  const int blank = kit::LoadPixels(kBlank.path);
  for (const Case& c : cases) {
    kit::ClearTrace();
    const int lettered = LetterCaps(c.keys);
    ASSERT_GT(lettered, 0);
    for (const std::string& name : c.names) {
      EXPECT_TRUE(scenetest::TraceHas("text=" + name)) << name;
    }
    for (int b = 0; b < kButtonCount; b++) {
      SCOPED_TRACE(b);
      const CapDifference fromGenerated = CompareCaps(lettered, generated, b);
      if (c.keys[b] == kDefaults[b]) {
        EXPECT_TRUE(fromGenerated.same);
        continue;
      }
      EXPECT_FALSE(fromGenerated.same);
      const CapDifference fromBlank = CompareCaps(lettered, blank, b);
      ASSERT_FALSE(fromBlank.same) << "the name is written on the blank cap";
      // Inside the rim (the cap spans 6..122 with a 4-pixel rim).
      EXPECT_GE(fromBlank.firstColumn, 10);
      EXPECT_LE(fromBlank.lastColumn, 118);
    }
    kit::FreePixels(lettered);
  }
  // A name no size fits loses letters from its end.
  EXPECT_TRUE(scenetest::TraceHas("text=NumPad"));
  EXPECT_FALSE(scenetest::TraceHas("text=NumPadEnter"));
}

// The lane draws the lettered caps while keys are rebound, makes them once for a binding, and
// goes back to the generated picture with the defaults.
TEST_F(PlayCaps, TheLaneDrawsTheCapsOfTheBindingInForce) {
  const int rebound[kButtonCount] = {kit::KeyA, kit::KeyS, kit::KeyD, kit::KeyF, kit::KeyG};
  Bind(rebound);
  const std::string first = CapsDrawnWith();
  EXPECT_TRUE(scenetest::TraceHas("WriteText"));
  EXPECT_EQ(first, std::to_string(Assets.letteredCaps));
  EXPECT_NE(first, std::to_string(Assets.buttonCaps));
  EXPECT_EQ(CapsDrawnWith(), first);
  EXPECT_FALSE(scenetest::TraceHas("WriteText")) << "made once for a binding";
  Bind(kDefaults);
  EXPECT_EQ(CapsDrawnWith(), std::to_string(Assets.buttonCaps));
}

}  // namespace

namespace {

// The frame's key legend: with the default keys only the frame is drawn there; a rebound key
// gets its small cap blanked and its name (short, for a sign's key) written on it.
TEST_F(PlayCaps, TheLegendShowsReboundKeysOnly) {
  const int rebound[kButtonCount] = {kit::KeyD, kit::KeySemicolon, kit::KeyJ, kit::KeyCapsLock,
                                     kit::KeyL};
  struct Case {
    const int* keys;
    std::vector<std::string> names;
  };
  const Case cases[] = {{kDefaults, {}}, {rebound, {";", "Caps"}}};
  for (const Case& c : cases) {
    Bind(c.keys);
    kit::ClearTrace();
    DrawLegendKeys();
    std::vector<std::string> texts;
    int boxes = 0;
    for (const std::string& line : kit::TraceLog()) {
      if (line.find("DrawText ") != std::string::npos)
        texts.push_back(line.substr(line.find("text=") + 5));
      boxes += line.find("DrawBox ") != std::string::npos;
    }
    ASSERT_EQ(texts.size(), c.names.size());
    EXPECT_EQ(boxes, static_cast<int>(c.names.size()));
    for (std::size_t i = 0; i < texts.size(); i++) {
      // A name too long for the small cap keeps its start.
      EXPECT_EQ(texts[i].rfind(c.names[i], 0), 0u) << texts[i];
    }
  }
  for (const std::string& line : kit::TraceLog()) {
    if (line.find("DrawText ") == std::string::npos) continue;
    float x = 0, y = 0;
    int font = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + line.find("DrawText "), "DrawText font=%d x=%f y=%f",
                          &font, &x, &y),
              3);
    const std::string text = line.substr(line.find("text=") + 5);
    // Inside the small cap's rim, 930..970.
    EXPECT_GE(x, 934) << line;
    EXPECT_LE(x + kit::GetTextWidth(text.c_str(), font), 966) << line;
  }
}

// The ready sign: the generated one with the default keys; with others, its blank copy with
// the bound keys' line, the same as the generated sign everywhere above that line.
TEST_F(PlayCaps, TheReadySignNamesTheBoundKeys) {
  Assets.ready = kit::LoadImage(kPictures[PictureReady].path);
  ASSERT_GT(Assets.ready, 0);
  EXPECT_EQ(ReadySignImage(), Assets.ready);
  const int rebound[kButtonCount] = {kit::KeyS, kit::KeyD, kit::KeyK, kit::KeyL, kit::KeyM};
  Bind(rebound);
  const int image = ReadySignImage();
  EXPECT_GT(image, 0);
  EXPECT_NE(image, Assets.ready);
  EXPECT_EQ(ReadySignImage(), image) << "made once for a set of keys";
  const int lettered = LetterReadySign(rebound);
  const int sign = kit::LoadPixels(kPictures[PictureReady].path);
  const int blank = kit::LoadPixels(kPictures[PictureReadyBlank].path);
  ASSERT_NE(lettered, -1);
  int lineTop = -1, differFromBlank = 0;
  const PictureFile& p = kPictures[PictureReady];
  for (int y = 0; y < p.cellHeight && lineTop < 0; y++) {
    for (int x = 0; x < p.cellWidth; x++) {
      if (!(At(sign, x, y) == At(blank, x, y))) lineTop = y;
    }
  }
  ASSERT_GT(lineTop, 40) << "the blank lacks only the line of keys";
  for (int y = 0; y < p.cellHeight; y++) {
    for (int x = 0; x < p.cellWidth; x++) {
      if (y < lineTop - 4) {
        EXPECT_TRUE(At(lettered, x, y) == At(sign, x, y)) << x << "," << y;
      }
      differFromBlank += !(At(lettered, x, y) == At(blank, x, y));
    }
  }
  EXPECT_GT(differFromBlank, 200) << "the line is lettered";
  for (int pixels : {lettered, sign, blank}) kit::FreePixels(pixels);
}

}  // namespace
