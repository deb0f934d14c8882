// title.cpp -- the title scene: a flight over the foggy terrain, motes, sparks around the emblem,
// the swinging logo, the start prompt and the volume setting.
#include <algorithm>
#include <cmath>
#include <vector>

#include "shell/shell.h"

TitleState titleState;
TitleSpark TitleSparks[kTitleSparks];
int TitleScreenshot = -1;

namespace {

// The motes' degrees-to-radians factor keeps its short form: a pi of six decimals, not kPi.
constexpr double kMotePi = 3.141592;
constexpr int kCameraPhaseFrames = 600;
constexpr int kSparkCycle = 300;
constexpr int kSparkBurstFrames = 8;
constexpr int kStartFrame = 60;
constexpr int kFlashEnd = 90;

// Built behind the white of each visit from the boot's heights. The kit keeps the mesh; the
// vertices stay here only where it could not (4 MiB).
std::vector<kit::Vertex3D> terrainVertices;
int terrainMesh = -1;

// The Volume text: "Volume:%d ⇔で変更" in Shift-JIS.
constexpr const char* kVolumeFormat = "Volume:%d \x81\xcc\x82\xc5\x95\xcf\x8d\x58";

void SpawnMote(TitleParticle& p, bool atBottom) {
  p.x = static_cast<float>(GameRandom() % 1152 - 64);
  if (atBottom) {
    p.y = 784.0f;
  } else {
    p.y = static_cast<float>(GameRandom() % kScreenHeight);
  }
  p.size = static_cast<float>(GameRandom() % 4 + 6);
  p.direction = (GameRandom() % 20 - 105) * kMotePi / 180;
}

void DrawTerrain() {
  kit::SetFog(true);
  // The camera never goes under the ground: the faces turned away from it are hidden anyway.
  kit::SetCullBackFaces(true);
  if (terrainMesh != -1) {
    kit::DrawMesh(terrainMesh, Assets.terrainTexture, false);
  } else {
    kit::DrawTriangles3D(terrainVertices.data(), static_cast<int>(terrainVertices.size()),
                         Assets.terrainTexture, false);
  }
  kit::SetCullBackFaces(false);
  kit::SetFog(false);
}

void PlaceCamera(int frame) {
  const TitleCamera cam = TitleCameraAt(frame, titleState.titleTime);
  const float h = TerrainHeightAt(TerrainHeights, cam.eyeX, cam.eyeZ);
  kit::SetCamera({cam.eyeX, 25 * h + 2, cam.eyeZ}, {cam.targetX, 25 * h + 8, cam.targetZ},
                 {0, 1, 0});
}

void MoveMotes() {
  for (TitleParticle& p : titleState.particles) {
    if (p.y < -8) {
      SpawnMote(p, true);
      continue;
    }
    kit::DrawImageStretchedF(p.x, p.y, p.x + p.size, p.y + p.size, Assets.glowSprites[0], true);
    p.x = static_cast<float>(p.x + std::cos(p.direction));
    p.y = static_cast<float>(p.y + std::sin(p.direction));
  }
}

void BurstSparks(int frame) {
  const int m = frame % kSparkCycle;
  if (m >= kSparkBurstFrames) return;
  for (int i = 4 * m; i < 4 * m + 4; ++i) {
    TitleSpark& s = TitleSparks[i];
    s.speed = static_cast<float>((GameRandom() % 16) * 0.125);
    s.scale = static_cast<float>((GameRandom() % 4) * 0.125 + 0.8);
    s.direction = (GameRandom() % 360) * kPi / 180;
    s.angle = (GameRandom() % 360) * kPi / 180;
    s.spin = (GameRandom() % 16) / 180.0;
    s.red = GameRandom() % 256;
    s.green = GameRandom() % 256;
    s.blue = GameRandom() % 256;
    s.x = 512;
    s.y = 200;
    s.life = 400;
  }
}

void MoveSparks() {
  for (TitleSpark& s : TitleSparks) {
    if (s.life < 0) continue;
    kit::SetBlend(kit::BlendAlpha, std::min(s.life, 255));
    kit::SetColourMultiplier(s.red, s.green, s.blue);
    kit::DrawImageRotatedF(s.x, s.y, s.scale, s.angle, Assets.glowSprites[1], true);
    s.x = static_cast<float>(s.x + std::cos(s.direction) * s.speed);
    s.y = static_cast<float>(s.y + std::sin(s.direction) * s.speed);
    s.life -= 2;
    s.angle += s.spin;
  }
}

void DrawEmblem(int frame) {
  kit::DrawImageRotated(512, 200, 0.8, 4 * titleState.titleTime, Assets.emblem, true);
  const int m = frame % kSparkCycle;
  for (int b = 0; b < 3; ++b) {
    const int off = 66 + 6 * b;
    if (m < off - 60 || m > off) continue;
    kit::SetBlend(kit::BlendAdd, ((6 * b + 6 - m) * 128 / 60 + 128) / (b + 1));
    const double scale = (m - off + 60) * (b + 1) / 400.0 + 0.9;
    kit::DrawImageRotatedF(512, 200, scale, 4 * titleState.titleTime, Assets.emblem, true);
  }
  kit::SetBlend(kit::BlendOpaque, 0);
}

void ChangeVolume() {
  if (kit::CheckKey(kit::KeyLeft) == 1) {
    Settings.volume = std::max(Settings.volume - 1, 0);
    SetSharedSoundVolumes(Settings.volume);
  }
  if (kit::CheckKey(kit::KeyRight) == 1) {
    Settings.volume = std::min(Settings.volume + 1, 255);
    SetSharedSoundVolumes(Settings.volume);
  }
}

void DrawLogo(int frame) {
  if (frame < kFlashEnd) {
    const double theta = (frame - kFlashEnd) * kPi / 180;
    kit::DrawImageF(static_cast<float>(1024 - 738 * std::cos(theta)),
                    static_cast<float>(164 - 738 * std::sin(theta)), Assets.logoBottom, true);
    kit::DrawImageF(static_cast<float>(405 * std::cos(theta) - 183),
                    static_cast<float>(405 * std::sin(theta) + 36), Assets.logoTop, true);
    return;
  }
  const double rho = 7 * std::cos(frame * kPi / 180) * kPi / 180;
  kit::DrawImageRotated(542, 256, 1.0, -rho, Assets.logoBottom, true);
  kit::DrawImageRotated(478, 128, 1.0, rho, Assets.logoTop, true);
}

void StartIfAsked(int frame) {
  const bool arrow = kit::CheckKey(kit::KeyLeft) == 1 || kit::CheckKey(kit::KeyRight) == 1;
  if (kit::CheckAnyInput() == 0 || arrow || frame <= kStartFrame) return;
  // A picture the select did not free yet would otherwise be lost. The select marks a freed
  // picture with 0 and the program starts with -1: neither may be freed again.
  if (TitleScreenshot > 0) kit::FreeImage(TitleScreenshot);
  TitleScreenshot = kit::MakeScreenImage(kScreenWidth, kScreenHeight, false);
  kit::CaptureScreen(0, 0, kScreenWidth, kScreenHeight, TitleScreenshot);
  // The select shows the capture, never the title's own pictures.
  LeaveTitlePictures();
  SceneCode = SceneSelectInit;
  kit::StopSound(Assets.soundTitle);
}

}  // namespace

namespace {

// The quads are laid out in square tiles of this many on a side, so that each run of triangles
// the kit boxes for skipping what is out of view is compact (8 x 8 quads: the kit's runs of 128).
constexpr int kTerrainTile = 8;

// The six vertices of quad (i, a), whose corner (0, 0) is grid point (i, a).
void BuildTerrainQuad(const float heights[kTerrainSize][kTerrainSize], int i, int a,
                      kit::Vertex3D out[6]) {
  // Corner offsets (dx, dz) and texture coordinates of the six vertices of a quad.
  constexpr int kCorner[6][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 1}};
  constexpr float kUv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};
  for (int c = 0; c < 6; ++c) {
    const int x = i + kCorner[c][0];
    const int z = a + kCorner[c][1];
    kit::Vertex3D& v = out[c];
    v.pos = {static_cast<float>(x), 25 * heights[x][z], static_cast<float>(z)};
    v.norm = {0, 0, -1};
    v.dif = {255, 255, 255, 255};
    v.spc = {0, 0, 0, 0};
    v.u = kUv[c][0];
    v.v = kUv[c][1];
  }
}

}  // namespace

void BuildTerrainVertices(const float heights[kTerrainSize][kTerrainSize],
                          kit::Vertex3D out[kTerrainVertices]) {
  int n = 0;
  for (int tileA = 0; tileA < kTerrainQuads; tileA += kTerrainTile) {
    for (int tileI = 0; tileI < kTerrainQuads; tileI += kTerrainTile) {
      const int endA = std::min(tileA + kTerrainTile, kTerrainQuads);
      const int endI = std::min(tileI + kTerrainTile, kTerrainQuads);
      for (int a = tileA; a < endA; ++a) {
        for (int i = tileI; i < endI; ++i) {
          BuildTerrainQuad(heights, i, a, out + n);
          n += 6;
        }
      }
    }
  }
}

float TerrainHeightAt(const float heights[kTerrainSize][kTerrainSize], float x, float z) {
  // The camera paths stay inside the map; the clamp only guards the table's edges.
  const int ix = std::clamp(static_cast<int>(std::floor(x)), 0, kTerrainSize - 2);
  const int iz = std::clamp(static_cast<int>(std::floor(z)), 0, kTerrainSize - 2);
  const float fx = x - ix;
  const float fz = z - iz;
  const float a = heights[ix][iz] + fx * (heights[ix + 1][iz] - heights[ix][iz]);
  const float b = heights[ix][iz + 1] + fx * (heights[ix + 1][iz + 1] - heights[ix][iz + 1]);
  return a + fz * (b - a);
}

TitleCamera TitleCameraAt(int frame, double t) {
  const int phase = (frame / kCameraPhaseFrames) % 4;
  const int f = frame % kCameraPhaseFrames;
  const double s = f * 0.10666667 / 10;
  const double u = 64 + (kCameraPhaseFrames - 1 - f) * 0.10666667 / 10;
  TitleCamera cam;
  switch (phase) {
    case 0:
      cam.eyeX = static_cast<float>(64 + 50 * std::cos(t));
      cam.eyeZ = static_cast<float>(64 + 50 * std::sin(t));
      cam.targetX = 64;
      cam.targetZ = 64;
      break;
    case 1:
      cam.eyeX = cam.eyeZ = static_cast<float>(s);
      cam.targetX = cam.targetZ = static_cast<float>(s + 100);
      break;
    case 2:
      cam.eyeX = static_cast<float>(64 + 25 * std::cos(-t));
      cam.eyeZ = static_cast<float>(64 + 25 * std::sin(-t));
      cam.targetX = static_cast<float>(cam.eyeX - 100 * std::cos(-t - kPi / 6));
      cam.targetZ = static_cast<float>(cam.eyeZ - 100 * std::sin(-t - kPi / 6));
      break;
    default:
      cam.eyeX = cam.eyeZ = static_cast<float>(u);
      cam.targetX = static_cast<float>(u);
      cam.targetZ = static_cast<float>(u + 100);
      break;
  }
  return cam;
}

void BuildTitleTerrain() {
  terrainVertices.assign(kTerrainVertices, kit::Vertex3D{});
  BuildTerrainVertices(TerrainHeights, terrainVertices.data());
  kit::FreeMesh(terrainMesh);
  terrainMesh = kit::CreateMesh(terrainVertices.data(), kTerrainVertices);
  if (terrainMesh != -1) std::vector<kit::Vertex3D>().swap(terrainVertices);
}

void FreeTitleTerrain() {
  kit::FreeMesh(terrainMesh);
  terrainMesh = -1;
  std::vector<kit::Vertex3D>().swap(terrainVertices);
}

bool TitleTerrainBuilt() { return terrainMesh != -1 || !terrainVertices.empty(); }

void TitleInit() {
  kit::SetFogRange(5.0f, 64.0f);
  kit::SetFogColour(0, 0, 0);
  kit::SetCameraScreenCentre(512, 384);
  titleState = TitleState{};
  for (TitleParticle& p : titleState.particles) SpawnMote(p, false);
}

void TitleStep() {
  const int frame = titleState.frame;
  // Leaving the title captures the screen. The renderer readies that here, where the white flash
  // hides the short pause, and not in the frame of the key press.
  if (frame == 1) kit::PrepareScreenCapture();
  titleState.titleTime += 0.0005;
  PlaceCamera(frame);
  DrawTerrain();
  // The sky as if drawn first: behind the terrain, only where the terrain leaves it showing.
  kit::DrawImageBehind(0, 0, Assets.titleSky);

  kit::SetBlend(kit::BlendAdd, 255);
  MoveMotes();
  BurstSparks(frame);
  MoveSparks();
  kit::SetColourMultiplier(255, 255, 255);
  kit::SetBlend(kit::BlendOpaque, 0);

  kit::DrawImage(0, 0, Assets.titleVignette, true);
  DrawEmblem(frame);

  kit::DrawImage(384, 672, Assets.startPrompt, true);
  kit::DrawImageRotated(416, 704, 1.0, 8 * titleState.titleTime, Assets.startCursor, true);
  kit::DrawImageRotated(608, 704, 1.0, kPi - 8 * titleState.titleTime, Assets.startCursor, true);
  // Its font is made behind the white of the first frames; until then the kit's default face
  // would be opened to stand in.
  if (Assets.font24 != -1) {
    kit::DrawFormatText(8, 712, kit::Colour(255, 255, 255), Assets.font24, kVolumeFormat,
                        static_cast<int>(Settings.volume));
  }
  ChangeVolume();

  if (frame <= kFlashEnd) {
    kit::SetBlend(kit::BlendAdd, std::min((kFlashEnd - frame) * 255 / 30, 255));
    kit::DrawBox(0, 0, kScreenWidth, kScreenHeight, kit::Colour(255, 255, 255), true);
    kit::SetBlend(kit::BlendOpaque, 0);
  }
  DrawLogo(frame);
  StartIfAsked(frame);

  if (frame == kStartFrame) kit::PlaySound(Assets.soundTitle, kit::PlayLoop, true);
  if (frame == 30) kit::PlaySound(Assets.soundOpening, kit::PlayOnce, true);
  titleState.frame = frame + 1;
}
