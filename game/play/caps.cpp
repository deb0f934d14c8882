// caps.cpp -- the keys' names where the play shows them: the lane's button caps, the frame's key
// legend and the ready sign, as generated while every play key is its default, else lettered
// with the bound keys' names
#include <algorithm>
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

// The frame's legend: a small cap a lane down the right side, its inside one flat colour.
constexpr int kLegendCentreX = 950;
constexpr int kLegendTop = 160;
constexpr int kLegendPitch = 62;
constexpr int kLegendSize = 40;
constexpr int kLegendInset = 4;  // clear of the rounded rim
constexpr int kLegendBaseline = 28;
const unsigned kLegendFill = kit::Colour(0x11, 0x18, 0x40);
constexpr int kLegendFontSizes[kLegendFontCount] = {22, 17, 13, 10};
constexpr int kLegendRoom = kLegendSize - 2 * kLegendInset;

// The ready sign's line of keys, in the sign's English lettering colour.
constexpr const char* kReadyFace = "DejaVu Serif";
constexpr int kReadySizes[kReadyFontCount] = {16, 12};
constexpr int kReadyMargin = 8;
constexpr int kReadyBaseline = 76;
const unsigned kReadyInk = kit::Colour(0xF4, 0xE6, 0xB8);
const PictureFile& kReady = kPictures[PictureReady];
const PictureFile& kReadyBlank = kPictures[PictureReadyBlank];

int LegendFont(int index) {
  int& font = Assets.legendFonts[index];
  if (font == -1) font = kit::CreateFont(kCapFace, kLegendFontSizes[index], kCapThickness, 1, true);
  return font;
}

struct KeySign {
  int key;
  const char* sign;
};
// clang-format off
const KeySign kKeySigns[] = {
    {kit::KeySemicolon, ";"}, {kit::KeyApostrophe, "'"}, {kit::KeyComma, ","},
    {kit::KeyPeriod, "."}, {kit::KeySlash, "/"}, {kit::KeyBackslash, "\\"},
    {kit::KeyLBracket, "["}, {kit::KeyRBracket, "]"}, {kit::KeyMinus, "-"},
    {kit::KeyEquals, "="}, {kit::KeyGrave, "`"}, {kit::KeyMultiply, "N*"},
    {kit::KeySubtract, "N-"}, {kit::KeyAdd, "N+"}, {kit::KeyDecimal, "N."},
    {kit::KeyDivide, "N/"}, {kit::KeyNumPadEnter, "NEnt"}, {kit::KeySpace, "Spc"},
};
// clang-format on

// A key's name short enough for a small cap: a sign's key as the sign, a keypad digit as N and
// the digit, any other its name.
void ShortKeyName(int key, char name[kNameBytes]) {
  for (const KeySign& k : kKeySigns) {
    if (k.key == key) {
      std::snprintf(name, kNameBytes, "%s", k.sign);
      return;
    }
  }
  const char* full = kit::KeyNameOf(key);
  if (full != nullptr && std::strncmp(full, "NumPad", 6) == 0 && std::strlen(full) == 7) {
    std::snprintf(name, kNameBytes, "N%s", full + 6);
    return;
  }
  std::snprintf(name, kNameBytes, "%s", full ? full : "?");
}

// The largest legend size the name fits; at the smallest the name loses letters from its end.
int FitLegendName(char name[kNameBytes]) {
  for (int f = 0; f < kLegendFontCount; f++) {
    if (kit::GetTextWidth(name, LegendFont(f)) <= kLegendRoom) return f;
  }
  const int smallest = kLegendFontCount - 1;
  for (int n = static_cast<int>(std::strlen(name)); n > 1; n--) {
    name[n - 1] = '\0';
    if (kit::GetTextWidth(name, LegendFont(smallest)) <= kLegendRoom) break;
  }
  return smallest;
}

// The top left of the sign's line of keys: where the sign and its blank copy first differ.
bool FindReadyLine(int sign, int blank, int* left, int* top) {
  *left = kReady.cellWidth;
  *top = kReady.cellHeight;
  for (int y = 0; y < kReady.cellHeight; y++) {
    for (int x = 0; x < kReady.cellWidth; x++) {
      int r1 = 0, g1 = 0, b1 = 0, a1 = 0, r2 = 0, g2 = 0, b2 = 0, a2 = 0;
      kit::ReadPixel(sign, x, y, &r1, &g1, &b1, &a1);
      kit::ReadPixel(blank, x, y, &r2, &g2, &b2, &a2);
      if (r1 == r2 && g1 == g2 && b1 == b2 && a1 == a2) continue;
      *left = std::min(*left, x);
      *top = std::min(*top, y);
    }
  }
  return *left < kReady.cellWidth;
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

void DrawLegendKeys() {
  if (!KeysRebound(Options.keys)) return;
  for (int b = 0; b < kButtonCount; b++) {
    if (Options.keys[b] == kDefaultPlayKeys[b]) continue;
    const int top = kLegendTop + b * kLegendPitch;
    const int half = kLegendSize / 2;
    kit::DrawBox(kLegendCentreX - half + kLegendInset, top + kLegendInset,
                 kLegendCentreX + half - kLegendInset, top + kLegendSize - kLegendInset,
                 kLegendFill, true);
    char name[kNameBytes] = {};
    ShortKeyName(Options.keys[b], name);
    const int f = FitLegendName(name);
    const int size = kLegendFontSizes[f];
    const int x = kLegendCentreX - kit::GetTextWidth(name, LegendFont(f)) / 2;
    // The kit places the text's top; a capital's baseline sits about 0.8 of the size below it.
    const int y = top + kLegendBaseline - size * 8 / 10;
    kit::DrawText(x, y, name, kCapWhite, LegendFont(f), kCapInk);
  }
}

int LetterReadySign(const int keys[kLaneCount]) {
  const int sign = kit::LoadPixels(kReady.path);
  const int blank = kit::LoadPixels(kReadyBlank.path);
  int left = 0, top = 0;
  if (sign == -1 || blank == -1 || !FindReadyLine(sign, blank, &left, &top)) {
    kit::FreePixels(sign);
    kit::FreePixels(blank);
    return -1;
  }
  kit::FreePixels(sign);
  // The names as they are; too long for the sign's right side, their short forms, then in
  // smaller letters, then cut.
  struct Form {
    bool shortNames;
    int font;
    std::size_t nameBytes;
  };
  const Form forms[] = {
      {false, 0, kNameBytes}, {true, 0, kNameBytes}, {true, 1, kNameBytes}, {true, 1, 5}};
  char line[160] = {};
  int font = -1, size = kReadySizes[0];
  for (const Form& form : forms) {
    int& face = Assets.readyFonts[form.font];
    if (face == -1) face = kit::CreateFont(kReadyFace, kReadySizes[form.font], 2, 2, true);
    font = face;
    size = kReadySizes[form.font];
    int at = std::snprintf(line, sizeof line, "five keys  \xE2\x80\x94 ");
    for (int b = 0; b < kButtonCount; b++) {
      char name[kNameBytes] = {};
      if (form.shortNames) {
        ShortKeyName(keys[b], name);
      } else {
        const char* full = kit::KeyNameOf(keys[b]);
        std::snprintf(name, sizeof name, "%s", full ? full : "?");
      }
      name[std::min(form.nameBytes, sizeof name) - 1] = '\0';
      at += std::snprintf(line + at, sizeof line - at, " %s", name);
    }
    if (left + kit::GetTextWidth(line, font) <= kReady.cellWidth - kReadyMargin) break;
  }
  const int y = kReadyBaseline - size * 8 / 10;
  kit::WriteTextToPixels(blank, left, std::max(0, y), line, kReadyInk, font, kCapInk);
  return blank;
}

int ReadySignImage() {
  AssetTable& a = Assets;
  if (!KeysRebound(Options.keys)) return a.ready;
  if (a.letteredReady > 0 &&
      std::memcmp(a.letteredReadyKeys, Options.keys, sizeof Options.keys) == 0) {
    return a.letteredReady;
  }
  kit::FreeImage(a.letteredReady);
  const int pixels = LetterReadySign(Options.keys);
  a.letteredReady = pixels == -1 ? -1 : kit::MakeImageFromPixels(pixels);
  kit::FreePixels(pixels);
  std::memcpy(a.letteredReadyKeys, Options.keys, sizeof Options.keys);
  return a.letteredReady > 0 ? a.letteredReady : a.ready;
}
