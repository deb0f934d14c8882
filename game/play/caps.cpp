// caps.cpp -- the button caps the lane draws: the generated picture while every play key is its
// default, else a copy whose rebound caps are blank and lettered with their keys' names
#include <cstdio>
#include <cstring>

#include "play/play.h"
#include "shell/pictures.h"
#include "shell/shell.h"

namespace {

// The lettering's sizes, largest first: a long name ("Semicolon") takes the first that fits.
constexpr int kCapFontSizes[kCapFontCount] = {36, 28, 22, 17, 14};
// DejaVu Sans is the face the generated caps are lettered in; thickness 7 reads as bold.
constexpr const char* kCapFace = "DejaVu Sans";
constexpr int kCapThickness = 7;
constexpr int kCapOutline = 2;
// The room inside a cap's rim (116 wide, rounded), and where its middle is.
constexpr int kCapTextRoom = 100;
constexpr int kCapCentreX = 64;
constexpr int kCapCentreY = 32;
constexpr int kCapRows = 2;  // at rest and pressed
constexpr int kNameBytes = 32;
const unsigned kCapWhite = kit::Colour(255, 255, 255);
const unsigned kCapInk = kit::Colour(10, 15, 44);
const unsigned kCapPale = kit::Colour(224, 228, 236);

const PictureFile& kCaps = kPictures[PictureButtons];
const PictureFile& kBlank = kPictures[PictureButtonsBlank];
static_assert(PictureWidth(kPictures[PictureButtons]) ==
                      PictureWidth(kPictures[PictureButtonsBlank]) &&
                  PictureHeight(kPictures[PictureButtons]) ==
                      PictureHeight(kPictures[PictureButtonsBlank]),
              "the blank caps lie where the lettered ones do");

bool KeysRebound(const int keys[kButtonCount]) {
  for (int b = 0; b < kButtonCount; b++) {
    if (keys[b] != kDefaultPlayKeys[b]) return true;
  }
  return false;
}

int CapFont(int index) {
  int& font = Assets.capFonts[index];
  if (font == -1)
    font = kit::CreateFont(kCapFace, kCapFontSizes[index], kCapThickness, kCapOutline, true);
  return font;
}

// The largest size at which the name fits the cap; a name too long even at the smallest loses
// letters from its end.
int FitName(char name[kNameBytes]) {
  for (int f = 0; f < kCapFontCount; f++) {
    if (kit::GetTextWidth(name, CapFont(f)) <= kCapTextRoom) return f;
  }
  const int smallest = kCapFontCount - 1;
  for (int n = static_cast<int>(std::strlen(name)); n > 1; n--) {
    name[n - 1] = '\0';
    if (kit::GetTextWidth(name, CapFont(smallest)) <= kCapTextRoom) break;
  }
  return smallest;
}

void CopyCell(int from, int to, int left, int top) {
  for (int y = top; y < top + kCaps.cellHeight; y++) {
    for (int x = left; x < left + kCaps.cellWidth; x++) {
      int r = 0, g = 0, b = 0, a = 0;
      kit::ReadPixel(from, x, y, &r, &g, &b, &a);
      kit::WritePixel(to, x, y, r, g, b, a);
    }
  }
}

// The name centred on the cap at (left, top), light on the cap at rest, dark on the pressed one.
void LetterCap(int pixels, int left, int top, bool pressed, const char* keyName) {
  char name[kNameBytes] = {};
  std::snprintf(name, sizeof name, "%s", keyName);
  const int f = FitName(name);
  const int size = kCapFontSizes[f];
  const int x = left + kCapCentreX - kit::GetTextWidth(name, CapFont(f)) / 2 - kCapOutline;
  // The kit places the text's top; a capital's middle sits about 0.57 of the size below it.
  const int y = top + kCapCentreY - size * 57 / 100 - kCapOutline;
  kit::WriteTextToPixels(pixels, x, y, name, pressed ? kCapInk : kCapWhite, CapFont(f),
                         pressed ? kCapPale : kCapInk);
}

}  // namespace

int LetterCaps(const int keys[kLaneCount]) {
  const int caps = kit::LoadPixels(kCaps.path);
  const int blank = kit::LoadPixels(kBlank.path);
  if (caps == -1 || blank == -1) {
    kit::FreePixels(caps);
    kit::FreePixels(blank);
    return -1;
  }
  for (int b = 0; b < kButtonCount; b++) {
    if (keys[b] == kDefaultPlayKeys[b]) continue;
    const char* name = kit::KeyNameOf(keys[b]);
    for (int row = 0; row < kCapRows; row++) {
      const int left = b * kCaps.cellWidth, top = row * kCaps.cellHeight;
      CopyCell(blank, caps, left, top);
      LetterCap(caps, left, top, row == 1, name ? name : "?");
    }
  }
  kit::FreePixels(blank);
  return caps;
}

int ButtonCapsImage() {
  AssetTable& a = Assets;
  if (!KeysRebound(Options.keys)) return a.buttonCaps;
  if (a.letteredCaps > 0 &&
      std::memcmp(a.letteredCapsKeys, Options.keys, sizeof Options.keys) == 0) {
    return a.letteredCaps;
  }
  kit::FreeImage(a.letteredCaps);
  const int pixels = LetterCaps(Options.keys);
  a.letteredCaps = kit::MakeImageFromPixels(pixels);
  kit::FreePixels(pixels);
  std::memcpy(a.letteredCapsKeys, Options.keys, sizeof Options.keys);
  // Without its pictures the lane keeps the caps it has.
  return a.letteredCaps > 0 ? a.letteredCaps : a.buttonCaps;
}
