// kit_multisample_test.cpp -- which renderers count as software, and how many samples a run gets
// from what it asked for, its renderer, its driver and KESTRUNE_MULTISAMPLE
#include <gtest/gtest.h>

#include "kit.h"

namespace {

TEST(SoftwareRenderer, MesaRasterisersAndSoftwareNamesCount) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::IsSoftwareRenderer(c.renderer), c.software)
        << (c.renderer ? c.renderer : "(null)");
  }
}

TEST(ChooseMultisample, SoftwareWindowDrawsWithoutUnlessForced) {
  struct Case {
    int asked;
    const char* renderer;
    const char* forced;
    bool scripted;
    int samples;
  };
  const char* kSoft = "llvmpipe (LLVM 15.0.6, 256 bits)";
  const char* kGpu = "AMD Radeon RX 6600";
  const Case cases[] = {
      // A GPU keeps what was asked for.
      {4, kGpu, nullptr, false, 4},
      {0, kGpu, nullptr, false, 0},
      // A live window on a software renderer draws without.
      {4, kSoft, nullptr, false, 0},
      // The scripted driver keeps what was asked for, so headless pictures stay as they were.
      {4, kSoft, nullptr, true, 4},
      // The switch wins both ways; 1 means off.
      {4, kSoft, "4", false, 4},
      {0, kSoft, "8", false, 8},
      {4, kGpu, "0", false, 0},
      {4, kGpu, "1", false, 0},
      {4, kSoft, "0", true, 0},
      // An empty switch counts as unset; a bad one is ignored.
      {4, kSoft, "", false, 0},
      {4, kGpu, "many", false, 4},
      {4, kGpu, "-2", false, 4},
      {1, kGpu, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::ChooseMultisample(c.asked, c.renderer, c.forced, c.scripted), c.samples)
        << "asked " << c.asked << " renderer " << c.renderer << " forced "
        << (c.forced ? c.forced : "(unset)") << (c.scripted ? " scripted" : " live");
  }
}

}  // namespace
