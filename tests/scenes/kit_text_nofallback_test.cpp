// kit_text_nofallback_test.cpp -- text on a machine whose only fonts are DejaVu: no face for
// Japanese, Korean or Chinese to fall back to, and every title still draws
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "kit.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 64;
constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

class OnlyDejaVu : public ::testing::Test {
 protected:
  // fontconfig reads its configuration once, at the kit's first font: this one lists DejaVu's
  // folder alone.
  static void SetUpTestSuite() {
    const std::string dir = ::testing::TempDir();
    const std::string conf = dir + "only-dejavu.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                        << "<fontconfig><dir>" << kDejaVuFolder << "</dir><cachedir>" << dir
                        << "fontconfig-cache</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    kit::SetScreenSize(kWidth, kHeight);
    ASSERT_TRUE(kit::Init());
  }
  static void TearDownTestSuite() { kit::Shutdown(); }

  // Pixels lit by the text drawn alone at (4, 4).
  static int Lit(const char* s, int font) {
    kit::ClearScreen();
    kit::DrawText(4, 4, s, kit::Colour(255, 255, 255), font, kit::Colour(0, 0, 255));
    kit::Present();
    int lit = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int r = 0, g = 0, b = 0;
        EXPECT_TRUE(kit::ReadScreenPixel(x, y, &r, &g, &b));
        lit += r + g + b > 120;
      }
    }
    return lit;
  }
};

TEST_F(OnlyDejaVu, TitlesNoFaceCanShowDrawTheSignForAMissingGlyph) {
  // The game's face is not there, nor a Japanese serif: the font is DejaVu's nearest.
  const int font = kit::CreateFont("ＭＳ 明朝", 24, 2, 1, true);
  ASSERT_GT(font, 0);
  const char* const titles[] = {"별빛 행진곡", "夜空中最亮的星", "曲をえらんで",
                                "Cafe\xcc\x81 한 Ἀθήνα", "\xf4\x8f\xbf\xbd"};
  const int sign = kit::GetTextWidth("\xf4\x8f\xbf\xbd", font);
  EXPECT_GT(sign, 0);
  for (int f : {font, static_cast<int>(kit::kDefaultFont)}) {
    for (const char* title : titles) {
      SCOPED_TRACE(title);
      EXPECT_GT(Lit(title, f), 20);
      EXPECT_GT(kit::GetTextWidth(title, f), 0);
      const int pixels = kit::CreatePixels(kWidth, kHeight);
      kit::WriteTextToPixels(pixels, 4, 4, title, kit::Colour(255, 255, 255), f, 0);
      kit::FreePixels(pixels);
    }
  }
  // Three Korean or Japanese letters in no face are three of the face's signs.
  EXPECT_EQ(kit::GetTextWidth("별빛행", font), 3 * sign);
  EXPECT_EQ(kit::GetTextWidth("曲をえ", font), 3 * sign);
  // The Greek and the accented letter are DejaVu's own.
  EXPECT_EQ(kit::GetTextWidth("Cafe\xcc\x81", font), kit::GetTextWidth("Café", font));
}

}  // namespace
