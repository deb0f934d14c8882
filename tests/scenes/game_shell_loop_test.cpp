// game_shell_loop_test.cpp -- the frame loop on the scripted driver: boot, F12, Escape, the
// notice scene and unknown scene codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "play/play.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/game_player.h"
#include "support/scene_fixture.h"

namespace {

// A working folder with the staged Date/ and an empty Musics/, so nothing staged is written.
class GameFolder : public testing::Environment {
 public:
  void SetUp() override {
    scenetest::MakeGameFolder("kestrune_shell_loop");
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    ASSERT_TRUE(StartKit());
    ASSERT_EQ(kit::Present(), 0);
  }
  void TearDown() override { kit::Shutdown(); }
};

const testing::Environment* const folder = testing::AddGlobalTestEnvironment(new GameFolder);

using scenetest::Frame;
using scenetest::ReleaseAllKeys;

void BootOnce() {
  if (SceneCode != SceneBoot) return;
  ASSERT_TRUE(Frame());
}

// The first frame boots whatever is held in it; F12 there changes nothing, as the boot goes on
// into the title anyway. The run's real first frame comes first, then the boot's frame again, over
// handles such as a kit started before leaves behind: the boot makes everything anew. That frame
// loads what the title's white first frames show, the logo; the rest of the boot and the select's
// pictures come in the frames after it, before the title's first sound (frame 30). A play's
// pictures wait for a song to be chosen.
TEST(SceneLoop, FirstFrameBootsAndRunsTheFirstTitleStepEvenWithF12Held) {
  ASSERT_EQ(SceneCode, SceneBoot);
  constexpr int kStale = 9999;
  auto live = [](int image) { return kit::GetImageSize(image, nullptr, nullptr); };
  for (bool f12 : {false, true}) {
    const int dead = kit::MakeScreenImage(8, 8, false);
    kit::FreeImage(dead);
    SceneCode = SceneBoot;
    AssetTable& a = Assets;
    for (int* image : {&a.logoTop, &a.logoBottom, &a.terrainTexture, &a.titleSky, &a.selectOverlay,
                       &a.tabHelp, &a.error, &a.playScreenFrame}) {
      *image = dead;
    }
    a.soundTitle = a.soundOpening = a.font24 = kStale;
    for (int& frame : BurnFrames) frame = dead;
    for (int& sound : LaneSounds) sound = kStale;
    kit::ScriptSetKey(kit::KeyF12, f12);
    ASSERT_TRUE(Frame());
    ReleaseAllKeys();
    EXPECT_EQ(SceneCode, SceneTitle) << "F12 " << f12;
    EXPECT_EQ(titleState.frame, 1) << "F12 " << f12;
    EXPECT_TRUE(live(a.logoTop)) << "F12 " << f12;
    EXPECT_TRUE(live(a.logoBottom)) << "F12 " << f12;
    while (titleState.frame < 30) ASSERT_TRUE(Frame());
    for (int image : {a.terrainTexture, a.titleSky, a.selectOverlay, a.tabHelp, a.error}) {
      EXPECT_TRUE(live(image)) << image << " F12 " << f12;
    }
    EXPECT_TRUE(TitleTerrainBuilt()) << "F12 " << f12;
    EXPECT_EQ(a.playScreenFrame, -1) << "F12 " << f12;
    for (int made : {a.soundTitle, a.soundOpening, a.font24}) {
      EXPECT_TRUE(made != -1 && made != kStale) << made << " F12 " << f12;
    }
    // The whole paper is made at the boot; the burning frames wait for a play's opening.
    EXPECT_TRUE(live(BurnFrames[kBurnFrameCount - 1])) << "F12 " << f12;
    for (int k = 0; k < kBurnFrameCount - 1; ++k)
      EXPECT_EQ(BurnFrames[k], -1) << k << " F12 " << f12;
    for (int k = 0; k < kButtonCount; ++k) {
      EXPECT_TRUE(LaneSounds[k] != -1 && LaneSounds[k] != kStale) << k << " F12 " << f12;
    }
    EXPECT_EQ(CurrentSong, 0);
  }
}

// A digest of every pixel on the screen.
std::uint64_t ScreenDigest() {
  std::uint64_t digest = 1469598103934665603ull;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int r = 0, g = 0, b = 0;
      kit::ReadScreenPixel(x, y, &r, &g, &b);
      for (int c : {r, g, b}) digest = (digest ^ static_cast<std::uint64_t>(c)) * 1099511628211ull;
    }
  }
  return digest;
}

// The title's frames up to its first visible ones look the same whether the boot loaded it all
// in its own frame, goes on behind the white, or the title comes back after the select and a
// play let go of its pictures and terrain and of the select's.
TEST(SceneLoop, TheTitlesPicturesMadeBehindTheWhiteShowTheSameTitleFrames) {
  constexpr int kFrames = 66;  // the white lifts from frame 61
  enum Start { WholeBoot, BootBehindTheWhite, ReturnAfterAPlay };
  auto titleFrames = [](Start start) {
    RandomState = 1;
    SceneCode = SceneBoot;
    if (start != BootBehindTheWhite) {
      Boot();
      SceneCode = SceneTitleInit;
    }
    if (start == ReturnAfterAPlay) {
      LeaveTitlePictures();
      EnterPlayPictures();
    }
    std::vector<std::uint64_t> digests;
    for (int i = 0; i < kFrames; ++i) {
      EXPECT_TRUE(Frame());
      digests.push_back(ScreenDigest());
    }
    return digests;
  };
  const std::vector<std::uint64_t> whole = titleFrames(WholeBoot);
  for (Start start : {BootBehindTheWhite, ReturnAfterAPlay}) {
    const std::vector<std::uint64_t> made = titleFrames(start);
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(made[i], whole[i]) << start << " frame " << i;
  }
  // The frames differ from one another: a frame that showed nothing could not tell.
  EXPECT_NE(whole[0], whole[kFrames - 1]);
  EXPECT_NE(whole[kFrames - 2], whole[kFrames - 1]);
}

// The handles of the pictures only the title shows, only the select, only a play and its result,
// and those every scene may show.
std::vector<int> TitleOnlyPictures() {
  const AssetTable& a = Assets;
  return {a.terrainTexture, a.titleVignette, a.emblem, a.startPrompt, a.startCursor};
}
std::vector<int> SelectOnlyPictures() {
  const AssetTable& a = Assets;
  return {a.selectOverlay, a.detailsPanel, a.detailsPattern, a.listPlate,
          a.starSparkle,   a.levelCursor,  a.tabHelp};
}
// One handle a picture file, in the order the select's exit makes them.
std::vector<int> PlayPictures() {
  const AssetTable& a = Assets;
  return {a.playScreenFrame,   a.gauge,           a.gaugeAboveLine, a.scoreDigits[9],
          a.comboDigits[9],    a.laneFloor,       a.barLine,        a.buttonCaps,
          a.buttonLight,       a.longNoteBody,    a.longNoteGlow,   a.gradePopups[5],
          a.clearLine,         a.gaugeShine,      a.explosion[15],  a.comet,
          a.paperPiece,        a.scorePanel,      a.judgePanel,     a.scoreBar,
          a.scoreBarAboveLine, a.introBand,       a.ready,          a.rankingPanel,
          a.gradeLabels[5],    a.figureDigits[9], a.verdicts[2]};
}
std::vector<int> EveryScenePictures() {
  const AssetTable& a = Assets;
  return {a.glowSprites[0], a.glowSprites[1], a.titleSky, a.logoTop,
          a.logoBottom,     a.star,           a.error,    BurnFrames[kBurnFrameCount - 1]};
}

int LiveCount(const std::vector<int>& handles) {
  int live = 0;
  for (int handle : handles) live += kit::GetImageSize(handle, nullptr, nullptr) ? 1 : 0;
  return live;
}

// Handles that were live and are now freed in the kit, and forgotten in the assets.
void ExpectLetGo(const std::vector<int>& before, const std::vector<int>& now, const char* what) {
  EXPECT_EQ(LiveCount(before), 0) << what;
  for (int handle : now) EXPECT_EQ(handle, -1) << what;
}

void PrepareIn(int scene) {
  SceneCode = scene;
  PrepareScenePictures();
}

// Each scene holds what it shows: the title its own pictures and the select's, the press that
// leaves it lets go of the title's, the select's exit lets go of the select's and makes a play's
// a piece a frame, the play's load has them all, and the title lets go of a play's, also when F12
// cuts their making short.
TEST(ScenePictures, EachSceneHoldsWhatItShowsAndLetsGoOfWhatNoLaterSceneShows) {
  BootOnce();
  SceneCode = SceneTitleInit;
  while (SceneCode != SceneTitle || titleState.frame < 30) ASSERT_TRUE(Frame());
  const int playCount = static_cast<int>(PlayPictures().size());
  EXPECT_EQ(LiveCount(EveryScenePictures()), 8);
  EXPECT_EQ(LiveCount(TitleOnlyPictures()), 5);
  EXPECT_EQ(LiveCount(SelectOnlyPictures()), 7);
  EXPECT_EQ(LiveCount(PlayPictures()), 0);
  EXPECT_TRUE(TitleTerrainBuilt());

  // The press that leaves the title.
  const std::vector<int> title = TitleOnlyPictures();
  while (titleState.frame <= 61) ASSERT_TRUE(Frame());
  kit::ScriptSetKey(kit::KeySpace, true);
  ASSERT_TRUE(Frame());
  ReleaseAllKeys();
  ASSERT_EQ(SceneCode, SceneSelectInit);
  ExpectLetGo(title, TitleOnlyPictures(), "the title's, in the select");
  EXPECT_FALSE(TitleTerrainBuilt());
  EXPECT_EQ(LiveCount(SelectOnlyPictures()), 7);
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(Frame());
  EXPECT_EQ(LiveCount(TitleOnlyPictures()), 0) << "nothing is made before a song is chosen";
  EXPECT_EQ(LiveCount(PlayPictures()), 0) << "nothing is made before a song is chosen";

  const std::vector<int> select = SelectOnlyPictures();
  AskPlayPictures();
  ExpectLetGo(select, SelectOnlyPictures(), "the select's, in its exit");
  for (int frame = 1; frame <= 3; ++frame) {
    PrepareIn(SceneSelect);
    EXPECT_EQ(LiveCount(PlayPictures()), frame) << "a piece a frame";
  }
  PrepareIn(ScenePlayLoad);
  EXPECT_EQ(LiveCount(PlayPictures()), playCount);
  EXPECT_EQ(LiveCount(SelectOnlyPictures()), 0);
  EXPECT_EQ(LiveCount(EveryScenePictures()), 8);
  PrepareIn(SceneResultInit);
  EXPECT_EQ(LiveCount(PlayPictures()), playCount);

  for (bool cutShort : {false, true}) {
    if (cutShort) {
      AskPlayPictures();
      for (int frame = 1; frame <= 3; ++frame) PrepareIn(SceneSelect);
      ASSERT_EQ(LiveCount(PlayPictures()), 3);
    }
    const std::vector<int> play = PlayPictures();
    PrepareIn(SceneTitleInit);
    ExpectLetGo(play, PlayPictures(), cutShort ? "a play's cut short" : "a play's, in the title");
    for (int frame = 0; frame < 30; ++frame) PrepareIn(SceneTitle);
    EXPECT_EQ(LiveCount(TitleOnlyPictures()), 5) << cutShort;
    EXPECT_EQ(LiveCount(SelectOnlyPictures()), 7) << cutShort;
    EXPECT_EQ(LiveCount(EveryScenePictures()), 8) << cutShort;
    EXPECT_EQ(LiveCount(PlayPictures()), 0) << cutShort;
    EXPECT_TRUE(TitleTerrainBuilt()) << cutShort;
  }
}

TEST(SceneLoop, EscapeEndsBeforeTheSceneStep) {
  BootOnce();
  SceneCode = SceneTitle;
  const int before = titleState.frame;
  kit::ScriptSetKey(kit::KeyEscape, true);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(titleState.frame, before);
  ReleaseAllKeys();
}

TEST(SceneLoop, F12RestartsTheTitleEveryFrameAndStopsTheListedSoundsOnly) {
  BootOnce();
  ReleaseAllKeys();
  SceneCode = SceneTitleInit;
  ASSERT_TRUE(Frame());
  titleState.frame = 40;
  ASSERT_TRUE(Frame());
  ASSERT_EQ(titleState.frame, 41);
  const int music = kit::CopySound(Assets.soundLaneTone);
  MusicHandle = music;
  const int stopped[] = {LaneSounds[0],      LaneSounds[1],     LaneSounds[2],
                         LaneSounds[3],      LaneSounds[4],     music,
                         Assets.soundResult, Assets.soundTitle, Assets.soundFanfare};
  const int kept[] = {Assets.soundSelect, Assets.soundVerdict, Assets.soundOpening};
  for (int frame = 0; frame < 3; ++frame) {
    for (int s : stopped) kit::PlaySound(s, kit::PlayLoop, true);
    for (int s : kept) kit::PlaySound(s, kit::PlayLoop, true);
    kit::ScriptSetKey(kit::KeyF12, true);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(SceneCode, SceneTitle);
    EXPECT_EQ(titleState.frame, 1) << "frame " << frame;
    for (int s : stopped) EXPECT_EQ(kit::IsSoundPlaying(s), 0) << "sound " << s;
    for (int s : kept) EXPECT_EQ(kit::IsSoundPlaying(s), 1) << "sound " << s;
  }
  ReleaseAllKeys();
  for (int s : kept) kit::StopSound(s);
  MusicHandle = -1;
  kit::FreeSound(music);
}

TEST(SceneLoop, F12FromAnySceneGoesToTheTitleInTheSameFrame) {
  BootOnce();
  ReleaseAllKeys();
  SceneCode = SceneNotice;
  noticeState.frame = 5;
  kit::ScriptSetKey(kit::KeyF12, true);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(SceneCode, SceneTitle);
  EXPECT_EQ(titleState.frame, 1);
  EXPECT_EQ(noticeState.frame, 5);
  ReleaseAllKeys();
}

// The result frees the play's last frame at its end; F12 before then leaves it to the title.
TEST(SceneLoop, F12DuringTheResultLetsGoOfThePlaysLastFrame) {
  BootOnce();
  ReleaseAllKeys();
  PlayScreenshot = kit::MakeScreenImage(kScreenWidth, kScreenHeight, false);
  const int shot = PlayScreenshot;
  ASSERT_TRUE(kit::GetImageSize(shot, nullptr, nullptr));
  SceneCode = SceneResult;
  kit::ScriptSetKey(kit::KeyF12, true);
  ASSERT_TRUE(Frame());
  ReleaseAllKeys();
  EXPECT_EQ(SceneCode, SceneTitle);
  EXPECT_EQ(PlayScreenshot, 0);
  EXPECT_FALSE(kit::GetImageSize(shot, nullptr, nullptr));
}

TEST(NoticeScene, LastsOneHundredEightyTwoFramesThenReturnsToTheTitle) {
  BootOnce();
  ReleaseAllKeys();
  noticeState.frame = 77;
  SceneCode = SceneNoticeInit;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(SceneCode, SceneNotice);
  EXPECT_EQ(noticeState.frame, 1);
  int frames = 1;
  while (SceneCode == SceneNotice && frames < 1000) {
    ASSERT_TRUE(Frame());
    ++frames;
  }
  EXPECT_EQ(frames, 182);
  EXPECT_EQ(SceneCode, SceneTitleInit);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(SceneCode, SceneTitle);
  EXPECT_EQ(titleState.frame, 1);
}

TEST(NoticeScene, EnteringAgainStartsFromZero) {
  BootOnce();
  ReleaseAllKeys();
  SceneCode = SceneNoticeInit;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Frame());
  EXPECT_EQ(noticeState.frame, 10);
  SceneCode = SceneNoticeInit;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(noticeState.frame, 1);
}

TEST(NoticeScene, PaperCoversTheErrorImageAndFadesOut) {
  BootOnce();
  ReleaseAllKeys();
  SceneCode = SceneNoticeInit;
  ASSERT_TRUE(Frame());
  // At c = 0 the paper overlay (factor 124) shows over the black screen around the image.
  int r0 = 0, g0 = 0, b0 = 0;
  ASSERT_TRUE(kit::ReadScreenPixel(10, 10, &r0, &g0, &b0));
  EXPECT_GT(r0 + g0 + b0, 0) << "the paper shows over the black screen";
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(Frame());
  int r1 = 0, g1 = 0, b1 = 0;
  ASSERT_TRUE(kit::ReadScreenPixel(10, 10, &r1, &g1, &b1));
  EXPECT_EQ(r1 + g1 + b1, 0)
      << "outside the error image the screen is black once the paper is gone";
  // Inside the error image, drawn at (256, 320), near its top-left inside its border: the image
  // itself, not the black screen, once the paper is gone.
  int r2 = 0, g2 = 0, b2 = 0;
  ASSERT_TRUE(kit::ReadScreenPixel(256 + 40, 320 + 14, &r2, &g2, &b2));
  EXPECT_GT(r2 + g2 + b2, 0) << "the error image shows where it is drawn";
}

TEST(SceneLoop, UnknownSceneCodeRunsNothingAndKeepsGoing) {
  BootOnce();
  ReleaseAllKeys();
  SceneCode = 99;
  const int title = titleState.frame;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Frame());
  EXPECT_EQ(SceneCode, 99);
  EXPECT_EQ(titleState.frame, title);
  int r = 0, g = 0, b = 0;
  ASSERT_TRUE(kit::ReadScreenPixel(512, 384, &r, &g, &b));
  EXPECT_EQ(r + g + b, 0);
}

}  // namespace
