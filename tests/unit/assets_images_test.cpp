// assets_images_test.cpp -- every staged image and sound exists with the size, cells and openings its scenes need
#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <string>
#include <vector>

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
  unsigned char Alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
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

std::string Game(const std::string& relative) { return std::string(KESTRUNE_GAME_DIR) + "/" + relative; }
std::string Editor(const std::string& relative) { return std::string(KESTRUNE_EDITOR_DIR) + "/" + relative; }

// An image and how the program cuts it: columns x rows of cells; a cell size of 0 means any size.
// Fixed whole sizes come from where the scenes draw them.
struct ImageCase {
  std::string path;
  int columns;
  int rows;
  int cellWidth;
  int cellHeight;
};

const std::vector<ImageCase> kImages = {
    {Game("Date/Graph/effects.png"), 1, 2, 32, 32},    {Game("Date/Graph/stone.png"), 1, 1, 0, 0},
    {Game("Date/Graph/titlesky.png"), 1, 1, 1024, 768}, {Game("Date/Graph/grmask.png"), 1, 1, 1024, 768},
    {Game("Date/Graph/6.png"), 1, 1, 0, 0},            {Game("Date/Graph/start.png"), 1, 1, 0, 0},
    {Game("Date/Graph/startcur.png"), 1, 1, 0, 0},     {Game("Date/Graph/five.png"), 1, 1, 512, 184},
    {Game("Date/Graph/notes.png"), 1, 1, 512, 184},    {Game("Date/Graph/seltop.png"), 1, 1, 1024, 768},
    {Game("Date/Graph/window.png"), 1, 1, 0, 0},       {Game("Date/Graph/sback.png"), 1, 1, 512, 512},
    {Game("Date/Graph/mustitle.png"), 1, 1, 0, 0},     {Game("Date/Graph/star.png"), 1, 1, 0, 0},
    {Game("Date/Graph/staradd.png"), 1, 1, 0, 0},      {Game("Date/Graph/frame.png"), 1, 1, 0, 0},
    {Game("Date/Graph/paper.png"), 1, 1, 0, 0},        {Game("Date/Graph/playback.png"), 1, 1, 1024, 768},
    {Game("Date/Graph/gauge.png"), 1, 1, 74, 700},     {Game("Date/Graph/gauge2.png"), 1, 1, 74, 700},
    {Game("Date/Graph/Num.png"), 10, 1, 24, 40},       {Game("Date/Graph/ComboNum.png"), 10, 1, 96, 128},
    {Game("Date/Graph/bord.png"), 1, 1, 0, 0},         {Game("Date/Graph/bar.png"), 1, 1, 0, 0},
    {Game("Date/Graph/button.png"), 5, 5, 0, 0},       {Game("Date/Graph/light.png"), 1, 1, 0, 0},
    {Game("Date/Graph/node2.png"), 1, 1, 0, 0},        {Game("Date/Graph/node2l.png"), 1, 1, 0, 0},
    {Game("Date/Graph/resultlev2.png"), 1, 6, 125, 25}, {Game("Date/Graph/clearline.png"), 1, 1, 0, 0},
    {Game("Date/Graph/gaugeadd.png"), 1, 1, 0, 0},     {Game("Date/Graph/explose.png"), 8, 2, 96, 96},
    {Game("Date/Graph/node.png"), 1, 1, 0, 0},         {Game("Date/Graph/papers.png"), 1, 1, 0, 0},
    {Game("Date/Graph/result1.png"), 1, 1, 0, 0},      {Game("Date/Graph/result2.png"), 1, 1, 0, 0},
    {Game("Date/Graph/resultbar.png"), 1, 1, 704, 61}, {Game("Date/Graph/resultbar2.png"), 1, 1, 704, 61},
    {Game("Date/Graph/strback.png"), 1, 1, 0, 0},      {Game("Date/Graph/ready.png"), 1, 1, 0, 0},
    {Game("Date/Graph/ranking.png"), 1, 1, 0, 0},      {Game("Date/Graph/resultlev.png"), 1, 6, 200, 40},
    {Game("Date/Graph/ResNum.png"), 10, 1, 32, 40},    {Game("Date/Graph/clear.png"), 1, 3, 256, 64},
    {Game("Date/Graph/error.png"), 1, 1, 0, 0},        {Editor("Date/back.png"), 1, 1, 640, 480},
    {Editor("Date/node.png"), 8, 1, 4, 32},
};

TEST(StagedImages, EveryImageHasItsCellGrid) {
  for (const ImageCase& c : kImages) {
    SCOPED_TRACE(c.path);
    Picture p;
    ASSERT_TRUE(ReadPicture(c.path, &p));
    EXPECT_GT(p.width, 0);
    EXPECT_GT(p.height, 0);
    EXPECT_EQ(p.width % c.columns, 0);
    EXPECT_EQ(p.height % c.rows, 0);
    if (c.cellWidth > 0) {
      EXPECT_EQ(p.width, c.columns * c.cellWidth);
      EXPECT_EQ(p.height, c.rows * c.cellHeight);
    }
  }
}

TEST(StagedImages, PaperCoversTheBurnFrames) {
  Picture p;
  ASSERT_TRUE(ReadPicture(Game("Date/Graph/paper.png"), &p));
  EXPECT_GE(p.width, 512);
  EXPECT_GE(p.height, 384);
  for (int y = 0; y < 384; y += 17)
    for (int x = 0; x < 512; x += 13) ASSERT_EQ(p.Alpha(x, y), 255) << x << "," << y;
}

// Points that must be see-through (scene below) or solid, with the reason in the name.
struct AlphaProbe {
  const char* what;
  std::string path;
  int x;
  int y;
  bool open;
};

TEST(StagedImages, OverlaysAreOpenWhereTheSceneShowsThrough) {
  const std::vector<AlphaProbe> probes = {
      {"lane, top left", Game("Date/Graph/playback.png"), 32, 32, true},
      {"lane, bottom right", Game("Date/Graph/playback.png"), 736, 736, true},
      {"lane, judgement line", Game("Date/Graph/playback.png"), 384, 632, true},
      {"gauge, top", Game("Date/Graph/playback.png"), 780, 49, true},
      {"gauge, bottom right", Game("Date/Graph/playback.png"), 853, 748, true},
      {"frame left of the lane", Game("Date/Graph/playback.png"), 10, 400, false},
      {"frame under the gauge", Game("Date/Graph/playback.png"), 800, 760, false},
      {"frame right of the gauge", Game("Date/Graph/playback.png"), 1016, 300, false},
      {"select list area", Game("Date/Graph/seltop.png"), 700, 400, true},
      {"select details area", Game("Date/Graph/seltop.png"), 250, 400, true},
      // the pulsing light (0..305 x 0..105) beneath the header may glow only through the lettering
      {"select header, light's bottom right", Game("Date/Graph/seltop.png"), 304, 104, false},
      {"select header, light's bottom left", Game("Date/Graph/seltop.png"), 1, 104, false},
      {"select header, light's top right", Game("Date/Graph/seltop.png"), 304, 1, false},
      {"select header, right of the heading", Game("Date/Graph/seltop.png"), 300, 60, false},
      {"title middle", Game("Date/Graph/grmask.png"), 512, 400, true},
  };
  for (const AlphaProbe& probe : probes) {
    SCOPED_TRACE(probe.what);
    Picture p;
    ASSERT_TRUE(ReadPicture(probe.path, &p));
    if (probe.open)
      EXPECT_LT(p.Alpha(probe.x, probe.y), 128);
    else
      EXPECT_EQ(p.Alpha(probe.x, probe.y), 255);
  }
}

TEST(StagedImages, EditorBackgroundKeepsTheTimelineDarkAndTheListLight) {
  Picture p;
  ASSERT_TRUE(ReadPicture(Editor("Date/back.png"), &p));
  auto luminance = [&p](int x, int y) {
    const unsigned char* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return (px[0] + px[1] + px[2]) / 3;
  };
  // grid lines are drawn in dark colours and the list's text in black
  EXPECT_LT(luminance(50, 300), 24);
  EXPECT_GT(luminance(300, 200), 180);
  for (int y : {64, 96, 160, 192, 224, 256, 288, 352, 384}) EXPECT_GT(luminance(470, y + 8), 180) << y;
}

struct SoundCase {
  std::string path;
  double minSeconds;
  double maxSeconds;
};

TEST(StagedSounds, EverySoundIsOggAt44100WithItsLength) {
  const std::vector<SoundCase> sounds = {
      {Game("Date/Sounds/Low.ogg"), 0.2, 10},     {Game("Date/Sounds/result.ogg"), 8, 60},
      {Game("Date/Sounds/title.ogg"), 8, 60},     {Game("Date/Sounds/select.ogg"), 0.2, 5},
      {Game("Date/Sounds/clear.ogg"), 0.2, 5},    {Game("Date/Sounds/clear2.ogg"), 0.2, 6},
      {Game("Date/Sounds/start.ogg"), 0.2, 5},    {Editor("Date/click1.ogg"), 0.01, 1},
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
  while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0) samples.insert(samples.end(), pcm[0], pcm[0] + n);
  ov_clear(&vf);
  ASSERT_GT(samples.size(), 1000u);
  float largestStep = 0;
  for (size_t i = 1; i < samples.size(); i++) largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
  float seam = std::abs(samples.front() - samples.back());
  EXPECT_LE(seam, largestStep * 1.5f);
}

}  // namespace
