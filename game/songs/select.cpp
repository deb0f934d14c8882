// select.cpp -- the song select scene: the sliding song list, details, levels and the question
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit.h"
#include "shell/pictures.h"
#include "shell/shell.h"
#include "songs/songs.h"

SelectState selectState;

namespace {

constexpr int kTrailLength = 128;
constexpr int kListEntries = 15;
constexpr int kCentreEntry = 7;
constexpr int kIntroFrames = 120;
constexpr int kLevelRowPitch = 48;
constexpr int kHandOverCount = 276;
// The first count whose additive white box (8 a count) saturates every pixel.
constexpr int kWhiteCoversCount = 32;
// Stars past this many lie beyond the right edge of the screen.
constexpr int kMaxStarsDrawn = 26;
constexpr double kDegree = kPi / 180.0;
// With this many stars or fewer a level's row has room for its play count.
constexpr int kStarsBesidePlays = 7;

struct TrailSprite {
  float x = 0;
  float y = 0;
  std::int32_t brightness = 0;
};

// Not reset by the set-up, which only puts its light out: the sprites keep their places.
TrailSprite LightTrail[kTrailLength];

const unsigned kWhite = kit::Colour(255, 255, 255);
const unsigned kGoldMark = kit::Colour(240, 208, 128);
// Where the overlay's key guide begins.
constexpr int kKeyGuideTop = 724;
// The Tab help sits at the right end of the guide, clear of the screen's edge by this much.
constexpr int kTabHelpMargin = 16;

int TabHelpLeft() {
  return kScreenWidth - kTabHelpMargin - PictureWidth(kPictures[PictureTabHelp]);
}

// The bound keys' guide ends this far left of the Tab help.
constexpr int kGuideToTabHelp = 16;

// Queries of the play buttons: D, F, J, K short releases and L short or long.
constexpr int kQueryPrevSong = 1;
constexpr int kQueryNextSong = 11;
constexpr int kQueryPrevLevel = 21;
constexpr int kQueryNextLevel = 31;
constexpr int kQueryConfirmShort = 41;
constexpr int kQueryConfirmLong = 42;

enum SongDirection : int { kPreviousSong = -1, kNextSong = 1 };

// The counter only grows: the previous song is SongCount - 1 songs ahead. The direction is given
// apart from that step, which is 1 for either way with two songs and 0 with one.
void MoveToSong(SongDirection direction) {
  if (LibraryMode()) {
    MoveLibraryCursor(direction);
  } else {
    CurrentSong += direction == kNextSong ? 1 : SongCount - 1;
  }
  selectState.ListScroll += 10 * direction;
  CurrentLevel = 0;
  StartPreview(*CurrentSongEntry());
}

void Navigate() {
  // While a search is typed the keyboard is the search's.
  if (SongCount <= 0 || (LibraryMode() && LibraryTyping())) return;
  if (AskButton(kQueryPrevSong)) MoveToSong(kPreviousSong);
  if (AskButton(kQueryNextSong)) MoveToSong(kNextSong);
  if (AskButton(kQueryPrevLevel)) CurrentLevel += 3;
  if (AskButton(kQueryNextLevel)) CurrentLevel += 1;
  if (AskButton(kQueryConfirmShort) || AskButton(kQueryConfirmLong)) {
    if (CurrentSongEntry()->stars[CurrentLevelIndex()] != 0) selectState.ConfirmCounter = 1;
  }
}

void Confirm() {
  int d = selectState.ConfirmCounter;
  if (d >= 64) {
    kit::DrawImageStretched(0, 0, kScreenWidth, kScreenHeight, BurnFrames[31], true);
    kit::SetBlend(kit::BlendAdd, 8 * (96 - d));
  } else {
    kit::SetBlend(kit::BlendAdd, 8 * d);
  }
  kit::DrawBox(0, 0, kScreenWidth, kScreenHeight, kWhite, true);
  kit::SetBlend(kit::BlendOpaque, 0);
  // From here on white, then the paper, covers the whole screen: the select's own pictures can
  // go, and the play's come a piece a frame.
  if (d == kWhiteCoversCount) AskPlayPictures();

  ++d;
  if (d > kHandOverCount) SceneCode = ScenePlayLoad;
  if (d == 3) {
    if (MusicHandle != -1) kit::StopSound(MusicHandle);
    kit::PlaySound(Assets.soundSelect, kit::PlayOnce, true);
  }
  if (d == 2) {
    kit::SetBlend(kit::BlendAlpha, 200);
    kit::DrawBox(0, 0, kScreenWidth, kScreenHeight, kit::Colour(0, 0, 0), true);
    kit::SetBlend(kit::BlendOpaque, 0);
    char question[96] = {};
    std::snprintf(question, sizeof question, "この曲で遊びますか？Yes=%s No=Other", PlayKeyName(4));
    kit::DrawText(64, 350, question, kit::Colour(255, 128, 128), Assets.font32);
    // The title's bytes may be Shift-JIS while the brackets are UTF-8: one encoding per string.
    kit::DrawFormatText(96, 400, kWhite, Assets.font32, "「%s」",
                        kit::ToUtf8(CurrentSongEntry()->title).c_str());
    d -= 1;
    if (AskButton(kQueryPrevSong) || AskButton(kQueryNextSong) || AskButton(kQueryPrevLevel) ||
        AskButton(kQueryNextLevel))
      d = -1;
    if (AskButton(kQueryConfirmShort)) d += 1;
  }
  selectState.ConfirmCounter = d;
}

void DrawLight(int t) {
  float(&pos)[2] = selectState.LightPos;
  float(&target)[2] = selectState.LightTarget;
  if (t % 120 == 0) {
    target[0] = static_cast<float>(GameRandom() % kScreenWidth);
    target[1] = static_cast<float>(GameRandom() % 668);
  }
  for (int k = 0; k < 2; ++k) pos[k] += (target[k] - pos[k]) * 0.01f;
  LightTrail[t % kTrailLength] = TrailSprite{pos[0], pos[1], 255};
  for (TrailSprite& sprite : LightTrail) {
    sprite.brightness = std::max(sprite.brightness - 2, 0);
    kit::SetBlend(kit::BlendAdd, sprite.brightness / 10);
    kit::DrawImageF(sprite.x, sprite.y, Assets.glowSprites[0], true);
  }
}

// The list's entries: the first 16 songs, or the library's view around its cursor.
struct ListEntry {
  const char* title = "";
  std::string composer;
  bool favourite = false;
};
ListEntry ListEntryAt(long long offset) {
  ListEntry entry;
  if (LibraryMode()) {
    const LibrarySong& song = LibraryViewSong(LibraryCursor() + offset);
    entry.title = song.title.c_str();
    entry.composer = song.composer;
    // The pack goes after the composer; both are shown as their own bytes, one encoding each.
    if (!song.pack.empty())
      entry.composer = kit::ToUtf8(song.composer) + "  [" + kit::ToUtf8(song.pack) + "]";
    entry.favourite = LibraryFavourite(song);
    return entry;
  }
  long long shown = (100LL * SongCount + offset) % SongCount;
  if (shown < 0) shown += SongCount;
  entry.title = SongList[shown].title;
  entry.composer = SongList[shown].composer;
  return entry;
}

void DrawList(int t, double slide, int bounce) {
  kit::SetColourMultiplier(100, 100, 100);
  for (int i = 0; i < kListEntries; ++i) {
    if (i == kCentreEntry && t > kIntroFrames) kit::SetColourMultiplier(255, 255, 255);
    double k = (i - kCentreEntry) + selectState.ListScroll / 10.0;
    double x = 550 + slide + 10 * k * k;
    double y = 100 * i + 10 * selectState.ListScroll - bounce;
    kit::DrawImageF(static_cast<float>(x), static_cast<float>(y - 392), Assets.listPlate, true);
    const ListEntry song = ListEntryAt(CurrentSong + i - kCentreEntry);
    kit::DrawText(static_cast<int>(x + 20), static_cast<int>(y - 378), song.title, kWhite,
                  Assets.font32);
    kit::DrawText(static_cast<int>(x + 40), static_cast<int>(y - 340), song.composer.c_str(),
                  kWhite, Assets.font24);
    if (song.favourite)
      kit::DrawText(static_cast<int>(x + 2), static_cast<int>(y - 376), "★", kGoldMark,
                    Assets.font24);
    if (i == kCentreEntry) kit::SetColourMultiplier(100, 100, 100);
  }
  kit::SetColourMultiplier(255, 255, 255);
}

// Where the credit picture goes.
constexpr int kCreditLeft = 55, kCreditTop = 207;

void DrawDetails(const SongEntry& c, int bounce) {
  if (LibraryMode()) {
    const int credit = LibraryCredit();
    if (credit == 0) {
      // A plate with the title stands in until the picture arrives from the helper.
      kit::DrawBox(kCreditLeft, kCreditTop - bounce, kCreditLeft + kCreditWidth,
                   kCreditTop + kCreditHeight - bounce, kit::Colour(24, 30, 64), true);
      kit::DrawText(kCreditLeft + 12, kCreditTop + 18 - bounce, c.title, kWhite, Assets.font32);
    } else if (credit != -1) {
      kit::DrawImage(kCreditLeft, kCreditTop - bounce, credit, true);
    }
    const std::string last = LibraryLastPlayed();
    if (!last.empty())
      kit::DrawText(360, 310 - bounce, last.c_str(), kit::Colour(200, 200, 224), Assets.font24);
  }
  if (c.creditImage != 0) kit::DrawImage(55, 207 - bounce, c.creditImage, true);
  kit::DrawFormatText(64, 282 - bounce, kWhite, Assets.font24, "作曲/%s",
                      kit::ToUtf8(c.composer).c_str());
  kit::DrawFormatText(64, 310 - bounce, kWhite, Assets.font24, "Time:%d秒", c.lengthSeconds);
  kit::DrawFormatText(256, 310 - bounce, kWhite, Assets.font24, "BPM:%d", c.bpm);
}

void DrawLevelRows(const SongEntry& c, int t, int bounce) {
  int current = CurrentLevelIndex();
  for (int r = 0; r < kLevelCount; ++r) {
    int y = 350 + kLevelRowPitch * r - bounce;
    int stars = std::min(c.stars[r], kMaxStarsDrawn);
    if (r == current) {
      kit::SetColourMultiplier(255, 255, 255);
      kit::DrawFormatText(64, y, kWhite, Assets.font32, "%d:", r + 1);
      for (int j = 0; j < stars; ++j) {
        kit::DrawImage(110 + 36 * j, y, Assets.star, true);
        int sparkle = static_cast<int>(std::fabs(std::sin((t - 2 * j) * kDegree)) * 255 - 250) * 51;
        if (sparkle < 128) sparkle = 0;
        if (sparkle > 255) sparkle = 255;
        kit::SetBlend(kit::BlendAdd, sparkle);
        kit::DrawImage(94 + 36 * j, y - 16, Assets.starSparkle, true);
        kit::SetBlend(kit::BlendOpaque, 0);
      }
    } else {
      kit::SetColourMultiplier(100, 100, 100);
      kit::DrawFormatText(64, y, kWhite, Assets.font32, "%d:", r + 1);
      for (int j = 0; j < stars; ++j) kit::DrawImage(110 + 36 * j, y, Assets.star, true);
    }
    if (c.stars[r] == 0) kit::DrawText(110, y, "No Date", kWhite, Assets.font32);
    // The level's plays, where the stars leave room for them.
    if (LibraryMode() && c.stars[r] != 0 && stars <= kStarsBesidePlays) {
      const std::string plays = LibraryPlaysText(r);
      if (!plays.empty()) kit::DrawText(400, y + 6, plays.c_str(), kWhite, Assets.font24);
    }
  }
  kit::SetColourMultiplier(255, 255, 255);
}

// What the details panel says when no song was found: that, and where songs go.
struct PanelLine {
  int y = 0;
  bool large = false;
  unsigned colour = 0;
  const char* text = "";
};
const unsigned kHintGold = kit::Colour(240, 208, 128);
const unsigned kHintPale = kit::Colour(200, 200, 224);
// Laid on the rows of the song details, clear of the panel's rule just above y 350.
const PanelLine kNoSongLines[] = {
    {207, true, kWhite, "曲が見つかりません"},
    {247, false, kHintPale, "No song was found."},
    {282, false, kWhite, "曲は一曲ずつ、ゲームの横の"},
    {310, false, kHintGold, "Musics/<フォルダ>/ に置きます:"},
    {352, false, kHintGold, "  Setting.txt"},
    {380, false, kHintGold, "  music.ogg"},
    {408, false, kHintGold, "  level1.txt ～ level4.txt"},
    {448, false, kHintPale, "Songs go in Musics/<folder>/"},
    {476, false, kHintPale, "beside the game, with the"},
    {504, false, kHintPale, "files above."},
};

void DrawNoSongHint(int bounce) {
  for (const PanelLine& line : kNoSongLines) {
    kit::DrawText(64, line.y - bounce, line.text, line.colour,
                  line.large ? Assets.font32 : Assets.font24);
  }
}

void DrawLevelCursor(int t, int bounce) {
  int target = kLevelRowPitch * CurrentLevelIndex();
  std::int32_t& y = selectState.LevelCursorY;
  if (y < target) y = std::min(y + 4, target);
  if (y > target) y = std::max(y - 4, target);
  int blue = static_cast<int>(std::fabs(std::sin(t * kDegree)) * 255);
  kit::SetColourMultiplier(255, 255, blue);
  kit::DrawImage(54, y + 345 - bounce, Assets.levelCursor, true);
  kit::SetColourMultiplier(255, 255, 255);
}

// The overlay's key guide shows D F J K L; other bound keys are written over it, in the room
// left of the Tab help: closer together, then in smaller letters, then with their names cut.
constexpr int kGuideLeft = 40;
constexpr int kGuideGaps[] = {24, 12};
constexpr int kSmallGuideSize = 18;
constexpr const char* const kGuideRoles[kButtonCount] = {"前の曲", "次の曲", "レベル↑", "レベル↓",
                                                         "決定"};
int SmallGuideFont() {
  if (Assets.font18 == -1)
    Assets.font18 = kit::CreateFont(kGameFontFace, kSmallGuideSize, 2, 1, true);
  return Assets.font18;
}

// The guide's texts with names cut to `nameBytes`, and its width at `font` with `gap`.
int GuideTexts(int font, int gap, std::size_t nameBytes, char texts[kButtonCount][64]) {
  int width = 0;
  for (int b = 0; b < kButtonCount; b++) {
    const std::string name = std::string(PlayKeyName(b)).substr(0, nameBytes);
    std::snprintf(texts[b], 64, "[%s] %s", name.c_str(), kGuideRoles[b]);
    width += kit::GetTextWidth(texts[b], font) + (b + 1 < kButtonCount ? gap : 0);
  }
  return width;
}

void DrawBoundKeyGuide() {
  bool bound = false;
  for (int b = 0; b < kButtonCount; b++) bound = bound || Options.keys[b] != kDefaultPlayKeys[b];
  if (!bound) return;
  kit::DrawBox(0, kKeyGuideTop, kScreenWidth, kScreenHeight, kit::Colour(14, 20, 52), true);
  const int room = KeyGuideRoom();
  char texts[kButtonCount][64] = {};
  int font = Assets.font24, gap = kGuideGaps[0];
  bool fits = false;
  for (int g : kGuideGaps) {
    gap = g;
    if (GuideTexts(font, gap, 32, texts) <= room) fits = true;
    if (fits) break;
  }
  if (!fits) {
    font = SmallGuideFont();
    for (std::size_t cut = 32; cut > 1; cut--) {
      if (GuideTexts(font, gap, cut, texts) <= room) break;
    }
  }
  const int drop = font == Assets.font24 ? 12 : 14;
  int x = kGuideLeft;
  for (int b = 0; b < kButtonCount; b++) {
    kit::DrawText(x, kKeyGuideTop + drop, texts[b], kWhite, font);
    x += kit::GetTextWidth(texts[b], font) + gap;
  }
}

void DrawTabHelp() { kit::DrawImage(TabHelpLeft(), kKeyGuideTop, Assets.tabHelp, true); }

}  // namespace

int KeyGuideRoom() { return TabHelpLeft() - kGuideToTabHelp - kGuideLeft; }

void SelectInit() {
  if (LibraryMode()) {
    EnterLibrary();
  } else {
    ScanSongLibrary();
    ShowSongsLeftOut(SongFoldersLeftOut);
  }
  CurrentSong = 0;
  CurrentLevel = 0;
  for (TrailSprite& sprite : LightTrail) sprite.brightness = 0;
  const float targetX = static_cast<float>(GameRandom() % kScreenWidth);
  const float targetY = static_cast<float>(GameRandom() % kScreenHeight);
  // The intro starts as far on as it would with the first 16 songs of the library.
  const int first = LibraryMode() ? std::min(LibraryViewCount(), kMaxSongs) : SongCount;
  selectState = SelectState{.frame = first, .LightTarget = {targetX, targetY}};
  if (SongCount > 0) StartPreview(*CurrentSongEntry());
}

void SelectStep() {
  const int t = selectState.frame;
  const int rememberedSong = CurrentSong;

  double slide = 0;
  if (t < 60) {
    slide = 512;
  } else if (t < kIntroFrames) {
    slide = 512.0 * (kIntroFrames - t) * (kIntroFrames - t) / 3600.0;
    selectState.ListScroll = 10 - t % 10;
    CurrentSong = t / 10 + 1;
  }
  int bounce = t >= kIntroFrames ? 3 * (5 - std::abs(std::abs(selectState.ListScroll) - 5)) : 0;

  kit::DrawImage(0, 0, Assets.titleSky, true);
  DrawLight(t);

  kit::SetBlend(kit::BlendOpaque, 0);
  kit::SetClip(23, 159 - bounce, 488, 559 - bounce);
  int o = (t / 4) % 512;
  kit::DrawImage(o + 23, o + 159 - bounce, Assets.detailsPattern, true);
  kit::DrawImage(o + 23, o - 353 - bounce, Assets.detailsPattern, true);
  kit::DrawImage(o - 489, o + 159 - bounce, Assets.detailsPattern, true);
  kit::DrawImage(o - 489, o - 353 - bounce, Assets.detailsPattern, true);
  kit::ResetClip();
  kit::DrawImage(23, 159 - bounce, Assets.detailsPanel, true);

  kit::SetBlend(kit::BlendAdd, static_cast<int>(std::fabs(std::sin(t * 0.05f) * 256)));
  kit::DrawBox(0, 0, 305, 105, kWhite, true);
  kit::SetBlend(kit::BlendOpaque, 0);

  if (selectState.ListScroll > 0) --selectState.ListScroll;
  if (selectState.ListScroll < 0) ++selectState.ListScroll;

  // With no song the buttons have nothing to do: the panel tells why, and where songs go.
  if (SongCount > 0) {
    DrawList(t, slide, bounce);
    if (t < kIntroFrames) CurrentSong = 0;
    const SongEntry& c = *CurrentSongEntry();
    DrawDetails(c, bounce);
    DrawLevelRows(c, t, bounce);
    DrawLevelCursor(t, bounce);
  } else if (LibraryMode() && LibrarySongTotal() > 0) {
    kit::DrawText(64, 207 - bounce, "検索に合う曲がありません", kWhite, Assets.font32);
    kit::DrawText(64, 247 - bounce, "No song matches the search.", kHintPale, Assets.font24);
  } else {
    DrawNoSongHint(bounce);
  }
  CurrentSong = rememberedSong;

  kit::DrawImage(0, 0, Assets.selectOverlay, true);
  DrawBoundKeyGuide();
  DrawTabHelp();
  DrawScreenLine(ScreenLineSelect);
  if (LibraryMode()) DrawLibraryLines();
  if (t < 64 && TitleScreenshot != 0) {
    kit::SetBlend(kit::BlendAdd, 255 - 4 * t);
    kit::DrawImage(0, 0, TitleScreenshot, false);
    kit::SetBlend(kit::BlendOpaque, 0);
  }
  // Released on the last fade frame, or at once when the intro was skipped before it.
  if (t >= 63 && TitleScreenshot != 0) {
    kit::FreeImage(TitleScreenshot);
    TitleScreenshot = 0;
  }

  selectState.frame = t + 1;
  if (LibraryMode()) LibraryStep(t + 1 >= kIntroFrames && selectState.ConfirmCounter == 0);
  // Tab opens the options screen while browsing, and during the intro too.
  const bool tab = kit::CheckKey(kit::KeyTab) == 1;
  const bool openOptions = tab && !selectState.tabWasDown && selectState.ConfirmCounter == 0;
  selectState.tabWasDown = tab;
  if (openOptions) {
    if (LibraryMode()) StopLibraryTyping();
    // Left in its fade, the title's last frame would fade in again on the way back.
    if (TitleScreenshot != 0) kit::FreeImage(TitleScreenshot);
    TitleScreenshot = 0;
    SceneCode = SceneOptionsInit;
    return;
  }
  if (t + 1 < kIntroFrames) {
    if (AskButton(kQueryAnyPress)) selectState.frame = kIntroFrames;
    return;
  }
  // P opens the practice set-up of the chosen level while browsing (a P bound to a button is the
  // button's, and a P typed into the library's search is a letter of it).
  static bool practiceWasDown = false;
  const bool practiceKey = kit::CheckKey(kit::KeyP) == 1;
  const bool openPractice = practiceKey && !practiceWasDown && selectState.ConfirmCounter == 0 &&
                            SongCount > 0 && !IsPlayKeyBound(kit::KeyP) &&
                            !(LibraryMode() && LibraryTyping());
  practiceWasDown = practiceKey;
  if (openPractice) {
    SceneCode = ScenePracticeInit;
    return;
  }
  // R opens the chosen level's replays, on the same terms as P.
  static bool replaysWasDown = false;
  const bool replaysKey = kit::CheckKey(kit::KeyR) == 1;
  const bool openReplays = replaysKey && !replaysWasDown && selectState.ConfirmCounter == 0 &&
                           SongCount > 0 && !IsPlayKeyBound(kit::KeyR) &&
                           !(LibraryMode() && LibraryTyping());
  replaysWasDown = replaysKey;
  if (openReplays) {
    SceneCode = SceneReplaysInit;
    return;
  }
  if (selectState.ConfirmCounter != 0) {
    Confirm();
  } else {
    Navigate();
  }
}
