// assets.cpp -- the boot: loads the images (the options screen's wait for its first visit), sounds
// and fonts and makes the terrain, the burn mask and the whole paper; the paper-burning frames
// on demand; also the lane colour tables.
#include <thread>

#include "shell/pictures.h"
#include "shell/shell.h"

AssetTable Assets;
int LaneSounds[kButtonCount] = {-1, -1, -1, -1, -1};
int BurnFrames[kBurnFrameCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
float TerrainHeights[kTerrainSize][kTerrainSize] = {};
std::uint8_t BurnMask[kBurnMaskSize][kBurnMaskSize] = {};

namespace {

constexpr unsigned Rgb(int r, int g, int b) {
  return (static_cast<unsigned>(r) << 16) | (static_cast<unsigned>(g) << 8) |
         static_cast<unsigned>(b);
}

// "ＭＳ 明朝" in Shift-JIS; the kit falls back to an installed Japanese serif face.
constexpr const char* kFontFace = "\x82\x6c\x82\x72 \x96\xbe\x92\xa9";

// The paper's colours, read once at the boot so that no frame reads the buffer again.
std::uint8_t paperRgb[kBurnFrameHeight][kBurnFrameWidth][3] = {};

void TerrainSink(int x, int y, float v, void*) {
  if (x < kTerrainSize && y < kTerrainSize) TerrainHeights[x][y] = v;
}

void MaskSink(int x, int y, float v, void*) {
  if (x < kBurnMaskSize && y < kBurnMaskSize) BurnMask[x][y] = static_cast<std::uint8_t>(v * 255);
}

// The terrain's heights, then the burn mask, from the game's random numbers in that order: the
// first numbers of the run.
void GrowFractals() {
  // The first draw is the bottom-right corner.
  float corner[4] = {};
  for (float& c : corner) c = static_cast<float>(GameRandom()) / 32767.0f;
  PlasmaFractal(0, 0, kTerrainSize, corner[3], corner[2], corner[1], corner[0], &RandomState,
                TerrainSink, nullptr);
  for (float& c : corner) c = static_cast<float>(GameRandom()) / 32767.0f;
  PlasmaFractal(0, 0, kBurnMaskSize, corner[3], corner[2], corner[1], corner[0], &RandomState,
                MaskSink, nullptr);
}

// Grows the fractals while the window opens; nothing else draws random numbers until Boot has it.
std::thread fractalWork;

}  // namespace

const unsigned LaneColour[kButtonCount] = {Rgb(255, 0, 0), Rgb(255, 64, 0), Rgb(255, 255, 0),
                                           Rgb(0, 255, 0), Rgb(0, 0, 255)};
const unsigned LaneColourLight[kButtonCount] = {Rgb(255, 100, 100), Rgb(255, 164, 100),
                                                Rgb(255, 255, 100), Rgb(100, 255, 100),
                                                Rgb(100, 100, 255)};
const kit::Colour8 LaneVertexColour[kButtonCount] = {
    {255, 0, 0, 255}, {255, 64, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
const kit::Colour8 LaneVertexColourLight[kButtonCount] = {{255, 100, 100, 255},
                                                          {255, 164, 100, 255},
                                                          {255, 255, 100, 255},
                                                          {100, 255, 100, 255},
                                                          {100, 100, 255, 255}};

void PlasmaFractal(int x, int y, int size, float c1, float c2, float c3, float c4,
                   std::uint32_t* randomState, PlasmaSink sink, void* context) {
  // The bottom-right quarter continues in this loop, so the recursion depth is log2(size).
  while (size >= 1) {
    const int r = NextRandom(randomState);
    const float d =
        (static_cast<float>(r) / 32767.0f - 0.5f) * static_cast<float>(size) * 0.0078125f * 2.0f;
    float e = d + (c1 + c2 + c3 + c4) * 0.25f;
    if (e < 0.0f) e = 0.0f;
    if (e > 1.0f) e = 1.0f;
    const int half = size / 2;
    const float top = (c1 + c2) * 0.5f;
    const float left = (c1 + c3) * 0.5f;
    const float right = (c2 + c4) * 0.5f;
    const float bottom = (c3 + c4) * 0.5f;
    PlasmaFractal(x, y, half, c1, top, left, e, randomState, sink, context);
    PlasmaFractal(x + half, y, half, top, c2, e, right, randomState, sink, context);
    PlasmaFractal(x, y + half, half, left, e, c3, bottom, randomState, sink, context);
    x += half;
    y += half;
    size = half;
    c1 = e;
    c2 = right;
    c3 = bottom;
  }
  sink(x, y, (c1 + c2 + c3 + c4) * 0.25f, context);
}

int BurnPixelKind(int mask, int frame) {
  const int threshold = 8 * frame + 11;
  if (mask < threshold - 3) return kBurnPaper;
  if (mask < threshold) return kBurnEdge;
  return kBurnGone;
}

BurnPixel BurnFramePixel(int r, int g, int b, int mask, int frame) {
  BurnPixel p;
  switch (BurnPixelKind(mask, frame)) {
    case kBurnPaper:
      p = {r, g, b, 255};
      break;
    case kBurnEdge:
      p = {kBurnEdgeR, kBurnEdgeG, kBurnEdgeB, 255};
      break;
    default:
      p = {r, g, b, 0};
      break;
  }
  return p;
}

void SetSharedSoundVolumes(int volume) {
  const int sounds[] = {Assets.soundResult,  Assets.soundTitle,   Assets.soundSelect,
                        Assets.soundVerdict, Assets.soundFanfare, Assets.soundOpening};
  for (int sound : sounds) kit::SetSoundVolume(sound, volume);
}

namespace {

// The pictures the boot loads, handed to the kit to decode on a second core while LoadImages asks
// for them one by one; those a scene takes in later are not decoded before it asks.
void PreloadBootPictures() {
  const char* paths[kBootPictureCount] = {};
  for (int i = 0; i < kBootPictureCount; i++) paths[i] = kPictures[i].path;
  kit::PreloadImages(paths, kBootPictureCount);
}

// A picture of the manifest loaded whole, or as a pixel buffer where the manifest says so.
template <PictureId id>
int LoadPicture() {
  constexpr PictureFile p = kPictures[id];
  static_assert(p.load != LoadCells, "a picture of cells is loaded into an array");
  return p.load == LoadPixels ? kit::LoadPixels(p.path) : kit::LoadImage(p.path);
}

// A picture of the manifest cut into its cells, one handle a cell into `handles`.
template <PictureId id, int N>
void LoadPictureCells(int (&handles)[N]) {
  constexpr PictureFile p = kPictures[id];
  static_assert(p.load == LoadCells && PictureCells(p) == N, "one handle a cell");
  kit::LoadImageCells(p.path, N, p.columns, p.rows, p.cellWidth, p.cellHeight, handles);
}

// What the title's first frames show behind their white.
void LoadTitlePictures() {
  AssetTable& a = Assets;
  LoadPictureCells<PictureEffects>(a.glowSprites);
  a.terrainTexture = LoadPicture<PictureStone>();
  a.titleSky = LoadPicture<PictureTitleSky>();
  a.titleVignette = LoadPicture<PictureGroundMask>();
  a.emblem = LoadPicture<PictureEmblem>();
  a.startPrompt = LoadPicture<PictureStart>();
  a.startCursor = LoadPicture<PictureStartCursor>();
}

void LoadSelectPictures() {
  AssetTable& a = Assets;
  a.selectOverlay = LoadPicture<PictureSelectTop>();
  a.detailsPanel = LoadPicture<PictureWindow>();
  a.detailsPattern = LoadPicture<PictureSelectBack>();
  a.listPlate = LoadPicture<PictureMusicTitle>();
  a.star = LoadPicture<PictureStar>();
  a.starSparkle = LoadPicture<PictureStarAdd>();
  a.levelCursor = LoadPicture<PictureLevelFrame>();
  a.paperPixels = LoadPicture<PicturePaper>();
}

void LoadPlayPictures() {
  AssetTable& a = Assets;
  a.playScreenFrame = LoadPicture<PicturePlayBack>();
  a.gauge = LoadPicture<PictureGauge>();
  a.gaugeAboveLine = LoadPicture<PictureGauge2>();
  LoadPictureCells<PictureScoreDigits>(a.scoreDigits);
  LoadPictureCells<PictureComboDigits>(a.comboDigits);
  a.laneFloor = LoadPicture<PictureLaneFloor>();
  a.barLine = LoadPicture<PictureBarLine>();
  a.buttonCaps = LoadPicture<PictureButtons>();
  a.buttonLight = LoadPicture<PictureButtonLight>();
  a.longNoteBody = LoadPicture<PictureLongBody>();
  a.longNoteGlow = LoadPicture<PictureLongGlow>();
  LoadPictureCells<PictureGradeLabels>(a.gradePopups);
  a.clearLine = LoadPicture<PictureClearLine>();
  a.gaugeShine = LoadPicture<PictureGaugeShine>();
  LoadPictureCells<PictureExplosion>(a.explosion);
  a.comet = LoadPicture<PictureComet>();
  a.paperPiece = LoadPicture<PicturePaperPiece>();
}

void LoadResultPictures() {
  AssetTable& a = Assets;
  a.scorePanel = LoadPicture<PictureScorePanel>();
  a.judgePanel = LoadPicture<PictureJudgePanel>();
  a.scoreBar = LoadPicture<PictureScoreBar>();
  a.scoreBarAboveLine = LoadPicture<PictureScoreBar2>();
  a.introBand = LoadPicture<PictureIntroBand>();
  a.ready = LoadPicture<PictureReady>();
  a.rankingPanel = LoadPicture<PictureRankingPanel>();
  LoadPictureCells<PictureResultLabels>(a.gradeLabels);
  LoadPictureCells<PictureResultDigits>(a.figureDigits);
  LoadPictureCells<PictureVerdicts>(a.verdicts);
  a.error = LoadPicture<PictureError>();
  a.tabHelp = LoadPicture<PictureTabHelp>();
}

void LoadSounds() {
  AssetTable& a = Assets;
  a.soundLaneTone = kit::LoadSound("Date/Sounds/Low.ogg", 3);
  a.soundResult = kit::LoadSound("Date/Sounds/result.ogg", 3);
  a.soundTitle = kit::LoadSound("Date/Sounds/title.ogg", 3);
  a.soundSelect = kit::LoadSound("Date/Sounds/select.ogg", 3);
  a.soundVerdict = kit::LoadSound("Date/Sounds/clear.ogg", 3);
  a.soundFanfare = kit::LoadSound("Date/Sounds/clear2.ogg", 3);
  a.soundOpening = kit::LoadSound("Date/Sounds/start.ogg", 3);
  for (int k = 0; k < kButtonCount; ++k) {
    LaneSounds[k] = kit::CopySound(a.soundLaneTone);
    kit::SetSoundRate(LaneSounds[k], 44100 + 2000 * k);
  }
}

// The burn frames are cut from the top left of the paper.
static_assert(PictureWidth(kPictures[PicturePaper]) >= kBurnFrameWidth &&
                  PictureHeight(kPictures[PicturePaper]) >= kBurnFrameHeight,
              "the paper covers a burn frame");

void ReadPaperColours() {
  for (int y = 0; y < kBurnFrameHeight; ++y) {
    for (int x = 0; x < kBurnFrameWidth; ++x) {
      int r = 0, g = 0, b = 0, alpha = 0;
      kit::ReadPixel(Assets.paperPixels, x, y, &r, &g, &b, &alpha);
      paperRgb[y][x][0] = static_cast<std::uint8_t>(r);
      paperRgb[y][x][1] = static_cast<std::uint8_t>(g);
      paperRgb[y][x][2] = static_cast<std::uint8_t>(b);
    }
  }
}

int MakeBurnFrame(int k) {
  const int buffer = kit::CreatePixels(kBurnFrameWidth, kBurnFrameHeight);
  for (int y = 0; y < kBurnFrameHeight; ++y) {
    for (int x = 0; x < kBurnFrameWidth; ++x) {
      const std::uint8_t* paper = paperRgb[y][x];
      const BurnPixel p = BurnFramePixel(paper[0], paper[1], paper[2], BurnMask[x][y], k);
      kit::WritePixel(buffer, x, y, p.r, p.g, p.b, p.a);
    }
  }
  const int image = kit::MakeImageFromPixels(buffer);
  kit::FreePixels(buffer);
  return image;
}

// The boot's work after its first frame, in the order it is done.
enum BootPiece {
  BootTitlePictures,
  BootTerrain,
  BootFonts,
  BootSounds,
  BootSelectPictures,
  BootPlayPictures,
  BootResultPictures,
  BootPaper,
  BootPieceCount
};
int nextBootPiece = BootPieceCount;

void DoBootPiece(int piece) {
  switch (piece) {
    case BootTitlePictures:
      LoadTitlePictures();
      break;
    case BootTerrain:
      BuildTitleTerrain();
      break;
    case BootFonts:
      Assets.font32 = kit::CreateFont(kFontFace, 32, 2, 2, true);
      Assets.font24 = kit::CreateFont(kFontFace, 24, 2, 1, true);
      break;
    case BootSounds:
      LoadSounds();
      SetSharedSoundVolumes(Settings.volume);
      break;
    case BootSelectPictures:
      LoadSelectPictures();
      break;
    case BootPlayPictures:
      LoadPlayPictures();
      break;
    case BootResultPictures:
      LoadResultPictures();
      break;
    default:
      ReadPaperColours();
      // The whole paper covers the select's exit, the play's load and the notice; the burning
      // frames are made as the play's opening needs them, so that they take no memory elsewhere.
      for (int& frame : BurnFrames) frame = -1;
      BurnFrames[kBurnFrameCount - 1] = MakeBurnFrame(kBurnFrameCount - 1);
      break;
  }
}

}  // namespace

void LoadOptionsPictures() {
  AssetTable& a = Assets;
  if (a.optionsFrame > 0) return;
  a.optionsFrame = LoadPicture<PictureOptionsFrame>();
  LoadPictureCells<PictureOptionsLabels>(a.optionsLabels);
  a.optionsCursor = LoadPicture<PictureOptionsCursor>();
  LoadPictureCells<PictureOptionsBeat>(a.optionsBeat);
}

void StartBootWork() {
  PreloadBootPictures();
  if (!fractalWork.joinable()) fractalWork = std::thread(GrowFractals);
}

void StopBootWork() {
  if (fractalWork.joinable()) fractalWork.join();
}

void StartBoot() {
  // Queued already where StartBootWork ran; queued twice, a picture is still decoded once.
  PreloadBootPictures();
  CurrentSong = 0;
  if (fractalWork.joinable()) {
    fractalWork.join();
  } else {
    GrowFractals();
  }
  // The title's first 61 frames are white but for the logo, so only the logo is needed now.
  Assets.logoTop = LoadPicture<PictureLogoTop>();
  Assets.logoBottom = LoadPicture<PictureLogoBottom>();
  nextBootPiece = 0;
}

bool ContinueBoot() {
  if (nextBootPiece >= BootPieceCount) return false;
  DoBootPiece(nextBootPiece++);
  return nextBootPiece < BootPieceCount;
}

void FinishBoot() {
  while (ContinueBoot()) {
  }
}

void Boot() {
  StartBoot();
  FinishBoot();
}

int BurnFrameImage(int k) {
  if (k < 0 || k >= kBurnFrameCount) return -1;
  if (BurnFrames[k] == -1) BurnFrames[k] = MakeBurnFrame(k);
  return BurnFrames[k];
}

void FreeBurnFramesExcept(int keep) {
  for (int k = 0; k < kBurnFrameCount - 1; ++k) {
    if (k == keep || BurnFrames[k] == -1) continue;
    kit::FreeImage(BurnFrames[k]);
    BurnFrames[k] = -1;
  }
}
