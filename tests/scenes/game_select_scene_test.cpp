// game_select_scene_test.cpp -- the select scene on the scripted driver: intro, browsing, the
// question and the hand-over to the chart load
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/game_player.h"
#include "support/ogg_fixture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Frames;
using scenetest::StandInImage;
using scenetest::Tap;
using scenetest::WriteFile;

// A song whose level r has stars[r] stars (0 = "No Date").
struct SongSpec {
  const char* folder;
  int stars[4];
};

std::string SettingsFile(const SongSpec& s) {
  std::string text = std::string("Title=") + s.folder +
                     "\nComposer=someone\nBPM=120\nTime=60\n"
                     "Offset=0\n";
  for (int r = 0; r < 4; ++r)
    text += "Speed=10\nStars=" + std::to_string(s.stars[r]) + "\nClear=7000\n";
  return text;
}

class SelectScene : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("select"));
    for (SongEntry& e : SongList) e = SongEntry{};
    SongCount = 0;
    MusicHandle = -1;
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    Assets = AssetTable{};
    Assets.titleSky = StandInImage();
    Assets.detailsPanel = StandInImage();
    Assets.listPlate = StandInImage();
    TitleScreenshot = 0;
  }
  void TearDown() override {
    for (SongEntry& e : SongList) e = SongEntry{};
    SongCount = 0;
    MusicHandle = -1;
    Assets = AssetTable{};
    StopScriptedKit();
  }

  void AddSongs(const std::vector<SongSpec>& songs) {
    float hz = 330;
    for (const SongSpec& s : songs) {
      WriteFile(root / "Musics" / s.folder / "Setting.txt", SettingsFile(s));
      WriteFile(root / "Musics" / s.folder / "intro.ogg", OggTone(hz, 0.5f));
      hz += 110;
    }
  }
  // Enters the scene as the shell's loop does, in one frame.
  void Enter() {
    SceneCode = SceneSelectInit;
    ASSERT_TRUE(RunFrame());
  }
  void ToBrowsing() {
    while (selectState.frame < 120) Frames(1);
  }
  int SongIndex() { return static_cast<int>(CurrentSongEntry() - SongList); }
  // The y of the bright (centre) list plate in the traced frames; -1 when none was drawn.
  float CentrePlateY() {
    const std::string head = "DrawImageF h=" + std::to_string(Assets.listPlate) + " ";
    float y = -1.0f;
    for (const std::string& line : kit::TraceLog()) {
      std::size_t at = line.find(head);
      if (at == std::string::npos || line.find("mul=ffffff") == std::string::npos) continue;
      float x = 0.0f;
      if (std::sscanf(line.c_str() + at + head.size(), "x=%f y=%f", &x, &y) != 2) return -1.0f;
    }
    return y;
  }
  bool Traced(int image) {
    std::string needle = "h=" + std::to_string(image) + " ";
    for (const std::string& line : kit::TraceLog())
      if (line.find(needle) != std::string::npos) return true;
    return false;
  }
};

const std::vector<SongSpec> kThreeSongs = {
    {"a_first", {3, 0, 5, 7}}, {"b_second", {1, 2, 3, 4}}, {"c_third", {2, 2, 2, 2}}};

TEST_F(SelectScene, StartsAtFrameSongCountWithTheFirstSongsPreview) {
  AddSongs(kThreeSongs);
  Enter();
  EXPECT_EQ(SongCount, 3);
  EXPECT_EQ(selectState.frame, 4);
  EXPECT_EQ(SongIndex(), 0);
  EXPECT_EQ(kit::IsSoundPlaying(MusicHandle), 1);
}

TEST_F(SelectScene, AButtonSkipsTheIntroAndThePreviewPlaysOn) {
  AddSongs(kThreeSongs);
  Enter();
  Frames(10);
  int preview = MusicHandle;
  kit::ScriptSetKey(kit::KeyJ, true);
  Frames(1);
  EXPECT_EQ(selectState.frame, 120);
  kit::ScriptSetKey(kit::KeyJ, false);
  Frames(1);
  EXPECT_EQ(selectState.frame, 121);
  EXPECT_EQ(MusicHandle, preview);
  EXPECT_EQ(kit::IsSoundPlaying(preview), 1);
}

TEST_F(SelectScene, SongsWrapBothWaysAndEachChangeStartsItsPreview) {
  AddSongs(kThreeSongs);
  Enter();
  ToBrowsing();
  const int steps[] = {kit::KeyF, kit::KeyF, kit::KeyF, kit::KeyD, kit::KeyD};
  const int expected[] = {1, 2, 0, 2, 1};
  for (int k = 0; k < 5; ++k) {
    int before = MusicHandle;
    Tap(steps[k]);
    EXPECT_EQ(SongIndex(), expected[k]) << k;
    EXPECT_NE(MusicHandle, before) << k;
    EXPECT_EQ(kit::IsSoundPlaying(MusicHandle), 1) << k;
    EXPECT_EQ(kit::IsSoundPlaying(before), -1) << "the old preview is released, step " << k;
  }
}

// D scrolls the list down by one entry (ListScroll -10), F up (+10), whatever the number of songs;
// both released in one frame cancel out. In the frame after, the scroll has stepped to -9 or +9
// and the bounce, taken from the frame's starting |ListScroll| of 10, is 0: the centre plate lies
// at 100 x 7 - 392 + 10 x ListScroll.
struct ScrollCase {
  int songs;
  bool d, f;
  int scroll;
  int song;
  float plateY;
};

class SelectSceneScroll : public SelectScene, public testing::WithParamInterface<ScrollCase> {};

TEST_P(SelectSceneScroll, DScrollsBackAndFForwardWithAnyNumberOfSongs) {
  const ScrollCase& c = GetParam();
  const std::vector<SongSpec> songs(kThreeSongs.begin(), kThreeSongs.begin() + c.songs);
  AddSongs(songs);
  Enter();
  ToBrowsing();
  Frames(20);
  ASSERT_EQ(selectState.ListScroll, 0);
  kit::ScriptSetKey(kit::KeyD, c.d);
  kit::ScriptSetKey(kit::KeyF, c.f);
  Frames(1);
  kit::ScriptSetKey(kit::KeyD, false);
  kit::ScriptSetKey(kit::KeyF, false);
  Frames(1);
  EXPECT_EQ(selectState.ListScroll, c.scroll);
  EXPECT_EQ(SongIndex(), c.song);
  kit::ClearTrace();
  Frames(1);
  EXPECT_FLOAT_EQ(CentrePlateY(), c.plateY);
}

INSTANTIATE_TEST_SUITE_P(OneTwoThreeSongs, SelectSceneScroll,
                         testing::Values(ScrollCase{1, true, false, -10, 0, 218.0f},
                                         ScrollCase{1, false, true, 10, 0, 398.0f},
                                         ScrollCase{1, true, true, 0, 0, 308.0f},
                                         ScrollCase{2, true, false, -10, 1, 218.0f},
                                         ScrollCase{2, false, true, 10, 1, 398.0f},
                                         ScrollCase{2, true, true, 0, 0, 308.0f},
                                         ScrollCase{3, true, false, -10, 2, 218.0f},
                                         ScrollCase{3, false, true, 10, 1, 398.0f},
                                         ScrollCase{3, true, true, 0, 0, 308.0f}),
                         [](const testing::TestParamInfo<ScrollCase>& test) {
                           const ScrollCase& c = test.param;
                           return std::to_string(c.songs) + "Songs" + (c.d ? "D" : "") +
                                  (c.f ? "F" : "");
                         });

TEST_F(SelectScene, LevelsWrapAndASongChangeResetsTheLevel) {
  AddSongs(kThreeSongs);
  Enter();
  ToBrowsing();
  Tap(kit::KeyJ);
  EXPECT_EQ(CurrentLevelIndex(), 3);
  Tap(kit::KeyK);
  EXPECT_EQ(CurrentLevelIndex(), 0);
  Tap(kit::KeyK);
  Tap(kit::KeyK);
  EXPECT_EQ(CurrentLevelIndex(), 2);
  Frames(30);
  EXPECT_EQ(selectState.LevelCursorY, 96);
  Tap(kit::KeyF);
  EXPECT_EQ(CurrentLevelIndex(), 0);
  // The cursor glides back from the next frame on, 4 pixels a frame.
  EXPECT_EQ(selectState.LevelCursorY, 96);
  Frames(1);
  EXPECT_EQ(selectState.LevelCursorY, 92);
  Frames(22);
  EXPECT_EQ(selectState.LevelCursorY, 4);
  Frames(1);
  EXPECT_EQ(selectState.LevelCursorY, 0);
}

TEST_F(SelectScene, ALevelWithoutStarsCannotBeChosen) {
  AddSongs(kThreeSongs);
  Enter();
  ToBrowsing();
  Tap(kit::KeyK);
  ASSERT_EQ(SongList[0].stars[1], 0);
  Tap(kit::KeyL);
  EXPECT_EQ(selectState.ConfirmCounter, 0);
  Tap(kit::KeyL, 30);
  EXPECT_EQ(selectState.ConfirmCounter, 0);
  Tap(kit::KeyJ);
  Tap(kit::KeyL, 30);
  EXPECT_EQ(selectState.ConfirmCounter, 1);
}

TEST_F(SelectScene, TheQuestionTakesShortLAsYesAndShortOthersAsNo) {
  struct Case {
    int key;
    int frames;
    int counterAfterRelease;
  };
  const Case cases[] = {
      {kit::KeyL, 3, 2},  {kit::KeyL, 25, 1}, {kit::KeyD, 3, -1}, {kit::KeyF, 19, -1},
      {kit::KeyJ, 3, -1}, {kit::KeyK, 3, -1}, {kit::KeyD, 20, 1}, {kit::KeyF, 25, 1},
      {kit::KeyJ, 25, 1}, {kit::KeyK, 40, 1},
  };
  AddSongs(kThreeSongs);
  Enter();
  ToBrowsing();
  for (const Case& c : cases) {
    selectState.ConfirmCounter = 0;
    Tap(kit::KeyL);
    ASSERT_EQ(selectState.ConfirmCounter, 1);
    Tap(c.key, c.frames);
    EXPECT_EQ(selectState.ConfirmCounter, c.counterAfterRelease) << c.key << " held " << c.frames;
    if (c.counterAfterRelease == -1) {
      Frames(1);
      EXPECT_EQ(selectState.ConfirmCounter, 0);
    }
    EXPECT_EQ(SongIndex(), 0);
    EXPECT_EQ(CurrentLevelIndex(), 0);
  }
}

// With other keys bound, the roles of D F J K L go with them: the old keys do nothing, the
// question names the confirm key and the key guide shows the bound names.
TEST_F(SelectScene, BoundKeysTakeTheButtonsRolesAndTheGuideShowsThem) {
  const int keys[kButtonCount] = {kit::KeyS, kit::KeyD, kit::KeyK, kit::KeyL, kit::KeyM};
  for (int b = 0; b < kButtonCount; b++) Options.keys[b] = keys[b];
  AddSongs(kThreeSongs);
  Enter();
  ToBrowsing();
  Tap(kit::KeyF);
  Tap(kit::KeyJ);
  EXPECT_EQ(SongIndex(), 0);
  EXPECT_EQ(CurrentLevelIndex(), 0);
  Tap(kit::KeyD);  // now the next song
  EXPECT_EQ(SongIndex(), 1);
  Tap(kit::KeyL);  // now the next level
  EXPECT_EQ(CurrentLevelIndex(), 1);
  kit::ClearTrace();
  Frames(1);
  EXPECT_TRUE(scenetest::TraceHas("[M]")) << "the key guide names the confirm key";
  Tap(kit::KeyM);
  ASSERT_EQ(selectState.ConfirmCounter, 1);
  kit::ClearTrace();
  Frames(1);
  EXPECT_TRUE(scenetest::TraceHas("Yes=M No=Other"));
  Options = PlayerOptions{};
}

// With the default keys nothing is drawn over the overlay's own key guide.
TEST_F(SelectScene, DefaultKeysLeaveTheOverlaysGuideAlone) {
  AddSongs(kThreeSongs);
  Enter();
  ToBrowsing();
  kit::ClearTrace();
  Frames(1);
  EXPECT_FALSE(scenetest::TraceHas("[L]"));
  Tap(kit::KeyL);
  kit::ClearTrace();
  Frames(1);
  EXPECT_TRUE(scenetest::TraceHas("Yes=L No=Other"));
}

// Where the first trace line holding `part` is; -1 when none does.
int TraceIndex(const std::string& part) {
  const std::vector<std::string>& log = kit::TraceLog();
  for (std::size_t i = 0; i < log.size(); i++) {
    if (log[i].find(part) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

// The Tab help is its picture at the right end of the key guide, over the overlay and over the
// names of rebound keys alike.
TEST_F(SelectScene, TheTabHelpIsItsPictureBesideTheKeyGuide) {
  const int defaults[kButtonCount] = {kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL};
  const int rebound[kButtonCount] = {kit::KeyS, kit::KeyD, kit::KeyK, kit::KeyL, kit::KeySpace};
  Assets.selectOverlay = StandInImage();
  Assets.tabHelp = StandInImage();
  AddSongs(kThreeSongs);
  Enter();
  ToBrowsing();
  for (const int* keys : {defaults, rebound}) {
    for (int b = 0; b < kButtonCount; b++) Options.keys[b] = keys[b];
    kit::ClearTrace();
    Frames(1);
    const int help = TraceIndex(" DrawImage h=" + std::to_string(Assets.tabHelp) + " x=832 y=724 ");
    ASSERT_GE(help, 0) << keys[0];
    EXPECT_GT(help, TraceIndex(" DrawImage h=" + std::to_string(Assets.selectOverlay) + " "));
    EXPECT_EQ(TraceIndex("Tab]"), -1) << "no drawn text for it";
    if (keys == rebound) {
      EXPECT_GT(help, TraceIndex("[Space]"));
    }
  }
  Options = PlayerOptions{};
}

// The guide of rebound keys stays left of the Tab help, however long the keys' names: closer
// together, in smaller letters, or with the names cut.
TEST_F(SelectScene, TheGuideOfReboundKeysNeverRunsIntoTheTabHelp) {
  Assets.font24 = kit::CreateFont(kGameFontFace, 24, 2, 1, true);
  Assets.tabHelp = StandInImage();
  const int shortNames[kButtonCount] = {kit::KeyS, kit::KeyD, kit::KeyK, kit::KeyL, kit::KeyM};
  const int spaceLast[kButtonCount] = {kit::KeyS, kit::KeyD, kit::KeyK, kit::KeyL, kit::KeySpace};
  const int longNames[kButtonCount] = {kit::KeySemicolon, kit::KeyApostrophe, kit::KeyNumPadEnter,
                                       kit::KeyMultiply, kit::KeyCapsLock};
  AddSongs(kThreeSongs);
  Enter();
  ToBrowsing();
  for (const int* keys : {shortNames, spaceLast, longNames}) {
    for (int b = 0; b < kButtonCount; b++) Options.keys[b] = keys[b];
    kit::ClearTrace();
    Frames(1);
    int drawn = 0;
    for (const std::string& line : kit::TraceLog()) {
      int font = 0;
      float x = 0, y = 0;
      const std::size_t at = line.find("DrawText ");
      const std::size_t text = line.find("text=[");
      if (at == std::string::npos || text == std::string::npos) continue;
      if (std::sscanf(line.c_str() + at, "DrawText font=%d x=%f y=%f", &font, &x, &y) != 3)
        continue;
      if (y < 724) continue;
      drawn++;
      const int right = static_cast<int>(x) + kit::GetTextWidth(line.c_str() + text + 5, font);
      EXPECT_LE(right, 832 - 16) << line;
    }
    EXPECT_EQ(drawn, kButtonCount) << keys[0];
  }
  EXPECT_TRUE(scenetest::TraceHas("[Semicolon") || scenetest::TraceHas("[Semi"));
  Options = PlayerOptions{};
}

// Tab opens the options during the intro too; the title's last frame, still fading, goes with it.
TEST_F(SelectScene, TabOpensTheOptionsDuringTheIntro) {
  AddSongs(kThreeSongs);
  TitleScreenshot = StandInImage();
  Enter();
  Frames(3);
  ASSERT_LT(selectState.frame, 60);
  kit::ScriptSetKey(kit::KeyTab, true);
  ASSERT_TRUE(RunFrame());
  kit::ScriptSetKey(kit::KeyTab, false);
  EXPECT_EQ(SceneCode, SceneOptionsInit);
  EXPECT_EQ(TitleScreenshot, 0);
}

// Every pixel of the screen (the kit's own size here, smaller than the game's).
bool ScreenIsWhite() {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int r = 0, g = 0, b = 0;
      if (!kit::ReadScreenPixel(x, y, &r, &g, &b)) break;
      if (r != 255 || g != 255 || b != 255) return false;
    }
  }
  return true;
}

TEST_F(SelectScene, HandsOverExactly275FramesAfterYes) {
  AddSongs(kThreeSongs);
  Assets.soundSelect = kit::LoadSound("Musics/c_third/intro.ogg", 3);
  Enter();
  ToBrowsing();
  Tap(kit::KeyF);
  Tap(kit::KeyK);
  Tap(kit::KeyL);
  Tap(kit::KeyL);
  ASSERT_EQ(selectState.ConfirmCounter, 2);
  int preview = MusicHandle;
  const int panel = Assets.detailsPanel;
  int panelGoneAfter = 0;
  int frames = 0;
  while (SceneCode != ScenePlayLoad && frames < 400) {
    // Presses during the hand-over change nothing.
    kit::ScriptSetKey(kit::KeyD, frames % 7 == 3);
    kit::ScriptSetKey(kit::KeyL, frames % 5 == 1);
    Frames(1);
    ++frames;
    if (frames == 1) {
      EXPECT_EQ(kit::IsSoundPlaying(preview), 0) << "stopped but still held";
      EXPECT_EQ(kit::IsSoundPlaying(Assets.soundSelect), 1);
    }
    // The select's own pictures go in the first frame the white covers whole.
    if (panelGoneAfter == 0 && !kit::GetImageSize(panel, nullptr, nullptr)) {
      panelGoneAfter = frames;
      EXPECT_EQ(Assets.detailsPanel, -1);
      EXPECT_TRUE(ScreenIsWhite()) << "frame " << frames;
    }
  }
  EXPECT_EQ(frames, 275);
  EXPECT_GT(panelGoneAfter, 0) << "the select's pictures outlast its exit";
  EXPECT_EQ(SongIndex(), 1);
  EXPECT_EQ(CurrentLevelIndex(), 1);
  EXPECT_EQ(MusicHandle, preview);
}

// The texts drawn with `font` in the traced frames, one per call.
std::vector<std::string> TracedTexts(int font) {
  const std::string head = "DrawText font=" + std::to_string(font) + " ";
  std::vector<std::string> texts;
  for (const std::string& line : kit::TraceLog()) {
    std::size_t at = line.find(head);
    std::size_t text = line.find(" text=");
    if (at != std::string::npos && text != std::string::npos)
      texts.push_back(line.substr(text + 6));
  }
  return texts;
}

bool AnyHolds(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(SelectScene, AnEmptyLibraryIgnoresTheButtonsAndSaysWhereSongsGo) {
  Assets.font32 = kit::CreateFont("MS Mincho", 32, 2, 2, true);
  Assets.font24 = kit::CreateFont("MS Mincho", 24, 2, 1, true);
  ASSERT_GT(Assets.font32, 0);
  ASSERT_GT(Assets.font24, 0);
  Enter();
  EXPECT_EQ(SongCount, 0);
  EXPECT_EQ(CurrentSongEntry(), nullptr);
  EXPECT_EQ(MusicHandle, -1);
  for (int key : {kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL}) Tap(key);
  ToBrowsing();
  kit::ClearTrace();
  for (int key : {kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL}) Tap(key);
  Tap(kit::KeyL, 30);
  EXPECT_EQ(selectState.ConfirmCounter, 0);
  EXPECT_EQ(SceneCode, SceneSelect);
  EXPECT_EQ(selectState.ListScroll, 0);
  EXPECT_TRUE(Traced(Assets.titleSky));
  EXPECT_TRUE(Traced(Assets.detailsPanel));
  EXPECT_FALSE(Traced(Assets.listPlate));
  // In the game's own fonts: that no song was found, and the folder and files a song needs.
  const std::vector<std::string> large = TracedTexts(Assets.font32);
  const std::vector<std::string> small = TracedTexts(Assets.font24);
  EXPECT_TRUE(AnyHolds(large, "曲が見つかりません"));
  for (const char* part : {"No song was found", "Musics/<", "beside the game", "Setting.txt",
                           "music.ogg", "level1.txt"}) {
    EXPECT_TRUE(AnyHolds(small, part)) << part;
  }
  // The global keys still act: F12 goes to the title, Escape ends the game.
  kit::ScriptSetKey(kit::KeyF12, true);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(SceneCode, SceneTitle);
  kit::ScriptSetKey(kit::KeyF12, false);
  SceneCode = SceneSelect;
  kit::ScriptSetKey(kit::KeyEscape, true);
  EXPECT_FALSE(RunFrame());
}

}  // namespace
