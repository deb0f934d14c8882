// assetgen.h -- the asset generator's table of contents: drawing, synthesis, songs
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/pictures.h"

namespace assetgen {

//---------------------------------------------------------------- canvas.cpp
// A fixed-seed generator: the same numbers on every machine and every run.
struct Rng {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  explicit Rng(uint64_t seed);
  uint32_t Next();
  double Uniform();                    // 0 <= u < 1
  double Range(double lo, double hi);  // lo <= v < hi
  int Below(int n);                    // 0 .. n-1
};

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};
Rgba Hex(uint32_t rgb, double alpha = 1.0);
Rgba Mix(Rgba a, Rgba b, double t);

struct Canvas {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 0;
  int height = 0;
};
Canvas NewCanvas(int width, int height);  // transparent
// A canvas of a game picture's size, and where the picture goes under the game's folder.
Canvas NewPictureCanvas(PictureId id);
std::string PicturePath(const std::string& gameDir, PictureId id);
void SaveCanvas(Canvas& canvas, const std::string& path);  // writes the PNG and frees the canvas
void FreeCanvas(Canvas& canvas);

// Tileable value noise of period `period` cells, and its sum over octaves; both 0..1.
double ValueNoise(double x, double y, int period, uint32_t seed);
double Fbm(double x, double y, int period, int octaves, uint32_t seed);

// Writes every pixel from a function of (x, y); colours straight (not premultiplied).
template <typename F>
void ShadePixels(Canvas& canvas, F shade);
void PutPixel(Canvas& canvas, int x, int y, Rgba c);
Rgba GetPixel(Canvas& canvas, int x, int y);

// Mincho for display lettering, Gothic for small Japanese labels (a thin serif face blurs below ~14
// px).
enum class Face { Mincho, Gothic, Serif, SerifBold, SerifItalic, Sans, SansBold, Mono };
enum class Align { Left, Centre, Right };
struct TextStyle {
  Face face = Face::Mincho;
  double size = 24;
  Rgba fill = {1, 1, 1, 1};
  Rgba outline = {0, 0, 0, 0};
  double outlineWidth = 0;
  Rgba glow = {0, 0, 0, 0};
  double glowRadius = 0;
  double spacing = 0;  // extra pixels between characters
};
// x is the anchor of the given alignment, y the baseline. Returns the drawn width.
double DrawText(cairo_t* cr, const std::string& utf8, double x, double y, const TextStyle& style,
                Align align = Align::Left);
double TextWidth(cairo_t* cr, const std::string& utf8, const TextStyle& style);
// The style shrunk, if need be, so that the text's advance fits in maxWidth.
TextStyle FitWidth(cairo_t* cr, const std::string& utf8, TextStyle style, double maxWidth);
// Marks where the program draws over the image: saving stops the generator when a label's ink
// (or two labels) would collide there.
void KeepClear(cairo_t* cr, double x, double y, double w, double h, const std::string& what);
// Whether the face itself has every character of the text (drawing falls back to a face that has).
bool FaceCovers(Face face, const std::string& utf8);
// The ink's top relative to the baseline (negative upward) and its height.
void TextInk(cairo_t* cr, const std::string& utf8, const TextStyle& style, double* yBearing,
             double* height);
// A picture of ten digits 0..9 side by side, each centred in its cell, filled with a vertical
// gradient.
void MakeDigitStrip(const std::string& gameDir, PictureId id, TextStyle style, Rgba top,
                    Rgba bottom);
// Text fitted into a cell: shrinks to the width and centres on the ink.
void DrawCellText(cairo_t* cr, const std::string& utf8, double x, double y, double w, double h,
                  TextStyle style, Rgba top, Rgba bottom);
// Draws text with a vertical gradient fill from top to bottom colour.
void DrawGradientText(cairo_t* cr, const std::string& utf8, double x, double y,
                      const TextStyle& style, Rgba top, Rgba bottom, Align align = Align::Left);

void SetColour(cairo_t* cr, Rgba c);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double turn);
// A soft round glow: radial gradient from colour at the centre to transparent at radius.
void Glow(cairo_t* cr, double cx, double cy, double radius, Rgba c);
// Scatters stars of varied brightness over a rectangle.
void StarField(cairo_t* cr, Rng& rng, double x, double y, double w, double h, int count,
               double maxSize);

//---------------------------------------------------------------- images_title.cpp
// Each picture to its size and path in the game's manifest, under the game's folder.
void MakeTitleImages(const std::string& gameDir);

//---------------------------------------------------------------- images_select.cpp
void MakeSelectImages(const std::string& gameDir);
// The select's look, shared with the options screen: the vertical fill of its translucent plates
// (the path is kept), the header plate with its gold edge, the footer plate of the key guide, and
// a 26-high key cap.
void PanelFill(cairo_t* cr, double alphaTop, double alphaBottom, double y0, double y1);
void HeaderPlate(cairo_t* cr);
void FooterPlate(cairo_t* cr);
void KeyCapPlate(cairo_t* cr, double x, double y, double width);
// The song's credit plate shown by the select scene.
void MakeCreditImage(const std::string& path, const std::string& title, const std::string& composer,
                     uint32_t accent, int bpm);

//---------------------------------------------------------------- images_play.cpp
void MakePlayImages(const std::string& gameDir);
// The six judgement labels of the result screen.
void MakeResultLabels(const std::string& gameDir);

//---------------------------------------------------------------- images_result.cpp
void MakeResultImages(const std::string& gameDir);

//---------------------------------------------------------------- images_options.cpp
// The options screen's frame, row labels, row cursor and beat marker.
void MakeOptionsImages(const std::string& gameDir);

//---------------------------------------------------------------- images_editor.cpp
// The editor's background, drawn to the editor's layout, and its node cells.
void MakeEditorImages(const std::string& editorDir);

//---------------------------------------------------------------- icons.cpp
// The game's and the editor's desktop icons, iconDir/hicolor/NxN/apps/<name>.png at each size.
void MakeIcons(const std::string& iconDir);
// The window's own icon of each program, Date/icon.png beside its data (the 64-pixel menu icon).
constexpr int kWindowIconSize = 64;
void MakeWindowIcons(const std::string& gameDir, const std::string& editorDir);

//---------------------------------------------------------------- synth.cpp
constexpr int kRate = 44100;
// Stereo buffer of float samples.
struct Track {
  std::vector<float> left;
  std::vector<float> right;
  explicit Track(size_t frames = 0) : left(frames, 0.f), right(frames, 0.f) {}
  size_t Frames() const { return left.size(); }
};
enum class Voice {
  Kick,
  Snare,
  Clap,
  HatClosed,
  HatOpen,
  Crash,
  Bass,
  Pad,
  Pluck,
  Bell,
  Lead,
  Chime
};
struct NoteEvent {
  double start = 0;    // seconds
  double length = 0;   // seconds
  int pitch = 60;      // MIDI note
  float velocity = 1;  // 0..1
  float pan = 0;       // -1 left .. 1 right
};
double MidiHz(double pitch);
// Renders one note of a voice additively into the track (and a share into the reverb send).
void RenderNote(Track& dry, Track& send, Voice voice, const NoteEvent& note, uint32_t seed);
// Adds a reverb of the send onto the dry track.
void ApplyReverb(Track& dry, const Track& send, double roomSize, double wet);
// Folds everything after loopFrames back onto the start and cuts the track there: a seamless loop.
void FoldLoop(Track& track, size_t loopFrames);
void Normalise(Track& track, double peak);
// Saturates the loudest peaks (drive 1 is gentle, 3 is strong) so the whole mix can sit louder.
void SoftClip(Track& track, double drive);
void FadeOut(Track& track, double seconds);
// Ogg Vorbis at 44.1 kHz with a fixed stream serial; mono when `mono`.
void WriteOgg(const std::string& path, const Track& track, bool mono, float quality, int serial);

//---------------------------------------------------------------- sounds.cpp
void MakeGameSounds(const std::string& soundDir);
void MakeEditorSounds(const std::string& dateDir);

//---------------------------------------------------------------- songs.cpp
// Composes, renders and charts the demo songs into musicsDir; the first also feeds the editor demo.
void MakeDemoSongs(const std::string& musicsDir, const std::string& editorDir);
// The looping title and result music.
void MakeMusicLoops(const std::string& soundDir);

//---------------------------------------------------------------- main.cpp
void EnsureDir(const std::string& path);
std::string JoinPath(const std::string& a, const std::string& b);

//---------------------------------------------------------------- template bodies
template <typename F>
void ShadePixels(Canvas& canvas, F shade) {
  cairo_surface_flush(canvas.surface);
  unsigned char* data = cairo_image_surface_get_data(canvas.surface);
  int stride = cairo_image_surface_get_stride(canvas.surface);
  for (int y = 0; y < canvas.height; y++) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < canvas.width; x++) {
      Rgba c = shade(x, y);
      double a = c.a < 0 ? 0 : (c.a > 1 ? 1 : c.a);
      auto channel = [a](double v) {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<uint32_t>(v * a * 255.0 + 0.5);
      };
      row[x] = (static_cast<uint32_t>(a * 255.0 + 0.5) << 24) | (channel(c.r) << 16) |
               (channel(c.g) << 8) | channel(c.b);
    }
  }
  cairo_surface_mark_dirty(canvas.surface);
}

}  // namespace assetgen
