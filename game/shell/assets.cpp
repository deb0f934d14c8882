// assets.cpp -- the boot: the fractals, sounds and fonts, the terrain, the burn mask and the whole
// paper; each scene's pictures, made a piece a frame while they cannot show yet and let go when
// no later scene shows them (the options screen's wait for its first visit); the paper-burning
// frames on demand; also the lane colour tables.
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

constexpr const char* kFontFace = kGameFontFace;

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

// Where a picture's handles go, one a cell.
struct PictureSlot {
  int* handles = nullptr;
  int count = 0;
};

template <PictureId id>
PictureSlot Whole(int& handle) {
  static_assert(kPictures[id].load != LoadCells, "a picture of cells is loaded into an array");
  return {&handle, 1};
}

template <PictureId id, int N>
PictureSlot Cells(int (&handles)[N]) {
  static_assert(kPictures[id].load == LoadCells && PictureCells(kPictures[id]) == N,
                "one handle a cell");
  return {handles, N};
}

PictureSlot SlotOf(int id) {
  AssetTable& a = Assets;
  // clang-format off
  switch (id) {
    case PictureEffects: return Cells<PictureEffects>(a.glowSprites);
    case PictureStone: return Whole<PictureStone>(a.terrainTexture);
    case PictureTitleSky: return Whole<PictureTitleSky>(a.titleSky);
    case PictureGroundMask: return Whole<PictureGroundMask>(a.titleVignette);
    case PictureEmblem: return Whole<PictureEmblem>(a.emblem);
    case PictureStart: return Whole<PictureStart>(a.startPrompt);
    case PictureStartCursor: return Whole<PictureStartCursor>(a.startCursor);
    case PictureLogoTop: return Whole<PictureLogoTop>(a.logoTop);
    case PictureLogoBottom: return Whole<PictureLogoBottom>(a.logoBottom);
    case PictureSelectTop: return Whole<PictureSelectTop>(a.selectOverlay);
    case PictureWindow: return Whole<PictureWindow>(a.detailsPanel);
    case PictureSelectBack: return Whole<PictureSelectBack>(a.detailsPattern);
    case PictureMusicTitle: return Whole<PictureMusicTitle>(a.listPlate);
    case PictureStar: return Whole<PictureStar>(a.star);
    case PictureStarAdd: return Whole<PictureStarAdd>(a.starSparkle);
    case PictureLevelFrame: return Whole<PictureLevelFrame>(a.levelCursor);
    case PicturePaper: return Whole<PicturePaper>(a.paperPixels);
    case PicturePlayBack: return Whole<PicturePlayBack>(a.playScreenFrame);
    case PictureGauge: return Whole<PictureGauge>(a.gauge);
    case PictureGauge2: return Whole<PictureGauge2>(a.gaugeAboveLine);
    case PictureScoreDigits: return Cells<PictureScoreDigits>(a.scoreDigits);
    case PictureComboDigits: return Cells<PictureComboDigits>(a.comboDigits);
    case PictureLaneFloor: return Whole<PictureLaneFloor>(a.laneFloor);
    case PictureBarLine: return Whole<PictureBarLine>(a.barLine);
    case PictureButtons: return Whole<PictureButtons>(a.buttonCaps);
    case PictureButtonLight: return Whole<PictureButtonLight>(a.buttonLight);
    case PictureLongBody: return Whole<PictureLongBody>(a.longNoteBody);
    case PictureLongGlow: return Whole<PictureLongGlow>(a.longNoteGlow);
    case PictureGradeLabels: return Cells<PictureGradeLabels>(a.gradePopups);
    case PictureClearLine: return Whole<PictureClearLine>(a.clearLine);
    case PictureGaugeShine: return Whole<PictureGaugeShine>(a.gaugeShine);
    case PictureExplosion: return Cells<PictureExplosion>(a.explosion);
    case PictureComet: return Whole<PictureComet>(a.comet);
    case PicturePaperPiece: return Whole<PicturePaperPiece>(a.paperPiece);
    case PictureScorePanel: return Whole<PictureScorePanel>(a.scorePanel);
    case PictureJudgePanel: return Whole<PictureJudgePanel>(a.judgePanel);
    case PictureScoreBar: return Whole<PictureScoreBar>(a.scoreBar);
    case PictureScoreBar2: return Whole<PictureScoreBar2>(a.scoreBarAboveLine);
    case PictureIntroBand: return Whole<PictureIntroBand>(a.introBand);
    case PictureReady: return Whole<PictureReady>(a.ready);
    case PictureRankingPanel: return Whole<PictureRankingPanel>(a.rankingPanel);
    case PictureResultLabels: return Cells<PictureResultLabels>(a.gradeLabels);
    case PictureResultDigits: return Cells<PictureResultDigits>(a.figureDigits);
    case PictureVerdicts: return Cells<PictureVerdicts>(a.verdicts);
    case PictureError: return Whole<PictureError>(a.error);
    case PictureTabHelp: return Whole<PictureTabHelp>(a.tabHelp);
    case PictureOptionsFrame: return Whole<PictureOptionsFrame>(a.optionsFrame);
    case PictureOptionsLabels: return Cells<PictureOptionsLabels>(a.optionsLabels);
    case PictureOptionsCursor: return Whole<PictureOptionsCursor>(a.optionsCursor);
    case PictureOptionsBeat: return Cells<PictureOptionsBeat>(a.optionsBeat);
    default: return {};  // the blank caps: a pixel buffer the play letters itself
  }
  // clang-format on
}

bool PictureLoaded(int id) {
  const PictureSlot slot = SlotOf(id);
  return slot.count > 0 && slot.handles[0] != -1;
}

void LoadPictureOf(int id) {
  const PictureFile& p = kPictures[id];
  const PictureSlot slot = SlotOf(id);
  if (slot.count == 0) return;
  if (p.load == LoadCells) {
    kit::LoadImageCells(p.path, slot.count, p.columns, p.rows, p.cellWidth, p.cellHeight,
                        slot.handles);
  } else if (p.load == LoadPixels) {
    slot.handles[0] = kit::LoadPixels(p.path);
  } else {
    slot.handles[0] = kit::LoadImage(p.path);
  }
}

void FreePictureOf(int id) {
  const PictureSlot slot = SlotOf(id);
  for (int i = 0; i < slot.count; ++i) {
    kit::FreeImage(slot.handles[i]);
    slot.handles[i] = -1;
  }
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

// The work behind a scene's pictures, a piece at a time: a picture is a piece by its id.
enum LoadPiece : int {
  PieceTerrain = kPictureCount,
  PieceFonts,
  PieceSounds,
  PiecePaper,
};

// What the title's white frames make, in this order: the title's pictures and the rest of the
// boot, then the select's pictures, so that the select starts with all it shows. What is there
// already, the boot's work on a return to the title, is passed over.
constexpr int kTitlePieces[] = {
    PictureEffects,   PictureStone,       PictureTitleSky,   PictureGroundMask, PictureEmblem,
    PictureStart,     PictureStartCursor, PieceTerrain,      PieceFonts,        PieceSounds,
    PictureSelectTop, PictureWindow,      PictureSelectBack, PictureMusicTitle, PictureStar,
    PictureStarAdd,   PictureLevelFrame,  PictureTabHelp,    PictureError,      PiecePaper,
};
// What a play and its result show, made while the select's exit whitens the screen.
constexpr int kPlayPieces[] = {
    PicturePlayBack,     PictureGauge,        PictureGauge2,     PictureScoreDigits,
    PictureComboDigits,  PictureLaneFloor,    PictureBarLine,    PictureButtons,
    PictureButtonLight,  PictureLongBody,     PictureLongGlow,   PictureGradeLabels,
    PictureClearLine,    PictureGaugeShine,   PictureExplosion,  PictureComet,
    PicturePaperPiece,   PictureScorePanel,   PictureJudgePanel, PictureScoreBar,
    PictureScoreBar2,    PictureIntroBand,    PictureReady,      PictureRankingPanel,
    PictureResultLabels, PictureResultDigits, PictureVerdicts,
};
// Shown only by the title, and only by the select until the white of its exit covers it; the
// rest of kTitlePieces stays for the run.
constexpr int kTitleOnlyPictures[] = {PictureStone, PictureGroundMask, PictureEmblem, PictureStart,
                                      PictureStartCursor};
constexpr int kSelectOnlyPictures[] = {PictureSelectTop,  PictureWindow,  PictureSelectBack,
                                       PictureMusicTitle, PictureStarAdd, PictureLevelFrame,
                                       PictureTabHelp};

// The pieces being made and the next one to look at.
const int* pieces = nullptr;
int pieceCount = 0;
int nextPiece = 0;

template <int N>
void AskPieces(const int (&list)[N]) {
  pieces = list;
  pieceCount = N;
  nextPiece = 0;
}

template <int N>
void FreePictures(const int (&list)[N]) {
  for (int id : list) FreePictureOf(id);
}

bool PieceDone(int piece) {
  switch (piece) {
    case PieceTerrain:
      return TitleTerrainBuilt();
    case PieceFonts:
      return Assets.font24 != -1;
    case PieceSounds:
      return Assets.soundLaneTone != -1;
    case PiecePaper:
      return BurnFrames[kBurnFrameCount - 1] != -1;
    default:
      return PictureLoaded(piece);
  }
}

void DoPiece(int piece) {
  switch (piece) {
    case PieceTerrain:
      BuildTitleTerrain();
      break;
    case PieceFonts:
      Assets.font32 = kit::CreateFont(kFontFace, 32, 2, 2, true);
      Assets.font24 = kit::CreateFont(kFontFace, 24, 2, 1, true);
      break;
    case PieceSounds:
      LoadSounds();
      SetSharedSoundVolumes(Settings.volume);
      break;
    case PiecePaper:
      LoadPictureOf(PicturePaper);
      ReadPaperColours();
      // The whole paper covers the select's exit, the play's load and the notice; the burning
      // frames are made as the play's opening needs them, so that they take no memory elsewhere.
      for (int& frame : BurnFrames) frame = -1;
      BurnFrames[kBurnFrameCount - 1] = MakeBurnFrame(kBurnFrameCount - 1);
      break;
    default:
      LoadPictureOf(piece);
      break;
  }
}

// The first piece from `from` on that is not made yet; pieceCount when none is left.
int NextPieceToDo(int from) {
  while (from < pieceCount && PieceDone(pieces[from])) ++from;
  return from;
}

// The next picture to make decodes on the helper while this frame makes its piece.
void PreloadPieceAfter(int from) {
  for (int i = from; i < pieceCount; ++i) {
    const int piece = pieces[i];
    if (piece >= kPictureCount || PieceDone(piece)) continue;
    const char* path = kPictures[piece].path;
    kit::PreloadImages(&path, 1);
    return;
  }
}

// The pictures the boot loads, handed to the kit to decode on a second core while the title's
// white frames ask for them one by one; those a scene takes in later are not decoded before it
// asks.
void PreloadBootPictures() {
  const char* paths[kPictureCount] = {};
  int count = 0;
  for (int piece : kTitlePieces) {
    if (piece < kPictureCount) paths[count++] = kPictures[piece].path;
  }
  paths[count++] = kPictures[PicturePaper].path;
  kit::PreloadImages(paths, count);
}

}  // namespace

void LoadOptionsPictures() {
  if (PictureLoaded(PictureOptionsFrame)) return;
  for (int id :
       {PictureOptionsFrame, PictureOptionsLabels, PictureOptionsCursor, PictureOptionsBeat}) {
    LoadPictureOf(id);
  }
}

void StartBootWork() {
  PreloadBootPictures();
  if (!fractalWork.joinable()) fractalWork = std::thread(GrowFractals);
}

void StopBootWork() {
  if (fractalWork.joinable()) fractalWork.join();
}

void StartBoot() {
  // Every boot makes everything anew: handles kept from a kit started before (tests, benchmarks)
  // would pass for pictures and sounds made already.
  Assets = AssetTable{};
  for (int& frame : BurnFrames) frame = -1;
  for (int& sound : LaneSounds) sound = -1;
  FreeTitleTerrain();
  // Queued already where StartBootWork ran; queued twice, a picture is still decoded once.
  PreloadBootPictures();
  CurrentSong = 0;
  if (fractalWork.joinable()) {
    fractalWork.join();
  } else {
    GrowFractals();
  }
  // The title's first 61 frames are white but for the logo, so only the logo is needed now.
  LoadPictureOf(PictureLogoTop);
  LoadPictureOf(PictureLogoBottom);
  AskPieces(kTitlePieces);
}

bool ContinueLoading() {
  nextPiece = NextPieceToDo(nextPiece);
  if (nextPiece >= pieceCount) return false;
  DoPiece(pieces[nextPiece++]);
  nextPiece = NextPieceToDo(nextPiece);
  PreloadPieceAfter(nextPiece);
  return nextPiece < pieceCount;
}

void FinishLoading() {
  while (ContinueLoading()) {
  }
}

void EnterTitlePictures() {
  FreePictures(kPlayPieces);
  AskPieces(kTitlePieces);
  PreloadPieceAfter(0);
}

void LeaveTitlePictures() {
  // The list only moves on, so what is let go now is not made again before the title asks.
  FinishLoading();
  FreePictures(kTitleOnlyPictures);
  FreeTitleTerrain();
}

void AskPlayPictures() {
  FreePictures(kSelectOnlyPictures);
  AskPieces(kPlayPieces);
  PreloadPieceAfter(0);
}

void EnterPlayPictures() {
  if (pieces != kPlayPieces) AskPlayPictures();
  FinishLoading();
}

void Boot() {
  StartBoot();
  FinishLoading();
  AskPieces(kPlayPieces);
  FinishLoading();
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
