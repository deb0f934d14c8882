// pictures.h -- every picture file of the game: what it is for, where it lies, how it is cut
// The game loads them from this table, the asset generator draws each to its size,
// and the asset test checks the staged files against it. Nothing but constants.
#pragma once

#include "shell/constants.h"

// How the boot takes a picture in.
enum PictureLoad : int {
  LoadWhole = 0,   // one image
  LoadCells = 1,   // one image a cell, row by row
  LoadPixels = 2,  // a pixel buffer the boot reads from
};

// What each picture is for, grouped by the scene that shows it.
enum PictureId : int {
  PictureEffects,       // the title's motes and sparks, the select's trail
  PictureStone,         // the title terrain's texture
  PictureTitleSky,      // the title's sky, behind the select, the play and the result too
  PictureGroundMask,    // the title's fog over the terrain
  PictureEmblem,        // the title's turning emblem
  PictureStart,         // the title's start prompt
  PictureStartCursor,   // and its turning cursor
  PictureLogoTop,       // the title's logo, upper word
  PictureLogoBottom,    // and lower word
  PictureSelectTop,     // the select's frame
  PictureWindow,        // the select's details panel
  PictureSelectBack,    // the select's moving backdrop tile
  PictureMusicTitle,    // the select's song plate
  PictureStar,          // the select's difficulty star
  PictureStarAdd,       // and its sparkle
  PictureLevelFrame,    // the select's level cursor
  PicturePaper,         // the paper the burning sheet is made of (pixels)
  PicturePlayBack,      // the play's frame around the lane and the gauge
  PictureGauge,         // the play's gauge below the clear line
  PictureGauge2,        // and from the clear line up
  PictureScoreDigits,   // the play's score digits
  PictureComboDigits,   // the play's combo digits
  PictureLaneFloor,     // the 3D lane's floor
  PictureBarLine,       // the 3D lane's bar line
  PictureButtons,       // the 3D buttons: a column a lane, cut by texture coordinates
  PictureButtonLight,   // the light over a pressed button
  PictureLongBody,      // a long note's body
  PictureLongGlow,      // the glow along a long note
  PictureGradeLabels,   // the play's grade popups
  PictureClearLine,     // the clear line's mark on the gauge
  PictureGaugeShine,    // the gauge's shine
  PictureExplosion,     // the hit explosion's frames
  PictureComet,         // the result's comets
  PicturePaperPiece,    // the result's falling paper
  PictureScorePanel,    // the result's score panel
  PictureJudgePanel,    // the result's judgement panel
  PictureScoreBar,      // the result's score bar below the clear line
  PictureScoreBar2,     // and from the clear line up
  PictureIntroBand,     // the play intro's band
  PictureReady,         // the play intro's ready sign
  PictureRankingPanel,  // the result's ranking panel
  PictureResultLabels,  // the result's grade labels
  PictureResultDigits,  // the result's digits
  PictureVerdicts,      // the result's verdicts
  PictureError,         // the notice's plate
  PictureTabHelp,       // the select's Tab help beside its key guide
  // Taken in by their scene the first time it needs them.
  PictureOptionsFrame,   // the options screen: header, row panel, calibration plate, key guide
  PictureOptionsLabels,  // its row labels, a cell a row
  PictureOptionsCursor,  // its row cursor
  PictureOptionsBeat,    // the calibration's beat marker: at rest and lit
  PictureButtonsBlank,   // the 3D buttons without letters, lettered by the game (pixels)
  PictureReadyBlank,     // the ready sign without its keys' line, lettered by the game (pixels)
  kPictureCount
};

struct PictureFile {
  PictureId id = kPictureCount;  // its place in kPictures
  const char* path = "";         // from the game's folder
  PictureLoad load = LoadWhole;
  // The picture is columns x rows cells of cellWidth x cellHeight pixels; a picture cut by a
  // scene's texture coordinates has cells too, though it is loaded whole.
  int columns = 1;
  int rows = 1;
  int cellWidth = 0;
  int cellHeight = 0;
};

constexpr int PictureWidth(const PictureFile& p) { return p.columns * p.cellWidth; }
constexpr int PictureHeight(const PictureFile& p) { return p.rows * p.cellHeight; }
constexpr int PictureCells(const PictureFile& p) { return p.columns * p.rows; }

// clang-format off
inline constexpr PictureFile kPictures[kPictureCount] = {
  {PictureEffects,      "Date/Graph/effects.png",    LoadCells,  1, 2, 32, 32},
  {PictureStone,        "Date/Graph/stone.png",      LoadWhole,  1, 1, 128, 128},
  {PictureTitleSky,     "Date/Graph/titlesky.png",   LoadWhole,  1, 1, kScreenWidth, kScreenHeight},
  {PictureGroundMask,   "Date/Graph/grmask.png",     LoadWhole,  1, 1, kScreenWidth, kScreenHeight},
  {PictureEmblem,       "Date/Graph/6.png",          LoadWhole,  1, 1, 400, 400},
  {PictureStart,        "Date/Graph/start.png",      LoadWhole,  1, 1, 256, 64},
  {PictureStartCursor,  "Date/Graph/startcur.png",   LoadWhole,  1, 1, 32, 32},
  {PictureLogoTop,      "Date/Graph/five.png",       LoadWhole,  1, 1, 512, 184},
  {PictureLogoBottom,   "Date/Graph/notes.png",      LoadWhole,  1, 1, 512, 184},
  {PictureSelectTop,    "Date/Graph/seltop.png",     LoadWhole,  1, 1, kScreenWidth, kScreenHeight},
  {PictureWindow,       "Date/Graph/window.png",     LoadWhole,  1, 1, 465, 400},
  {PictureSelectBack,   "Date/Graph/sback.png",      LoadWhole,  1, 1, 512, 512},
  {PictureMusicTitle,   "Date/Graph/mustitle.png",   LoadWhole,  1, 1, 480, 92},
  {PictureStar,         "Date/Graph/star.png",       LoadWhole,  1, 1, 32, 32},
  {PictureStarAdd,      "Date/Graph/staradd.png",    LoadWhole,  1, 1, 64, 64},
  {PictureLevelFrame,   "Date/Graph/frame.png",      LoadWhole,  1, 1, 400, 42},
  {PicturePaper,        "Date/Graph/paper.png",      LoadPixels,  1, 1, 512, 384},
  {PicturePlayBack,     "Date/Graph/playback.png",   LoadWhole,  1, 1, kScreenWidth, kScreenHeight},
  {PictureGauge,        "Date/Graph/gauge.png",      LoadWhole,  1, 1, 74, 700},
  {PictureGauge2,       "Date/Graph/gauge2.png",     LoadWhole,  1, 1, 74, 700},
  {PictureScoreDigits,  "Date/Graph/Num.png",        LoadCells, 10, 1, 24, 40},
  {PictureComboDigits,  "Date/Graph/ComboNum.png",   LoadCells, 10, 1, 96, 128},
  {PictureLaneFloor,    "Date/Graph/bord.png",       LoadWhole,  1, 1, 256, 512},
  {PictureBarLine,      "Date/Graph/bar.png",        LoadWhole,  1, 1, 128, 8},
  {PictureButtons,      "Date/Graph/button.png",     LoadWhole,  5, 5, 128, 64},
  {PictureButtonLight,  "Date/Graph/light.png",      LoadWhole,  1, 1, 64, 256},
  {PictureLongBody,     "Date/Graph/node2.png",      LoadWhole,  1, 1, 32, 64},
  {PictureLongGlow,     "Date/Graph/node2l.png",     LoadWhole,  1, 1, 64, 128},
  {PictureGradeLabels,  "Date/Graph/resultlev2.png", LoadCells,  1, 6, 125, 25},
  {PictureClearLine,    "Date/Graph/clearline.png",  LoadWhole,  1, 1, 80, 32},
  {PictureGaugeShine,   "Date/Graph/gaugeadd.png",   LoadWhole,  1, 1, 74, 32},
  {PictureExplosion,    "Date/Graph/explose.png",    LoadCells,  8, 2, 96, 96},
  {PictureComet,        "Date/Graph/node.png",       LoadWhole,  1, 1, 256, 32},
  {PicturePaperPiece,   "Date/Graph/papers.png",     LoadWhole,  1, 1, 24, 16},
  {PictureScorePanel,   "Date/Graph/result1.png",    LoadWhole,  1, 1, 810, 196},
  {PictureJudgePanel,   "Date/Graph/result2.png",    LoadWhole,  1, 1, 704, 222},
  {PictureScoreBar,     "Date/Graph/resultbar.png",  LoadWhole,  1, 1, 704, 61},
  {PictureScoreBar2,    "Date/Graph/resultbar2.png", LoadWhole,  1, 1, 704, 61},
  {PictureIntroBand,    "Date/Graph/strback.png",    LoadWhole,  1, 1, 704, 180},
  {PictureReady,        "Date/Graph/ready.png",      LoadWhole,  1, 1, 600, 96},
  {PictureRankingPanel, "Date/Graph/ranking.png",    LoadWhole,  1, 1, 520, 200},
  {PictureResultLabels, "Date/Graph/resultlev.png",  LoadCells,  1, 6, 200, 40},
  {PictureResultDigits, "Date/Graph/ResNum.png",     LoadCells, 10, 1, 32, 40},
  {PictureVerdicts,     "Date/Graph/clear.png",      LoadCells,  1, 3, 256, 64},
  {PictureError,        "Date/Graph/error.png",      LoadWhole,  1, 1, 512, 128},
  {PictureTabHelp,      "Date/Graph/tabhelp.png",    LoadWhole,  1, 1, 176, 44},
  {PictureOptionsFrame, "Date/Graph/optframe.png",   LoadWhole,  1, 1, kScreenWidth, kScreenHeight},
  {PictureOptionsLabels, "Date/Graph/optlabels.png", LoadCells,  1, 11, 440, 40},
  {PictureOptionsCursor, "Date/Graph/optcursor.png", LoadWhole,  1, 1, 880, 40},
  {PictureOptionsBeat,  "Date/Graph/optbeat.png",    LoadCells,  2, 1, 96, 96},
  {PictureButtonsBlank, "Date/Graph/buttonblank.png", LoadPixels, 5, 5, 128, 64},
  {PictureReadyBlank,   "Date/Graph/readyblank.png", LoadPixels, 1, 1, 600, 96},
};
// clang-format on

// Each entry sits at the place its id names.
constexpr bool PicturesInPlace() {
  for (int i = 0; i < kPictureCount; i++) {
    if (kPictures[i].id != i) return false;
  }
  return true;
}
static_assert(PicturesInPlace(), "kPictures must list the pictures in PictureId order");
