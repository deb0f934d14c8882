// kit_3d_projection_test.cpp -- where the 3D camera puts world points on the screen
#include <gtest/gtest.h>

#include <cmath>

#include "kit.h"

namespace {

constexpr float kPixelTolerance = 3.0f;

// The play lane's camera: looking down the lane from behind and above the judgement line,
// with the view centred on (384, 128) of a 1024 x 768 screen.
void UseLaneCamera() {
  kit::SetScreenSize(1024, 768);
  kit::SetCameraNearFar(1.0f, 128.0f);
  kit::SetCameraScreenCentre(384.0f, 128.0f);
  kit::SetCamera({-6.0f, 10.0f, 0.0f}, {19.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
}

struct LanePoint {
  float z;
  float screenX;
};
// The lane centres on the judgement line and where the 2D effects beside them are drawn.
const LanePoint kLaneCentres[] = {
    {3.2f, 155.0f}, {1.6f, 269.0f}, {0.0f, 384.0f}, {-1.6f, 499.0f}, {-3.2f, 613.0f},
};
constexpr float kJudgementLineY = 633.0f;

TEST(WorldToScreen, LaneCentresLandOnTheJudgementLineBesideTheirEffects) {
  UseLaneCamera();
  for (const LanePoint& lane : kLaneCentres) {
    kit::Vec3 s = kit::WorldToScreen({0.0f, 0.0f, lane.z});
    EXPECT_NEAR(s.x, lane.screenX, kPixelTolerance) << "lane at z " << lane.z;
    EXPECT_NEAR(s.y, kJudgementLineY, kPixelTolerance) << "lane at z " << lane.z;
    EXPECT_GT(s.z, 0.0f);
    EXPECT_LT(s.z, 1.0f);
  }
}

TEST(WorldToScreen, LanePlayerLeftIsScreenLeft) {
  UseLaneCamera();
  kit::Vec3 left = kit::WorldToScreen({0.0f, 0.0f, 4.0f});
  kit::Vec3 right = kit::WorldToScreen({0.0f, 0.0f, -4.0f});
  EXPECT_LT(left.x, right.x);
  // Down the lane (x growing) is up the screen, toward the vanishing point.
  kit::Vec3 far = kit::WorldToScreen({30.0f, 0.0f, 0.0f});
  EXPECT_LT(far.y, kJudgementLineY);
}

struct CentreCase {
  float x, y;
};
const CentreCase kCentres[] = {{384.0f, 128.0f}, {512.0f, 384.0f}, {100.0f, 700.0f}};

TEST(WorldToScreen, VanishingPointLandsOnTheChosenScreenCentre) {
  kit::SetScreenSize(1024, 768);
  kit::SetCameraNearFar(1.0f, 128.0f);
  const kit::Vec3 eye{10.0f, 3.0f, -7.0f};
  const kit::Vec3 target{20.0f, 1.0f, 5.0f};
  kit::SetCamera(eye, target, {0.0f, 1.0f, 0.0f});
  for (const CentreCase& c : kCentres) {
    kit::SetCameraScreenCentre(c.x, c.y);
    kit::Vec3 s = kit::WorldToScreen(target);
    EXPECT_NEAR(s.x, c.x, 0.01f);
    EXPECT_NEAR(s.y, c.y, 0.01f);
  }
}

TEST(WorldToScreen, SixtyDegreesIsTheVerticalFieldOfView) {
  kit::SetScreenSize(1024, 768);
  kit::SetCameraNearFar(1.0f, 128.0f);
  kit::SetCameraScreenCentre(512.0f, 384.0f);
  kit::SetCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  // At distance d the view is 2 d tan 30 degrees high: its top edge is screen row 0.
  const float d = 50.0f;
  const float halfHeight = d * std::tan(30.0f * 3.14159265f / 180.0f);
  EXPECT_NEAR(kit::WorldToScreen({0.0f, halfHeight, d}).y, 0.0f, 0.05f);
  EXPECT_NEAR(kit::WorldToScreen({0.0f, -halfHeight, d}).y, 768.0f, 0.05f);
  // Square pixels: the same distance sideways moves as far on the screen.
  EXPECT_NEAR(kit::WorldToScreen({halfHeight, 0.0f, d}).x, 512.0f + 384.0f, 0.05f);
}

TEST(WorldToScreen, DepthRunsFromNearToFarPlane) {
  kit::SetScreenSize(1024, 768);
  kit::SetCameraNearFar(1.0f, 128.0f);
  kit::SetCameraScreenCentre(512.0f, 384.0f);
  kit::SetCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  EXPECT_NEAR(kit::WorldToScreen({0.0f, 0.0f, 1.0f}).z, 0.0f, 1e-4f);
  EXPECT_NEAR(kit::WorldToScreen({0.0f, 0.0f, 128.0f}).z, 1.0f, 1e-4f);
  float mid = kit::WorldToScreen({0.0f, 0.0f, 10.0f}).z;
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.0f);
  EXPECT_LT(kit::WorldToScreen({0.0f, 0.0f, -5.0f}).z, 0.0f);
}

TEST(WorldToScreen, InvalidClipDistancesKeepThePreviousOnes) {
  kit::SetScreenSize(1024, 768);
  kit::SetCameraNearFar(1.0f, 128.0f);
  kit::SetCameraScreenCentre(512.0f, 384.0f);
  kit::SetCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  kit::SetCameraNearFar(0.0f, 128.0f);
  kit::SetCameraNearFar(5.0f, 2.0f);
  EXPECT_NEAR(kit::WorldToScreen({0.0f, 0.0f, 128.0f}).z, 1.0f, 1e-4f);
}

}  // namespace
