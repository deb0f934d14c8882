// assets_images_test.cpp -- every staged image and sound exists with the size, cells and openings
// its scenes need
#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout.h"
#include "shell/pictures.h"

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
  unsigned char Alpha(int x, int y) const {
    return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
  }
};

bool ReadPicture(const std::string& path, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  bool ok = png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

std::string Game(const std::string& relative) {
  return std::string(KESTRUNE_GAME_DIR) + "/" + relative;
}
std::string Editor(const std::string& relative) {
  return std::string(KESTRUNE_EDITOR_DIR) + "/" + relative;
}

// An image and how the program cuts it: columns x rows cells of cellWidth x cellHeight.
struct ImageCase {
  std::string path;
  int columns;
  int rows;
  int cellWidth;
  int cellHeight;
};

// The game's manifest, and the editor's background and node cells from its layout.
std::vector<ImageCase> StagedImages() {
  std::vector<ImageCase> images;
  for (const PictureFile& p : kPictures) {
    images.push_back({Game(p.path), p.columns, p.rows, p.cellWidth, p.cellHeight});
  }
  images.push_back({Editor(kBackgroundPicture), 1, 1, kEditorWidth, kEditorHeight});
  images.push_back({Editor(kNodePicture), kNodeCells, 1, kNodeCellWidth, kNodeCellHeight});
  return images;
}

TEST(StagedImages, EveryImageHasItsCellGrid) {
  for (const ImageCase& c : StagedImages()) {
    SCOPED_TRACE(c.path);
    Picture p;
    ASSERT_TRUE(ReadPicture(c.path, &p));
    EXPECT_EQ(p.width, c.columns * c.cellWidth);
    EXPECT_EQ(p.height, c.rows * c.cellHeight);
  }
}

TEST(StagedImages, PaperCoversTheBurnFrames) {
  Picture p;
  ASSERT_TRUE(ReadPicture(Game(kPictures[PicturePaper].path), &p));
  EXPECT_GE(p.width, 512);
  EXPECT_GE(p.height, 384);
  for (int y = 0; y < 384; y += 17)
    for (int x = 0; x < 512; x += 13) ASSERT_EQ(p.Alpha(x, y), 255) << x << "," << y;
}

// Points that must be see-through (scene below) or solid, with the reason in the name.
struct AlphaProbe {
  const char* what;
  PictureId picture;
  int x;
  int y;
  bool open;
};

TEST(StagedImages, OverlaysAreOpenWhereTheSceneShowsThrough) {
  const std::vector<AlphaProbe> probes = {
      {"lane, top left", PicturePlayBack, 32, 32, true},
      {"lane, bottom right", PicturePlayBack, 736, 736, true},
      {"lane, judgement line", PicturePlayBack, 384, 632, true},
      {"gauge, top", PicturePlayBack, 780, 49, true},
      {"gauge, bottom right", PicturePlayBack, 853, 748, true},
      {"frame left of the lane", PicturePlayBack, 10, 400, false},
      {"frame under the gauge", PicturePlayBack, 800, 760, false},
      {"frame right of the gauge", PicturePlayBack, 1016, 300, false},
      {"select list area", PictureSelectTop, 700, 400, true},
      {"select details area", PictureSelectTop, 250, 400, true},
      // the pulsing light (0..305 x 0..105) beneath the header may glow only through the lettering
      {"select header, light's bottom right", PictureSelectTop, 304, 104, false},
      {"select header, light's bottom left", PictureSelectTop, 1, 104, false},
      {"select header, light's top right", PictureSelectTop, 304, 1, false},
      {"select header, right of the heading", PictureSelectTop, 300, 60, false},
      {"title middle", PictureGroundMask, 512, 400, true},
      // the options screen's sky shows beside its panels; the Tab help is clear around its key
      {"options frame, left of the panels", PictureOptionsFrame, 30, 400, true},
      {"options frame, header", PictureOptionsFrame, 500, 20, false},
      {"Tab help, left end", PictureTabHelp, 1, 22, true},
  };
  for (const AlphaProbe& probe : probes) {
    SCOPED_TRACE(probe.what);
    Picture p;
    ASSERT_TRUE(ReadPicture(Game(kPictures[probe.picture].path), &p));
    if (probe.open)
      EXPECT_LT(p.Alpha(probe.x, probe.y), 128);
    else
      EXPECT_EQ(p.Alpha(probe.x, probe.y), 255);
  }
}

// The blank caps are the lettered ones without their letters: the same near every cell's edges,
// different in the middle where a letter was.
TEST(StagedImages, BlankCapsAreTheCapsWithoutTheirLetters) {
  Picture caps, blank;
  ASSERT_TRUE(ReadPicture(Game(kPictures[PictureButtons].path), &caps));
  ASSERT_TRUE(ReadPicture(Game(kPictures[PictureButtonsBlank].path), &blank));
  ASSERT_EQ(caps.rgba.size(), blank.rgba.size());
  const PictureFile& p = kPictures[PictureButtons];
  auto same = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * caps.width + x) * 4;
    return std::equal(&caps.rgba[at], &caps.rgba[at + 4], &blank.rgba[at]);
  };
  for (int cell = 0; cell < 2 * p.columns; cell++) {
    SCOPED_TRACE(cell);
    const int left = (cell % p.columns) * p.cellWidth, top = (cell / p.columns) * p.cellHeight;
    int edgeDiffers = 0, middleDiffers = 0;
    for (int y = 0; y < p.cellHeight; y++) {
      for (int x = 0; x < p.cellWidth; x++) {
        const bool edge = x < 14 || x >= p.cellWidth - 14 || y < 10 || y >= p.cellHeight - 8;
        if (same(left + x, top + y)) continue;
        (edge ? edgeDiffers : middleDiffers)++;
      }
    }
    EXPECT_EQ(edgeDiffers, 0);
    EXPECT_GT(middleDiffers, 100);
  }
}

TEST(StagedImages, EditorBackgroundKeepsTheTimelineDarkAndTheListLight) {
  Picture p;
  ASSERT_TRUE(ReadPicture(Editor(kBackgroundPicture), &p));
  auto luminance = [&p](int x, int y) {
    const unsigned char* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return (px[0] + px[1] + px[2]) / 3;
  };
  // grid lines are drawn in dark colours and the list's text in black
  EXPECT_LT(luminance(50, 300), 24);
  EXPECT_GT(luminance(300, 200), 180);
  for (int y : {64, 96, 160, 192, 224, 256, 288, 352, 384})
    EXPECT_GT(luminance(470, y + 8), 180) << y;
}

struct SoundCase {
  std::string path;
  double minSeconds;
  double maxSeconds;
};

TEST(StagedSounds, EverySoundIsOggAt44100WithItsLength) {
  const std::vector<SoundCase> sounds = {
      {Game("Date/Sounds/Low.ogg"), 0.2, 10},  {Game("Date/Sounds/result.ogg"), 8, 60},
      {Game("Date/Sounds/title.ogg"), 8, 60},  {Game("Date/Sounds/select.ogg"), 0.2, 5},
      {Game("Date/Sounds/clear.ogg"), 0.2, 5}, {Game("Date/Sounds/clear2.ogg"), 0.2, 6},
      {Game("Date/Sounds/start.ogg"), 0.2, 5}, {Editor("Date/click1.ogg"), 0.01, 1},
      {Editor("Date/click2.ogg"), 0.01, 1},
  };
  for (const SoundCase& s : sounds) {
    SCOPED_TRACE(s.path);
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(s.path.c_str(), &vf), 0);
    EXPECT_EQ(ov_info(&vf, -1)->rate, 44100);
    double seconds = static_cast<double>(ov_pcm_total(&vf, -1)) / 44100.0;
    EXPECT_GE(seconds, s.minSeconds);
    EXPECT_LE(seconds, s.maxSeconds);
    ov_clear(&vf);
  }
}

// The lane tone loops: its last samples must run on into its first without a jump.
TEST(StagedSounds, LaneToneLoopsWithoutAClick) {
  OggVorbis_File vf;
  ASSERT_EQ(ov_fopen(Game("Date/Sounds/Low.ogg").c_str(), &vf), 0);
  std::vector<float> samples;
  int section = 0;
  float** pcm = nullptr;
  long n = 0;
  while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
    samples.insert(samples.end(), pcm[0], pcm[0] + n);
  ov_clear(&vf);
  ASSERT_GT(samples.size(), 1000u);
  float largestStep = 0;
  for (size_t i = 1; i < samples.size(); i++)
    largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
  float seam = std::abs(samples.front() - samples.back());
  EXPECT_LE(seam, largestStep * 1.5f);
}

}  // namespace
