// kit_mesh_cull_test.cpp -- a kept mesh draws exactly the pixels of the same triangles streamed
// whole, from cameras that see all, part or none of it
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kit.h"

namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kTextureSize = 32;

// A rolling height field of `quads` x `quads` unit quads, six vertices each as the title's
// terrain lays them out: corners shared between quads differ in texture coordinates and colour,
// so only a merge of wholly equal vertices keeps the picture.
std::vector<kit::Vertex3D> HillMesh(int quads) {
  constexpr int kCorner[6][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 1}};
  std::vector<kit::Vertex3D> vertices;
  vertices.reserve(std::size_t(quads) * std::size_t(quads) * 6);
  for (int a = 0; a < quads; ++a) {
    for (int i = 0; i < quads; ++i) {
      for (const auto& corner : kCorner) {
        const int x = i + corner[0];
        const int z = a + corner[1];
        kit::Vertex3D v;
        v.pos = {float(x), 12.0f + 10.0f * std::sin(float(x) * 0.13f) * std::cos(float(z) * 0.09f),
                 float(z)};
        v.norm = {std::sin(float(x) * 0.3f), 1.0f, std::cos(float(z) * 0.2f)};
        v.dif = kit::PackColour8(128 + (i * 37 + corner[0] * 90) % 128,
                                 128 + (a * 53 + corner[1] * 70) % 128, 160 + (i + a) % 96, 200);
        v.u = float(corner[0]);
        v.v = float(1 - corner[1]);
        vertices.push_back(v);
      }
    }
  }
  return vertices;
}

// A second, half-transparent sheet above the hills, put after them in the same list: with the
// depth test off its triangles must still land after the hills' and in their own order.
void AddSheet(std::vector<kit::Vertex3D>* vertices, int quads) {
  const float y = 18.0f;
  const float far = float(quads);
  const kit::Colour8 colour = kit::PackColour8(40, 90, 255, 110);
  const float corners[6][2] = {{0, far}, {far, far}, {0, 0}, {far, 0}, {0, 0}, {far, far}};
  for (const auto& c : corners) {
    kit::Vertex3D v;
    v.pos = {c[0], y, c[1]};
    v.norm = {0.0f, 1.0f, 0.0f};
    v.dif = colour;
    v.u = c[0] / far;
    v.v = c[1] / far;
    vertices->push_back(v);
  }
}

// Small camera-facing panels of 8 x 8 quads each for a camera at the origin looking along +z:
// one just beyond the near plane, one just before the far plane, and slivers reaching a few
// pixels in over each edge of the screen, with twins wholly outside just beyond those edges.
struct Panel {
  float x, y, z;  // centre
  float halfW, halfH;
};
constexpr float kNear = 1.0f;
constexpr float kFar = 128.0f;
// At depth 10 the screen spans this far either side of the centre (60 degrees high, 4:3).
constexpr float kEdgeX = 7.6980f;
constexpr float kEdgeY = 5.7735f;
const Panel kPanels[] = {
    {-0.2f, 0.2f, kNear + 0.01f, 0.1f, 0.1f},   // just beyond the near plane
    {-0.2f, -0.2f, kNear - 0.01f, 0.1f, 0.1f},  // just before it
    {20.0f, -20.0f, kFar - 0.05f, 10.0f, 10.0f},
    {-20.0f, -20.0f, kFar + 0.05f, 10.0f, 10.0f},
    {-kEdgeX - 1.0f + 0.05f, 1.0f, 10.0f, 1.0f, 1.0f},  // slivers in view
    {kEdgeX + 1.0f - 0.05f, 2.0f, 10.0f, 1.0f, 1.0f},
    {-1.0f, kEdgeY + 1.0f - 0.05f, 10.0f, 1.0f, 1.0f},
    {2.0f, -kEdgeY - 1.0f + 0.05f, 10.0f, 1.0f, 1.0f},
    {-kEdgeX - 1.0f - 0.01f, -2.0f, 10.0f, 1.0f, 1.0f},  // twins just outside
    {kEdgeX + 1.0f + 0.01f, -1.0f, 10.0f, 1.0f, 1.0f},
    {-3.0f, kEdgeY + 1.0f + 0.01f, 10.0f, 1.0f, 1.0f},
    {3.0f, -kEdgeY - 1.0f - 0.01f, 10.0f, 1.0f, 1.0f},
};

std::vector<kit::Vertex3D> PanelMesh() {
  constexpr int kSteps = 8;
  constexpr int kCorner[6][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 1}};
  std::vector<kit::Vertex3D> vertices;
  int n = 0;
  for (const Panel& panel : kPanels) {
    for (int a = 0; a < kSteps; ++a) {
      for (int i = 0; i < kSteps; ++i) {
        for (const auto& corner : kCorner) {
          const float fx = float(i + corner[0]) / kSteps;
          const float fy = float(a + corner[1]) / kSteps;
          kit::Vertex3D v;
          v.pos = {panel.x + panel.halfW * (2.0f * fx - 1.0f),
                   panel.y + panel.halfH * (2.0f * fy - 1.0f), panel.z};
          v.norm = {0.0f, 0.0f, -1.0f};
          v.dif = kit::PackColour8(90 + (n * 29) % 160, 255 - (i * 20), 80 + a * 20, 255);
          v.u = fx;
          v.v = fy;
          vertices.push_back(v);
        }
        ++n;
      }
    }
  }
  return vertices;
}

int MakeTexture() {
  const int pixels = kit::CreatePixels(kTextureSize, kTextureSize);
  for (int y = 0; y < kTextureSize; ++y) {
    for (int x = 0; x < kTextureSize; ++x) {
      kit::WritePixel(pixels, x, y, 255 - x * 5, 120 + y * 4, (x * y) % 256, 255);
    }
  }
  const int image = kit::MakeImageFromPixels(pixels);
  kit::FreePixels(pixels);
  return image;
}

enum Field { Hills, Panels };

struct View {
  Field field;
  const char* name;
  kit::Vec3 eye, target;
  float nearDist, farDist;
  float centreX, centreY;
  bool fog, lighting, depth, blended;
  bool seesMesh;  // whether the mesh covers any pixel, so that an empty picture cannot pass
};

// Cameras over the hills (x and z from 0 up to 150, heights 2 to 22), and the camera the
// panels were placed for.
// clang-format off
// field, name, eye, target, near, far, centre x, y, fog, lighting, depth, blended, sees mesh
const View kViews[] = {
    {Panels, "panels at the edges of the view volume", {0, 0, 0}, {0, 0, 1}, kNear, kFar, 512, 384, false, false, true, false, true},
    {Hills, "title flight: behind the eye and off both sides", {64, 24, 14}, {64, 28, 64}, 1, 128, 512, 384, true, false, true, false, true},
    {Hills, "far plane cuts the field", {6, 30, 6}, {120, 0, 120}, 1, 40, 512, 384, false, false, true, false, true},
    {Hills, "from high above, all in view", {64, 260, -60}, {64, 0, 64}, 1, 1000, 512, 384, false, true, true, false, true},
    {Hills, "view centre moved to a corner", {20, 40, 20}, {100, 0, 90}, 1, 128, 150, 650, true, true, true, false, true},
    {Hills, "close over the ground: the near plane slices it", {40, 22.5f, 40}, {80, 20, 41}, 2, 128, 512, 384, false, false, true, false, true},
    {Hills, "blended sheets without the depth test", {64, 60, -20}, {64, 0, 60}, 1, 200, 512, 384, false, false, false, true, true},
    {Hills, "looking away: nothing in view", {-20, 10, 64}, {-120, 10, 64}, 1, 128, 512, 384, false, false, true, false, false},
    {Hills, "field wholly beyond the far plane", {-200, 30, 64}, {0, 10, 64}, 1, 150, 512, 384, false, false, true, false, false},
};
// clang-format on

class KitMeshCull : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    kit::SetScreenSize(kScreenW, kScreenH);
    kit::SetMultisample(4);
    ASSERT_TRUE(kit::Init());
  }
  static void TearDownTestSuite() { kit::Shutdown(); }

  static void Prepare(const View& view) {
    kit::ResetDrawTarget();
    kit::ClearScreen();
    // A backdrop, so that pixels the mesh must not touch have something to keep.
    kit::SetBlend(kit::BlendOpaque, 255);
    kit::SetColourMultiplier(255, 255, 255);
    kit::DrawBox(0, 0, kScreenW, kScreenH / 2, kit::Colour(30, 60, 90), true);
    kit::SetDepthTest(view.depth);
    kit::SetDepthWrite(view.depth);
    kit::SetLighting(view.lighting);
    kit::SetFog(view.fog);
    kit::SetFogRange(5.0f, 64.0f);
    kit::SetFogColour(10, 0, 20);
    kit::SetCameraNearFar(view.nearDist, view.farDist);
    kit::SetCameraScreenCentre(view.centreX, view.centreY);
    kit::SetCamera(view.eye, view.target, {0.0f, 1.0f, 0.0f});
    if (view.blended) kit::SetBlend(kit::BlendAlpha, 255);
  }

  static std::vector<std::uint8_t> Picture() {
    kit::SetFog(false);
    kit::SetBlend(kit::BlendOpaque, 255);
    kit::Present();
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(kScreenW) * kScreenH * 3);
    for (int y = 0; y < kScreenH; ++y) {
      for (int x = 0; x < kScreenW; ++x) {
        int r = 0, g = 0, b = 0;
        kit::ReadScreenPixel(x, y, &r, &g, &b);
        rgb.push_back(std::uint8_t(r));
        rgb.push_back(std::uint8_t(g));
        rgb.push_back(std::uint8_t(b));
      }
    }
    return rgb;
  }

  static std::vector<std::uint8_t> Backdrop(const View& view) {
    Prepare(view);
    return Picture();
  }
};

// Where two pictures first differ, and how many pixels do, for the failure message.
struct Difference {
  int pixels = 0;
  int firstX = -1, firstY = -1;
};

Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Difference d;
  for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
    if (d.pixels == 0) {
      d.firstX = int(i / 3) % kScreenW;
      d.firstY = int(i / 3) / kScreenW;
    }
    ++d.pixels;
  }
  return d;
}

struct Field3D {
  Field field;
  int quads;  // for the hills
};
// Hills of both index sizes (128 quads a side have 65 536 distinct vertices, 150 have more), and
// the panels.
const Field3D kFields[] = {{Hills, 128}, {Hills, 150}, {Panels, 0}};

TEST_F(KitMeshCull, KeptMeshMatchesTheStreamedTrianglesPixelForPixel) {
  const int texture = MakeTexture();
  ASSERT_GE(texture, 0);
  for (const Field3D& field : kFields) {
    std::vector<kit::Vertex3D> vertices;
    if (field.field == Hills) {
      vertices = HillMesh(field.quads);
      AddSheet(&vertices, field.quads);
    } else {
      vertices = PanelMesh();
    }
    const int count = int(vertices.size());
    const int mesh = kit::CreateMesh(vertices.data(), count);
    ASSERT_GE(mesh, 0);
    for (const View& view : kViews) {
      if (view.field != field.field) continue;
      SCOPED_TRACE(::testing::Message() << field.quads << " quads, " << view.name);
      const std::vector<std::uint8_t> backdrop = Backdrop(view);
      Prepare(view);
      kit::DrawTriangles3D(vertices.data(), count, texture, view.blended);
      const std::vector<std::uint8_t> streamed = Picture();
      Prepare(view);
      kit::DrawMesh(mesh, texture, view.blended);
      const std::vector<std::uint8_t> kept = Picture();

      ASSERT_EQ(kept.size(), streamed.size());
      const Difference d = Compare(kept, streamed);
      EXPECT_EQ(d.pixels, 0) << "first at " << d.firstX << "," << d.firstY;
      EXPECT_EQ(Compare(streamed, backdrop).pixels > 0, view.seesMesh);
    }
    kit::FreeMesh(mesh);
  }
  kit::FreeImage(texture);
}

}  // namespace
