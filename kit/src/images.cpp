// images.cpp -- images from PNG (whole or in cells), screen images and captures, pixel buffers
#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "internal.h"

namespace kit {
namespace detail {
namespace {

// The largest picture the program draws is 1024 x 1024; a PNG larger than this on either side
// is of no use and is refused from its header, before its pixels are allocated.
constexpr png_uint_32 kMaxPictureSide = 4096;
// The raw pixels of the largest picture with room to spare for a PNG that does not compress.
constexpr std::size_t kMaxPngFileBytes = 96u * 1024 * 1024;

// Image handles index this table; 0 is never handed out and slots are never reused, so a
// stale handle stays a no-op. A freed image's record is let go and its slot keeps only an empty
// pointer, so that pictures made and freed on every visit of a scene cost a run next to nothing.
// Emptied by Shutdown.
std::vector<std::unique_ptr<ImageRec>> images(1);

struct PixelBuffer {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  bool alive = false;
};
// Pixel buffer handles, numbered like the images.
std::vector<PixelBuffer> pixelBuffers(1);

PixelBuffer* FindPixels(int pixels) {
  if (pixels <= 0 || pixels >= static_cast<int>(pixelBuffers.size())) return nullptr;
  PixelBuffer* p = &pixelBuffers[static_cast<size_t>(pixels)];
  return p->alive ? p : nullptr;
}

bool EveryAlphaFull(int w, int h, const unsigned char* rgba) {
  const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
  for (std::size_t i = 3; i < bytes; i += 4) {
    if (rgba[i] != 255) return false;
  }
  return true;
}

// Pictures smaller than this are drawn whole: what a split could save is too little to look for.
constexpr int kMinSplitPixels = 256 * 256;
// The shown rectangles are found in stripes of this many rows.
constexpr int kShownStripeRows = 16;

// Stretches of shown columns closer than this are drawn as one: a piece must leave out enough
// to pay for its quad.
constexpr int kMinGapColumns = 16;

// The stretches of columns [first, second) of rows [y1, y2) that hold every texel with alpha
// above 0, left to right; empty when there is none.
std::vector<std::pair<int, int>> ShownSpans(int w, const unsigned char* rgba, int y1, int y2) {
  std::vector<bool> shown(static_cast<std::size_t>(w), false);
  for (int y = y1; y < y2; ++y) {
    const unsigned char* row = rgba + static_cast<std::size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      if (row[x * 4 + 3] != 0) shown[static_cast<std::size_t>(x)] = true;
    }
  }
  std::vector<std::pair<int, int>> spans;
  for (int x = 0; x < w;) {
    if (!shown[static_cast<std::size_t>(x)]) {
      ++x;
      continue;
    }
    int end = x + 1;
    while (end < w && shown[static_cast<std::size_t>(end)]) ++end;
    if (!spans.empty() && x - spans.back().second < kMinGapColumns) {
      spans.back().second = end;
    } else {
      spans.emplace_back(x, end);
    }
    x = end;
  }
  return spans;
}

// Finds the rectangles outside which the picture is wholly transparent: a stripe's stretches of
// shown columns, each joined to a rectangle of the stripe above with the same columns, wholly
// transparent stretches left out. Leaves the count at -1 where that would not save a draw
// anything (nothing transparent to leave out, or too many pieces).
void FindShownRects(int w, int h, const unsigned char* rgba, ImageRec* rec) {
  rec->shownRectCount = -1;
  if (static_cast<long long>(w) * h < kMinSplitPixels) return;
  int count = 0;
  long long shown = 0;
  for (int y1 = 0; y1 < h; y1 += kShownStripeRows) {
    const int y2 = std::min(h, y1 + kShownStripeRows);
    for (const auto& [x1, x2] : ShownSpans(w, rgba, y1, y2)) {
      shown += static_cast<long long>(x2 - x1) * (y2 - y1);
      PictureRect* above = nullptr;
      for (int i = 0; i < count; ++i) {
        PictureRect& r = rec->shownRects[i];
        if (r.y2 == y1 && r.x1 == x1 && r.x2 == x2) above = &r;
      }
      if (above) {
        above->y2 = y2;
        continue;
      }
      if (count == kMaxShownRects) return;
      rec->shownRects[count++] = PictureRect{x1, y1, x2, y2};
    }
  }
  if (shown < static_cast<long long>(w) * h) rec->shownRectCount = count;
}

int AddTextureImage(int w, int h, const unsigned char* rgba, bool mayBeOpaque = true) {
  if (!IsRunning()) return -1;
  ImageRec rec;
  rec.texture = CreateTexture(w, h, rgba);
  rec.texW = rec.w = w;
  rec.texH = rec.h = h;
  rec.ownsTexture = true;
  rec.opaque = mayBeOpaque && rgba != nullptr && EveryAlphaFull(w, h, rgba);
  if (rgba != nullptr && !rec.opaque) FindShownRects(w, h, rgba, &rec);
  return AddImage(rec);
}

}  // namespace

GLuint CreateTexture(int w, int h, const unsigned char* rgba) {
  return CreateTextureAs(GL_RGBA8, GL_RGBA, w, h, rgba);
}

GLuint CreateTextureAs(GLint internalFormat, GLenum format, int w, int h,
                       const unsigned char* pixels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

unsigned char* PixelsData(int pixels, int* w, int* h) {
  PixelBuffer* p = FindPixels(pixels);
  if (!p) return nullptr;
  *w = p->w;
  *h = p->h;
  return p->rgba.data();
}

const ImageRec* FindImage(int image) {
  if (image <= 0 || image >= static_cast<int>(images.size())) return nullptr;
  return images[static_cast<size_t>(image)].get();
}

void ForgetAlpha(int image) {
  const ImageRec* img = FindImage(image);
  if (!img) return;
  const GLuint texture = img->texture;
  // Cells share their picture's texture.
  for (const std::unique_ptr<ImageRec>& rec : images) {
    if (!rec || rec->texture != texture) continue;
    rec->opaque = false;
    rec->shownRectCount = -1;
  }
}

int AddImage(const ImageRec& rec) {
  images.push_back(std::make_unique<ImageRec>(rec));
  return static_cast<int>(images.size()) - 1;
}

std::size_t ImageTableBytes() {
  std::size_t bytes = images.capacity() * sizeof(images[0]);
  for (const std::unique_ptr<ImageRec>& rec : images) {
    if (rec) bytes += sizeof(ImageRec);
  }
  return bytes;
}

bool operator==(const PictureFit& a, const PictureFit& b) { return a.w == b.w && a.h == b.h; }

namespace {

// The picture scaled down by whole-area averages to w x h, weighted by alpha so that the
// transparent texels around a shape lend it no colour.
std::vector<unsigned char> ScaleDown(const std::vector<unsigned char>& rgba, int fromW, int fromH,
                                     int w, int h) {
  std::vector<unsigned char> out(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const int y1 = static_cast<int>(static_cast<long long>(y) * fromH / h);
    const int y2 = std::max(y1 + 1, static_cast<int>(static_cast<long long>(y + 1) * fromH / h));
    for (int x = 0; x < w; ++x) {
      const int x1 = static_cast<int>(static_cast<long long>(x) * fromW / w);
      const int x2 = std::max(x1 + 1, static_cast<int>(static_cast<long long>(x + 1) * fromW / w));
      std::uint64_t sum[4] = {};
      for (int sy = y1; sy < y2; ++sy) {
        const unsigned char* px = rgba.data() + (static_cast<std::size_t>(sy) * fromW + x1) * 4;
        for (int sx = x1; sx < x2; ++sx, px += 4) {
          for (int c = 0; c < 3; ++c) sum[c] += static_cast<std::uint64_t>(px[c]) * px[3];
          sum[3] += px[3];
        }
      }
      const std::uint64_t count = static_cast<std::uint64_t>(x2 - x1) * (y2 - y1);
      unsigned char* o = out.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      for (int c = 0; c < 3; ++c) {
        o[c] = static_cast<unsigned char>(sum[3] ? (sum[c] + sum[3] / 2) / sum[3] : 0);
      }
      o[3] = static_cast<unsigned char>((sum[3] + count / 2) / count);
    }
  }
  return out;
}

// The size a picture of w x h is drawn at within `fit`, its sides in proportion.
void FittedSize(int w, int h, PictureFit fit, int* fitW, int* fitH) {
  *fitW = w;
  *fitH = h;
  if (fit.w <= 0 || fit.h <= 0 || (w <= fit.w && h <= fit.h)) return;
  // The side that must shrink the most decides.
  if (static_cast<long long>(w) * fit.h >= static_cast<long long>(h) * fit.w) {
    *fitW = fit.w;
    *fitH = std::max(1, static_cast<int>((static_cast<long long>(h) * fit.w + w / 2) / w));
  } else {
    *fitH = fit.h;
    *fitW = std::max(1, static_cast<int>((static_cast<long long>(w) * fit.h + h / 2) / h));
  }
}

}  // namespace

bool ReadPng(const char* path, std::vector<unsigned char>* rgba, int* w, int* h, PictureFit fit) {
  *w = *h = 0;
  std::string bytes;
  // A file larger than the largest picture's pixels is no picture we can use; its tail is never
  // read, so a huge file costs no more than a small one.
  if (!path || !ReadFileHead(path, kMaxPngFileBytes + 1, &bytes)) return false;
  if (bytes.size() > kMaxPngFileBytes) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide ||
      image.height > kMaxPictureSide) {
    png_image_free(&image);
    return false;
  }
  if (fit.w > 0 && fit.h > 0 &&
      (image.width > static_cast<png_uint_32>(fit.w) * kMaxFitFactor ||
       image.height > static_cast<png_uint_32>(fit.h) * kMaxFitFactor)) {
    std::fprintf(
        stderr, "kit: %s is not shown: it is %u x %u, drawn at %d x %d (at most %d x %d)\n", path,
        image.width, image.height, fit.w, fit.h, fit.w * kMaxFitFactor, fit.h * kMaxFitFactor);
    png_image_free(&image);
    return false;
  }
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
    png_image_free(&image);
    rgba->clear();
    return false;
  }
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  int fitW = 0, fitH = 0;
  FittedSize(*w, *h, fit, &fitW, &fitH);
  if (fitW != *w || fitH != *h) {
    *rgba = ScaleDown(*rgba, *w, *h, fitW, fitH);
    *w = fitW;
    *h = fitH;
  }
  return true;
}

bool WritePngRgb(const char* path, const unsigned char* rgb, int w, int h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path, 0, rgb, 0, nullptr) != 0;
}

void FreeAllImages() {
  FlushSprites();
  for (const std::unique_ptr<ImageRec>& rec : images) {
    if (rec && rec->ownsTexture) glDeleteTextures(1, &rec->texture);
  }
  images.clear();
  images.resize(1);
  pixelBuffers.assign(1, PixelBuffer{});
}

}  // namespace detail

int LoadImage(const char* path) {
  std::vector<unsigned char> rgba;
  int w = 0, h = 0;
  if (!IsRunning() || !detail::ReadPngPreloaded(path, &rgba, &w, &h)) return -1;
  return detail::AddTextureImage(w, h, rgba.data());
}

int LoadImageFitted(const char* path, int w, int h) {
  std::vector<unsigned char> rgba;
  int gotW = 0, gotH = 0;
  if (!IsRunning() || w <= 0 || h <= 0) return -1;
  if (!detail::ReadPngPreloaded(path, &rgba, &gotW, &gotH, detail::PictureFit{w, h})) return -1;
  return detail::AddTextureImage(gotW, gotH, rgba.data());
}

int LoadImageCells(const char* path, int count, int cols, int rows, int w, int h, int* handles) {
  if (!handles || count <= 0) return -1;
  for (int i = 0; i < count; ++i) handles[i] = -1;
  std::vector<unsigned char> rgba;
  int imgW = 0, imgH = 0;
  if (!IsRunning() || cols <= 0 || rows <= 0 || w <= 0 || h <= 0 || count > cols * rows) return -1;
  if (!detail::ReadPngPreloaded(path, &rgba, &imgW, &imgH)) return -1;
  if (cols * w > imgW || rows * h > imgH) return -1;
  // Each cell gets a texture of its own, so that scaled cells never bleed into their neighbours.
  std::vector<unsigned char> cell(static_cast<size_t>(w) * h * 4);
  for (int i = 0; i < count; ++i) {
    int cx = (i % cols) * w, cy = (i / cols) * h;
    for (int y = 0; y < h; ++y) {
      std::memcpy(cell.data() + static_cast<size_t>(y) * w * 4,
                  rgba.data() + (static_cast<size_t>(cy + y) * imgW + cx) * 4,
                  static_cast<size_t>(w) * 4);
    }
    handles[i] = detail::AddTextureImage(w, h, cell.data());
  }
  return 0;
}

void FreeImage(int image) {
  if (image <= 0 || image >= static_cast<int>(detail::images.size())) return;
  std::unique_ptr<detail::ImageRec>& rec = detail::images[static_cast<size_t>(image)];
  if (!rec) return;
  // A queued sprite may still use the texture.
  detail::FlushSprites();
  if (rec->ownsTexture) glDeleteTextures(1, &rec->texture);
  rec.reset();
}

bool GetImageSize(int image, int* w, int* h) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return false;
  if (w) *w = img->w;
  if (h) *h = img->h;
  return true;
}

int MakeScreenImage(int w, int h, bool withAlpha) {
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return -1;
  // Made to be captured into: not scanned for opacity, and blackened by the renderer, which is
  // quicker than filling and uploading a copy of its pixels.
  const int image = detail::AddTextureImage(w, h, nullptr, false);
  const detail::ImageRec* img = detail::FindImage(image);
  // Opaque black until something is captured into it (transparent black with alpha).
  if (img != nullptr) detail::ClearTexture(img->texture, withAlpha ? 0.0f : 1.0f);
  return image;
}

void CaptureScreen(int x1, int y1, int x2, int y2, int image) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return;
  if (detail::TraceOn()) detail::Trace("CaptureScreen h=%d %d %d %d %d", image, x1, y1, x2, y2);
  int w = std::min(x2 - x1, img->w), h = std::min(y2 - y1, img->h);
  if (w <= 0 || h <= 0) return;
  // What the screen held may have any alpha: nothing known of the picture's alpha holds.
  detail::ForgetAlpha(image);
  detail::CopyTargetToTexture(x1, y1, w, h, img->texture, img->x, img->y);
}

void PrepareScreenCapture() { detail::PrepareTargetCopy(); }

int LoadPixels(const char* path) {
  detail::PixelBuffer buffer;
  if (!detail::ReadPngPreloaded(path, &buffer.rgba, &buffer.w, &buffer.h)) return -1;
  buffer.alive = true;
  detail::pixelBuffers.push_back(std::move(buffer));
  return static_cast<int>(detail::pixelBuffers.size()) - 1;
}

int CreatePixels(int w, int h) {
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return -1;
  detail::PixelBuffer buffer;
  buffer.w = w;
  buffer.h = h;
  buffer.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  buffer.alive = true;
  detail::pixelBuffers.push_back(std::move(buffer));
  return static_cast<int>(detail::pixelBuffers.size()) - 1;
}

void FreePixels(int pixels) {
  detail::PixelBuffer* p = detail::FindPixels(pixels);
  if (p) *p = detail::PixelBuffer{};
}

bool GetPixelsSize(int pixels, int* w, int* h) {
  const detail::PixelBuffer* p = detail::FindPixels(pixels);
  if (!p) return false;
  if (w) *w = p->w;
  if (h) *h = p->h;
  return true;
}

void ReadPixel(int pixels, int x, int y, int* r, int* g, int* b, int* a) {
  int dummy = 0;
  int* outs[4] = {r ? r : &dummy, g ? g : &dummy, b ? b : &dummy, a ? a : &dummy};
  for (int* o : outs) *o = 0;
  const detail::PixelBuffer* p = detail::FindPixels(pixels);
  if (!p || x < 0 || y < 0 || x >= p->w || y >= p->h) return;
  const unsigned char* px = p->rgba.data() + (static_cast<size_t>(y) * p->w + x) * 4;
  for (int i = 0; i < 4; ++i) *outs[i] = px[i];
}

void WritePixel(int pixels, int x, int y, int r, int g, int b, int a) {
  detail::PixelBuffer* p = detail::FindPixels(pixels);
  if (!p || x < 0 || y < 0 || x >= p->w || y >= p->h) return;
  unsigned char* px = p->rgba.data() + (static_cast<size_t>(y) * p->w + x) * 4;
  int values[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) px[i] = static_cast<unsigned char>(std::clamp(values[i], 0, 255));
}

int MakeImageFromPixels(int pixels) {
  const detail::PixelBuffer* p = detail::FindPixels(pixels);
  if (!p) return -1;
  return detail::AddTextureImage(p->w, p->h, p->rgba.data());
}

}  // namespace kit
