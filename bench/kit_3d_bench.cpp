// kit_3d_bench.cpp -- frame and submission times of the title's terrain and a busy lane frame
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "kit.h"

namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
constexpr int kTerrainSize = 128;  // height samples per side
constexpr int kTerrainQuads = kTerrainSize - 1;
constexpr int kTerrainVertices = kTerrainQuads * kTerrainQuads * 6;  // 96 774
constexpr int kLaneNotes = 300;

// The kit on the scripted driver with the game's 3D set-up, started once for all benchmarks.
struct Bench3D {
  bool ready = false;
  int stone = -1;
  int floorImage = -1;
  std::vector<kit::Vertex3D> terrain;
  int terrainMesh = -1;
};

kit::Vertex3D TerrainVertex(float x, float y, float z, float u, float v) {
  kit::Vertex3D vertex;
  vertex.pos = {x, y, z};
  vertex.norm = {0.0f, 0.0f, -1.0f};
  vertex.dif = kit::Colour8{255, 255, 255, 255};
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

// Rolling hills in 0..1, scaled by 25 like the title's height field.
float Height(int x, int z) {
  return 0.5f + 0.25f * std::sin(float(x) * 0.13f) * std::cos(float(z) * 0.11f) +
         0.2f * std::sin(float(x + z) * 0.05f);
}

int MakeTexture(int size, int r, int g, int b) {
  int pixels = kit::CreatePixels(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int shade = ((x * 7 + y * 13) % 32);
      kit::WritePixel(pixels, x, y, r - shade, g - shade, b - shade, 255);
    }
  }
  int image = kit::MakeImageFromPixels(pixels);
  kit::FreePixels(pixels);
  return image;
}

Bench3D& Setup() {
  static Bench3D bench;
  if (bench.ready) return bench;
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  kit::SetScreenSize(kScreenW, kScreenH);
  kit::SetMultisample(4);
  kit::Init();
  // The kit's helper threads are joined before the program's statics go.
  std::atexit(kit::Shutdown);
  kit::ResetDrawTarget();
  kit::SetDepthTest(true);
  kit::SetDepthWrite(true);
  kit::SetCameraNearFar(1.0f, 128.0f);
  kit::SetLighting(false);
  bench.stone = MakeTexture(64, 150, 140, 130);
  bench.floorImage = MakeTexture(64, 255, 255, 255);
  bench.terrain.reserve(kTerrainVertices);
  for (int a = 0; a < kTerrainQuads; ++a) {
    for (int i = 0; i < kTerrainQuads; ++i) {
      auto y = [](int x, int z) { return 25.0f * Height(x, z); };
      float x0 = float(i), x1 = float(i + 1), z0 = float(a), z1 = float(a + 1);
      bench.terrain.push_back(TerrainVertex(x0, y(i, a + 1), z1, 0, 0));
      bench.terrain.push_back(TerrainVertex(x1, y(i + 1, a + 1), z1, 1, 0));
      bench.terrain.push_back(TerrainVertex(x0, y(i, a), z0, 0, 1));
      bench.terrain.push_back(TerrainVertex(x1, y(i + 1, a), z0, 1, 1));
      bench.terrain.push_back(TerrainVertex(x0, y(i, a), z0, 0, 1));
      bench.terrain.push_back(TerrainVertex(x1, y(i + 1, a + 1), z1, 1, 0));
    }
  }
  bench.terrainMesh = kit::CreateMesh(bench.terrain.data(), kTerrainVertices);
  bench.ready = true;
  return bench;
}

// Reading a pixel waits until the frame has been rendered (and copies it back once).
void FinishFrame() {
  kit::Present();
  int r = 0, g = 0, b = 0;
  kit::ReadScreenPixel(0, 0, &r, &g, &b);
  benchmark::DoNotOptimize(r);
}

// The title's circling camera at frame f: around the middle of the terrain, looking at it.
void TitleCamera(long frame) {
  double t = 0.0005 * double(frame + 1);
  float ex = float(64.0 + 50.0 * std::cos(t)), ez = float(64.0 + 50.0 * std::sin(t));
  float h = 25.0f * Height(int(ex), int(ez));
  kit::SetCameraScreenCentre(512.0f, 384.0f);
  kit::SetCamera({ex, h + 2.0f, ez}, {64.0f, h + 8.0f, 64.0f}, {0.0f, 1.0f, 0.0f});
  kit::SetFogRange(5.0f, 64.0f);
  kit::SetFogColour(0, 0, 0);
}

// The title's second camera: flying low along the diagonal, looking ahead along it.
void FlightCamera(long frame) {
  float s = float(frame % 600) * 0.010666667f;
  float h = 25.0f * Height(int(s), int(s));
  kit::SetCameraScreenCentre(512.0f, 384.0f);
  kit::SetCamera({s, h + 2.0f, s}, {s + 100.0f, h + 8.0f, s + 100.0f}, {0.0f, 1.0f, 0.0f});
  kit::SetFogRange(5.0f, 64.0f);
  kit::SetFogColour(0, 0, 0);
}

void DrawTerrain(const Bench3D& bench, bool kept) {
  kit::SetFog(true);
  if (kept) {
    kit::DrawMesh(bench.terrainMesh, bench.stone, false);
  } else {
    kit::DrawTriangles3D(bench.terrain.data(), kTerrainVertices, bench.stone, false);
  }
  kit::SetFog(false);
}

kit::Vertex3D FloorVertex(float x, float z, std::uint8_t alpha, float u, float v) {
  kit::Vertex3D vertex = TerrainVertex(x, 0.0f, z, u, v);
  vertex.dif.a = alpha;
  return vertex;
}

// A lane frame: 300 notes as spheres spread over the five lanes and 38 units of lane, a
// long-note body every tenth note, then the floor.
void DrawLane(const Bench3D& bench, long frame) {
  kit::SetCameraScreenCentre(384.0f, 128.0f);
  kit::SetCamera({-6.0f, 10.0f, 0.0f}, {19.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  kit::SetClip(32, 32, 737, 737);
  const unsigned colours[5] = {0xFF0000u, 0xFF4000u, 0xFFFF00u, 0x00FF00u, 0x0000FFu};
  float scroll = float(frame % 60) / 60.0f;
  for (int k = 0; k < kLaneNotes; ++k) {
    int lane = k % 5;
    float z = float(lane - 2) * -1.6f;
    float x = float(k) * 38.0f / float(kLaneNotes) - scroll;
    kit::DrawSphere3D({x, 0.0f, z}, 0.35f, 8, colours[lane], true);
    if (k % 10 == 0) {
      kit::Colour8 c{255, 255, 255, 255};
      float xt = x + 1.5f;
      kit::Vertex3D body[6] = {
          TerrainVertex(xt, 0.01f, z + 0.2f, 0, 0), TerrainVertex(xt, 0.01f, z - 0.2f, 1, 0),
          TerrainVertex(x, 0.01f, z + 0.2f, 0, 1),  TerrainVertex(x, 0.01f, z - 0.2f, 1, 1),
          TerrainVertex(x, 0.01f, z + 0.2f, 0, 1),  TerrainVertex(xt, 0.01f, z - 0.2f, 1, 0)};
      for (kit::Vertex3D& v : body) v.dif = c;
      kit::DrawTriangles3D(body, 6, bench.floorImage, true);
    }
  }
  kit::Vertex3D floor[12] = {FloorVertex(11, 4, 200, 0, 0.5f), FloorVertex(11, -4, 200, 1, 0.5f),
                             FloorVertex(-2, 4, 200, 0, 1),    FloorVertex(-2, -4, 200, 1, 1),
                             FloorVertex(-2, 4, 200, 0, 1),    FloorVertex(11, -4, 200, 1, 0.5f),
                             FloorVertex(24, 4, 0, 0, 0.5f),   FloorVertex(24, -4, 0, 1, 0.5f),
                             FloorVertex(11, 4, 200, 0, 1),    FloorVertex(11, -4, 200, 1, 1),
                             FloorVertex(11, 4, 200, 0, 1),    FloorVertex(24, -4, 0, 1, 0.5f)};
  kit::DrawTriangles3D(floor, 12, bench.floorImage, true);
  kit::ResetClip();
}

// Whole frames: clear, draw, present and wait for the picture.
void BM_EmptyFrame(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    kit::ClearScreen();
    FinishFrame();
  }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_TitleTerrainFrame(benchmark::State& state) {
  Bench3D& bench = Setup();
  bool kept = state.range(0) != 0;
  long frame = 0;
  for (auto _ : state) {
    kit::ClearScreen();
    TitleCamera(frame++);
    DrawTerrain(bench, kept);
    FinishFrame();
  }
  state.SetLabel(kept ? "kept mesh" : "streamed each frame");
}
BENCHMARK(BM_TitleTerrainFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LaneFrame(benchmark::State& state) {
  Bench3D& bench = Setup();
  long frame = 0;
  for (auto _ : state) {
    kit::ClearScreen();
    DrawLane(bench, frame++);
    FinishFrame();
  }
}
BENCHMARK(BM_LaneFrame)->Unit(benchmark::kMillisecond);

// CPU time of the draw calls alone: the clock stops before the frame is presented and waited on.
// A fixed count of frames, since the untimed wait would otherwise make the run very long.
constexpr int kSubmitFrames = 40;
// The calling thread's own CPU time in seconds: on a busy machine the wall clock also counts the
// time other programs had the core.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Also reports thread_us: the drawing thread's own CPU time per frame in microseconds.
template <typename Draw>
void TimeSubmission(benchmark::State& state, Draw draw) {
  long frame = 0;
  double threadSeconds = 0.0;
  for (auto _ : state) {
    kit::ClearScreen();
    auto start = std::chrono::steady_clock::now();
    const double threadStart = ThreadSeconds();
    draw(frame++);
    threadSeconds += ThreadSeconds() - threadStart;
    auto end = std::chrono::steady_clock::now();
    FinishFrame();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["thread_us"] =
      benchmark::Counter(threadSeconds * 1e6 / double(state.iterations()));
}

void BM_TitleTerrainSubmit(benchmark::State& state) {
  Bench3D& bench = Setup();
  bool kept = state.range(0) != 0;
  TimeSubmission(state, [&](long frame) {
    TitleCamera(frame);
    DrawTerrain(bench, kept);
  });
  state.SetLabel(kept ? "kept mesh" : "streamed each frame");
}
BENCHMARK(BM_TitleTerrainSubmit)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(kSubmitFrames)
    ->Unit(benchmark::kMicrosecond);

// The same terrain seen from the flight along the diagonal, which sees less of it.
void BM_TitleFlightSubmit(benchmark::State& state) {
  Bench3D& bench = Setup();
  TimeSubmission(state, [&](long frame) {
    FlightCamera(frame * 15);
    DrawTerrain(bench, true);
  });
}
BENCHMARK(BM_TitleFlightSubmit)
    ->UseManualTime()
    ->Iterations(kSubmitFrames)
    ->Unit(benchmark::kMicrosecond);

void BM_LaneSubmit(benchmark::State& state) {
  Bench3D& bench = Setup();
  TimeSubmission(state, [&](long frame) { DrawLane(bench, frame); });
}
BENCHMARK(BM_LaneSubmit)->UseManualTime()->Iterations(kSubmitFrames)->Unit(benchmark::kMicrosecond);

// The cost of a sphere call itself: 300 spheres of the given divisions and nothing else.
void BM_SpheresSubmit(benchmark::State& state) {
  Setup();
  int divisions = int(state.range(0));
  TimeSubmission(state, [&](long frame) {
    kit::SetCameraScreenCentre(384.0f, 128.0f);
    kit::SetCamera({-6.0f, 10.0f, 0.0f}, {19.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    for (int k = 0; k < kLaneNotes; ++k) {
      float x = float(k) * 38.0f / float(kLaneNotes) - float(frame % 60) / 60.0f;
      kit::DrawSphere3D({x, 0.0f, float(k % 5 - 2) * -1.6f}, 0.35f, divisions, 0xFF0000u, true);
    }
  });
}
BENCHMARK(BM_SpheresSubmit)
    ->Arg(2)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(kSubmitFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
