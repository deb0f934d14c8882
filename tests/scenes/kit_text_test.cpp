// kit_text_test.cpp -- titles in any script: fallback faces, shaped marks and widths that match
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit.h"

namespace kit::detail {
std::u32string DecodeText(const char* text);  // CP932 or UTF-8 to code points
}

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 96;
constexpr int kLeft = 8;  // where every text is drawn
constexpr int kTop = 8;

// U+10FFFD, a private character no installed face has: every font draws its sign for a missing
// glyph (the face's .notdef) for it.
constexpr const char* kMissing = "\xf4\x8f\xbf\xbd";

std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xc0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    s += static_cast<char>(0xe0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    s += static_cast<char>(0x80 | (cp & 0x3f));
  }
  return s;
}

// What a text drew: the grey of every pixel and the box of its ink.
struct Drawn {
  std::vector<int> grey;
  int inkLeft = kWidth, inkRight = -1, inkTop = kHeight, inkBottom = -1;  // inclusive
  int lit = 0;
  bool Inked() const { return lit > 0; }
};

class TextScripts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    kit::SetScreenSize(kWidth, kHeight);
    ASSERT_TRUE(kit::Init());
    mincho = kit::CreateFont("ＭＳ 明朝", 32, 2, 2, true);
    dejavu = kit::CreateFont("DejaVu Sans", 28, 4, 0, true);
    ASSERT_GT(mincho, 0);
    ASSERT_GT(dejavu, 0);
  }
  static void TearDownTestSuite() { kit::Shutdown(); }

  // Draws the text alone on a black screen at (kLeft, kTop) and reads the whole screen back.
  static Drawn Draw(const std::string& s, int font) {
    kit::ClearScreen();
    kit::DrawText(kLeft, kTop, s.c_str(), kit::Colour(255, 255, 255), font, 0);
    kit::Present();
    Drawn d;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int r = 0, g = 0, b = 0;
        EXPECT_TRUE(kit::ReadScreenPixel(x, y, &r, &g, &b));
        const int grey = (r + g + b) / 3;
        d.grey.push_back(grey);
        if (grey < 40) continue;
        ++d.lit;
        d.inkLeft = std::min(d.inkLeft, x);
        d.inkRight = std::max(d.inkRight, x);
        d.inkTop = std::min(d.inkTop, y);
        d.inkBottom = std::max(d.inkBottom, y);
      }
    }
    return d;
  }

  // Pixels whose grey differs by more than a little.
  static int Differing(const Drawn& a, const Drawn& b) {
    int n = 0;
    for (size_t i = 0; i < a.grey.size(); ++i) n += std::abs(a.grey[i] - b.grey[i]) > 24;
    return n;
  }

  static int mincho, dejavu;
};
int TextScripts::mincho = 0;
int TextScripts::dejavu = 0;

struct ScriptCase {
  const char* what;
  const char* letter;  // one character the font's own faces lack
  const char* title;   // a title of that script
};

// None of these is in IPA Mincho (the game's face) or its Japanese fallback; DejaVu Sans has
// the Cyrillic and Greek ones itself, and the CJK ones only from another face.
const ScriptCase kScripts[] = {
    {"Korean", "한", "별빛 행진곡"},
    {"Chinese", "这", "夜空中最亮的星"},
    {"Cyrillic", "ї", "Україна ґанок"},
    {"Greek", "ἀ", "Ἀστέρια τῆς νύχτας"},
};

// Every letter draws as a glyph of its own: not the sign for a missing glyph, and not nothing.
TEST_F(TextScripts, LettersTheFontLacksDrawFromAFaceThatHasThem) {
  for (int font : {mincho, dejavu}) {
    const Drawn missing = Draw(kMissing, font);
    ASSERT_TRUE(missing.Inked()) << "the face's sign for a missing glyph shows";
    for (const ScriptCase& c : kScripts) {
      SCOPED_TRACE(std::string(c.what) + (font == mincho ? " in Mincho" : " in DejaVu Sans"));
      const Drawn letter = Draw(c.letter, font);
      EXPECT_GT(letter.lit, 20);
      EXPECT_GT(Differing(letter, missing), 20) << "not the sign for a missing glyph";
    }
  }
}

// Two different letters of one script come out as two different pictures (boxes would be alike).
TEST_F(TextScripts, DifferentLettersOfAFallbackScriptDifferFromEachOther) {
  const Drawn han = Draw("한", mincho), guk = Draw("국", mincho);
  EXPECT_GT(Differing(han, guk), 20);
  const Drawn zhe = Draw("这", mincho), men = Draw("们", mincho);
  EXPECT_GT(Differing(zhe, men), 20);
}

// The width GetTextWidth gives is what the drawing takes: the ink ends within the last glyph's
// side bearing (a third of the size at most: IPA Mincho sets Cyrillic in wide cells) of the
// pen's end and its outline, and starts as near the pen's start.
TEST_F(TextScripts, TheWidthOfATitleInAnyScriptIsTheWidthDrawn) {
  const std::string titles[] = {
      "曲をえらんで Title", "Cafe\xcc\x81 Noe\xcc\x88l", kScripts[0].title,   kScripts[1].title,
      kScripts[2].title,    kScripts[3].title,           "Ἀθήνα 한국 这 Café"};
  constexpr int kBearing = 10;
  for (int font : {mincho, dejavu}) {
    const int outline = font == mincho ? 2 : 0;
    for (const std::string& title : titles) {
      SCOPED_TRACE(title);
      const int width = kit::GetTextWidth(title.c_str(), font);
      const Drawn d = Draw(title, font);
      ASSERT_TRUE(d.Inked());
      EXPECT_GT(width, 0);
      const int penEnd = kLeft + width + 2 * outline;
      EXPECT_LE(d.inkRight, penEnd + 2);
      EXPECT_GE(d.inkRight, penEnd - kBearing);
      EXPECT_LE(d.inkLeft, kLeft + kBearing);
      EXPECT_GE(d.inkLeft, kLeft - 2);
    }
  }
}

// A letter followed by a combining accent is one cell: as wide as the letter made with its accent
// (within a pixel), the same picture where the face has that letter, and the accent over the
// letter where it has none.
TEST_F(TextScripts, ALetterWithACombiningAccentIsOneCell) {
  struct Pair {
    const char* combined;
    const char* precomposed;
  };
  const Pair pairs[] = {
      {"e\xcc\x81", "é"}, {"o\xcc\x88", "ö"}, {"A\xcc\x8a", "Å"}, {"n\xcc\x83", "ñ"}};
  for (int font : {mincho, dejavu}) {
    for (const Pair& p : pairs) {
      SCOPED_TRACE(std::string(p.precomposed) + (font == mincho ? " in Mincho" : " in DejaVu"));
      const int combinedWidth = kit::GetTextWidth(p.combined, font);
      EXPECT_LE(std::abs(combinedWidth - kit::GetTextWidth(p.precomposed, font)), 1);
      const Drawn combined = Draw(p.combined, font), precomposed = Draw(p.precomposed, font);
      EXPECT_LE(Differing(combined, precomposed), 4);
    }
    // No precomposed q with an acute exists: the accent sits over the q, which keeps its width.
    SCOPED_TRACE(font == mincho ? "q with an acute in Mincho" : "q with an acute in DejaVu");
    EXPECT_LE(std::abs(kit::GetTextWidth("q\xcc\x81", font) - kit::GetTextWidth("q", font)), 1);
    const Drawn q = Draw("q", font), accented = Draw("q\xcc\x81", font);
    EXPECT_LT(accented.inkTop, q.inkTop) << "the accent is drawn above the letter";
    EXPECT_LE(accented.inkRight, q.inkRight + 3) << "and not beside it";
  }
}

// Texts the font's own faces have keep the layout they always had: each character at the sum of
// the advances before it, no kerning (a shaper's would move "AV" and "To" by pixels), and a run
// the faces cover is not moved by a fallback run before it.
TEST_F(TextScripts, TheFontsOwnTextKeepsItsLayoutBesideAFallback) {
  const char* const todays[] = {"To AVATAR", "Starlight Parade", "Yo, LT. Tokyo", "曲をえらんで"};
  for (int font : {mincho, dejavu}) {
    for (const char* s : todays) {
      SCOPED_TRACE(s);
      int sum = 0;
      for (char32_t cp : kit::detail::DecodeText(s)) {
        sum += kit::GetTextWidth(Utf8(cp).c_str(), font);
      }
      EXPECT_EQ(kit::GetTextWidth(s, font), sum);
    }
  }
  const Drawn alone = Draw("To AVATAR", dejavu);
  const int korean = kit::GetTextWidth("한국 ", dejavu);
  kit::ClearScreen();
  kit::DrawText(kLeft - korean, kTop, "한국 To AVATAR", kit::Colour(255, 255, 255), dejavu, 0);
  kit::Present();
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = kLeft - 2; x < kWidth; ++x) {
      int r = 0, g = 0, b = 0;
      kit::ReadScreenPixel(x, y, &r, &g, &b);
      differing += std::abs((r + g + b) / 3 - alone.grey[static_cast<size_t>(y) * kWidth + x]) > 24;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(kit::GetTextWidth("한국 To AVATAR", dejavu),
            korean + kit::GetTextWidth("To AVATAR", dejavu));
}

// The same title written into a pixel buffer looks as it is drawn on the screen.
TEST_F(TextScripts, TitlesWrittenIntoPixelsLookAsTheyAreDrawn) {
  const int pixels = kit::CreatePixels(kWidth, kHeight);
  for (const char* title : {"Ἀθήνα 한국 这 Cafe\xcc\x81", "별빛 행진곡"}) {
    SCOPED_TRACE(title);
    const Drawn shown = Draw(title, mincho);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) kit::WritePixel(pixels, x, y, 0, 0, 0, 0);
    }
    kit::WriteTextToPixels(pixels, kLeft, kTop, title, kit::Colour(255, 255, 255), mincho, 0);
    int differing = 0, inked = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int r = 0, g = 0, b = 0, a = 0;
        kit::ReadPixel(pixels, x, y, &r, &g, &b, &a);
        const int grey = (r + g + b) / 3 * a / 255;
        inked += grey >= 40;
        differing += std::abs(grey - shown.grey[static_cast<size_t>(y) * kWidth + x]) > 40;
      }
    }
    EXPECT_GT(inked, shown.lit / 2);
    EXPECT_LE(differing, shown.lit / 50);
  }
  kit::FreePixels(pixels);
}

// Characters no installed face has still draw: the font's own sign, one per character, with
// widths that add up.
TEST_F(TextScripts, CharactersNoFaceHasDrawTheFontsOwnSign) {
  const std::string two = std::string(kMissing) + kMissing;
  EXPECT_EQ(kit::GetTextWidth(two.c_str(), mincho), 2 * kit::GetTextWidth(kMissing, mincho));
  const Drawn d = Draw(two + "한", mincho);
  EXPECT_TRUE(d.Inked());
}

}  // namespace
