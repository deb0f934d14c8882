// lane.cpp -- draws the 3D lane with its notes and the lane effects, advancing the effect pools
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "play/play.h"
#include "shell/shell.h"

namespace {

constexpr int kQuadVertices = 6;
constexpr int kFloorVertices = 2 * kQuadVertices;
constexpr int kButtonVertices = kButtonCount * kQuadVertices;
constexpr int kExplosionFrames = 32;
constexpr int kPopupFrames = 64;

// Texture coordinates of the six vertices of every flat rectangle.
constexpr float kQuadU[kQuadVertices] = {0, 1, 0, 1, 0, 1};
constexpr float kQuadV[kQuadVertices] = {0, 0, 1, 1, 1, 0};

// The tint of each button's light.
constexpr int kButtonLight[kButtonCount][3] = {
    {255, 0, 0}, {255, 64, 0}, {255, 255, 0}, {0, 255, 0}, {0, 64, 255}};

kit::Vertex3D MakeVertex(float x, float y, float z, kit::Colour8 colour, float u, float v) {
  kit::Vertex3D vertex;
  vertex.pos = kit::Vec3{x, y, z};
  vertex.norm = kit::Vec3{0.0f, 0.0f, -1.0f};
  vertex.dif = colour;
  vertex.spc = kit::Colour8{};
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

// Six vertices from the six positions of a flat rectangle, in the quad pattern.
void MakeQuad(const kit::Vec3 corners[kQuadVertices], kit::Colour8 colour,
              kit::Vertex3D out[kQuadVertices]) {
  for (int i = 0; i < kQuadVertices; i++) {
    out[i] = MakeVertex(corners[i].x, corners[i].y, corners[i].z, colour, kQuadU[i], kQuadV[i]);
  }
}

// A strip along the lane from x1 (P0, P1, P5) to x2 (P2, P3, P4), z from za (P0, P2, P4) to zb.
void MakeStrip(float x1, float x2, float y, float za, float zb, kit::Colour8 colour,
               kit::Vertex3D out[kQuadVertices]) {
  const kit::Vec3 corners[kQuadVertices] = {{x1, y, za}, {x1, y, zb}, {x2, y, za},
                                            {x2, y, zb}, {x2, y, za}, {x1, y, zb}};
  MakeQuad(corners, colour, out);
}

// The clock the lane is drawn at: the play clock moved by the visual offset, which draws the notes
// that much ahead for a display that shows frames late. The frame draws before it takes its own
// clock sample, so at offset 0 a note's centre crosses the line one frame after it is judged
// there; the visual calibration's proposal holds that frame.
float DrawClock() { return playState.playTime + playState.visualOffsetTicks; }

void BuildFloor(kit::Vertex3D floor[kFloorVertices]) {
  float scroll = static_cast<float>(static_cast<std::int32_t>(DrawClock()) % 300) / 600.0f;
  const kit::Colour8 white200 = kit::Colour8{255, 255, 255, 200};
  for (int q = 0; q < 2; q++) {
    float shift = 13.0f * q;
    MakeStrip(11.0f + shift, -2.0f + shift, 0.0f, 4.0f, -4.0f, white200, floor + q * 6);
  }
  for (int i = 0; i < kFloorVertices; i++) {
    floor[i].v = kQuadV[i % kQuadVertices] * 0.5f + 0.5f - scroll;
    // The far quad fades out towards its far edge.
    if (floor[i].pos.x == 24.0f) floor[i].dif.a = 0;
  }
}

void BuildButtons(kit::Vertex3D buttons[kButtonVertices]) {
  const kit::Colour8 white = kit::Colour8{255, 255, 255, 255};
  for (int b = 0; b < kButtonCount; b++) {
    float nearZ = 4.0f - 1.6f * b;
    float farZ = 2.4f - 1.6f * b;
    kit::Vertex3D* quad = buttons + b * kQuadVertices;
    MakeStrip(0.4f, -0.4f, 0.01f, nearZ, farZ, white, quad);
    float row = ButtonState[b].held != 0 ? 0.2f : 0.0f;
    for (int i = 0; i < kQuadVertices; i++) {
      quad[i].u = kQuadU[i] / 5.0f + 0.2f * b;
      quad[i].v = kQuadV[i] / 5.0f + row;
    }
  }
}

void DrawExplosions() {
  kit::SetBlend(kit::BlendAdd, 192);
  for (int i = 0; i < kLaneCount; i++) {
    if (hitBurst[i] >= kExplosionFrames) continue;
    kit::DrawImageRotated(EffectX(i), kEffectLineY, 2.0, 0.0, Assets.explosion[hitBurst[i] / 2],
                          true);
    hitBurst[i]++;
  }
  kit::SetBlend(kit::BlendOpaque, 0);
}

int WindowEnd() { return std::min(playState.horizonEnd, kMaxNotes); }

bool LaneLit(const Note& n) {
  return ButtonState[n.lane - 1].held != 0 && static_cast<double>(DrawClock()) > n.time - 4.0;
}

// The notes' spheres, bodies and bar lines are queued as one 3D batch, which the kit draws
// spheres first, then the bar lines and the bodies, each in their order. That differs from
// drawing each note in turn only where a translucent body or bar line lies in front of a later
// sphere, or a bar line and a body cross: the batch is drawn before such a note joins it.
constexpr float kNoteRadius = 0.35f;
// Inside this share of its radius every point is within the drawn ball, whose flat faces cut
// into the round one by under 4 % at 8 divisions.
constexpr float kNoteInnerShare = 0.9f;
constexpr float kBodyHalfWidth = 0.2f;
constexpr float kBodyHeight = 0.01f;
constexpr float kBarHalfWidth = 0.05f;
// How far along the lane a point's line of sight moves per unit of height: the eye stands 10 above
// the lane at x = -6; with room to spare.
constexpr float kSightSlope = 0.04f;
constexpr int kBatchBodies = 256;  // queued bodies a lane checks a sphere against

struct BodySpan {
  float x0 = 0.0f, x1 = 0.0f;
};
struct NoteBatch {
  BodySpan bodies[kButtonCount][kBatchBodies];
  int bodyCount[kButtonCount] = {};
  float bars[kMaxNotes] = {};
  int barCount = 0;
  float bodyLo = 0.0f, bodyHi = 0.0f;  // the span of every queued body
  bool anyBody = false;
};
NoteBatch noteBatch;

void FlushNotes() {
  kit::FlushBatch3D();
  for (int& count : noteBatch.bodyCount) count = 0;
  noteBatch.barCount = 0;
  noteBatch.anyBody = false;
}

// How far beyond the ball a line of sight over it can reach the lane, at a centre x.
float SightReach(float x) { return kSightSlope * (std::fabs(x + 6.0f) + 2.0f) + 0.05f; }

// True when a queued body could show in front of a ball at c: it is neither within the drawn
// ball nor out of its reach along the lane.
bool BodyBeforeBall(const BodySpan& body, float c) {
  if (body.x1 < c - kNoteRadius - SightReach(c) || body.x0 > c + kNoteRadius) return false;
  const float inner = kNoteRadius * kNoteInnerShare;
  const float side = kBodyHalfWidth * kBodyHalfWidth + kBodyHeight * kBodyHeight;
  const float far = std::max(std::fabs(body.x0 - c), std::fabs(body.x1 - c));
  return far * far + side >= inner * inner;
}

bool BallMeetsBatch(int b, float c) {
  const float reach = kNoteRadius + SightReach(c);
  for (int i = 0; i < noteBatch.barCount; i++) {
    if (std::fabs(noteBatch.bars[i] - c) <= reach + kBarHalfWidth) return true;
  }
  for (int i = 0; i < noteBatch.bodyCount[b]; i++) {
    if (BodyBeforeBall(noteBatch.bodies[b][i], c)) return true;
  }
  return noteBatch.bodyCount[b] == kBatchBodies;
}

// A bar line and a body cross where their spans along the lane meet.
bool Crosses(float lo, float hi, float bar) {
  const float margin = kBarHalfWidth + 0.01f * (std::fabs(bar + 6.0f) + 2.0f) + 0.05f;
  return bar + margin >= lo && bar - margin <= hi;
}

bool BodyMeetsBars(float lo, float hi) {
  for (int i = 0; i < noteBatch.barCount; i++) {
    if (Crosses(lo, hi, noteBatch.bars[i])) return true;
  }
  return false;
}

void QueueBody(int b, float lo, float hi) {
  if (!noteBatch.anyBody) {
    noteBatch.bodyLo = lo;
    noteBatch.bodyHi = hi;
  }
  noteBatch.bodyLo = std::min(noteBatch.bodyLo, lo);
  noteBatch.bodyHi = std::max(noteBatch.bodyHi, hi);
  noteBatch.anyBody = true;
  noteBatch.bodies[b][noteBatch.bodyCount[b]++] = BodySpan{lo, hi};
}

void DrawNoteBodies() {
  kit::Vertex3D quad[kQuadVertices];
  kit::BeginBatch3D();
  FlushNotes();
  for (int k = playState.firstLive; k < WindowEnd(); k++) {
    const Note& n = chart.notes[k];
    float head = LaneX(n.time, 0, DrawClock(), LaneSpeed());
    if (n.lane == 0) {
      if (noteBatch.anyBody && Crosses(noteBatch.bodyLo, noteBatch.bodyHi, head)) FlushNotes();
      MakeStrip(head - 0.05f, head + 0.05f, 0.02f, -5.0f, 5.0f, kit::Colour8{255, 255, 255, 255},
                quad);
      // The last vertex sits a hair higher, as the bar line has always been drawn.
      quad[5].pos.y = 0.021f;
      kit::DrawTriangles3D(quad, kQuadVertices, Assets.barLine, true);
      noteBatch.bars[noteBatch.barCount++] = head;
      continue;
    }
    if (n.lane > kLaneCount) continue;
    int b = n.lane - 1;
    bool lit = LaneLit(n);
    float z = LaneZ(n.lane);
    if (n.unhit != 0) {
      if (BallMeetsBatch(b, head)) FlushNotes();
      kit::DrawSphere3D(kit::Vec3{head, 0.0f, z}, kNoteRadius, 8,
                        lit ? LaneColourLight[b] : LaneColour[b], true);
    }
    if (n.length != 0) {
      float tail = LaneX(n.time, n.length, DrawClock(), LaneSpeed());
      const float lo = std::min(head, tail), hi = std::max(head, tail);
      if (BodyMeetsBars(lo, hi) || noteBatch.bodyCount[b] == kBatchBodies) FlushNotes();
      MakeStrip(tail, head, 0.01f, z + 0.2f, z - 0.2f,
                lit ? LaneVertexColourLight[b] : LaneVertexColour[b], quad);
      kit::DrawTriangles3D(quad, kQuadVertices, Assets.longNoteBody, true);
      QueueBody(b, lo, hi);
    }
  }
  kit::EndBatch3D();
}

void DrawSparks() {
  for (Spark& s : playEffects.sparks) {
    if (s.x > 800.0f) s.kind = -1;
    if (s.kind < 0 || s.kind >= kLaneCount) continue;
    double angle = (5 + s.kind) * kPi / 180.0;
    s.x += static_cast<float>(16.0 * std::cos(angle));
    s.y += static_cast<float>(16.0 * std::sin(angle));
    kit::DrawImageF(s.x, s.y, Assets.star, true);
  }
}

void DrawButtonLights() {
  for (int i = 0; i < kButtonCount; i++) {
    kit::SetColourMultiplier(kButtonLight[i][0], kButtonLight[i][1], kButtonLight[i][2]);
    if (ButtonState[i].held == 0) continue;
    kit::SetBlend(kit::BlendAdd, 32);
    kit::DrawImageRotated(EffectX(i), kEffectLineY, 2.0, 0.0, Assets.buttonLight, true);
  }
  kit::SetColourMultiplier(255, 255, 255);
}

// The glows of every long note in view, gathered for one draw: all share one blend and image.
struct GlowBatch {
  kit::Vertex3D vertices[kMaxNotes * kQuadVertices];
  int counts[kMaxNotes];
  int quads = 0;
};
GlowBatch glowBatch;

// kMergedGlowDepth: at 8 glows the middle of the glow is white already (8 x 32 > 255); the demo
// levels never stack that many.
// The glow picture's rows fade in from its ends over 20 of its 128 rows, from row 0's centre.
constexpr float kGlowFadeStart = 0.5f / 128.0f;
constexpr float kGlowFadeEnd = 20.5f / 128.0f;
// The merged layer steps along the lane no finer than this.
constexpr float kMergedGlowStep = 1.0f / 64.0f;
// Where a glow's brightness starts or stops rising or falling, or it begins or ends.
struct GlowEdge {
  float x = 0.0f;
  float slope = 0.0f;  // change of the brightness's slope along the lane
  int depth = 0;       // glows begun (+1) or ended (-1)
};
// One lane's glows, in the order of their notes, and the merged layers of them.
struct GlowLane {
  float lo[kMaxNotes] = {};
  float hi[kMaxNotes] = {};
  bool layered[kMaxNotes] = {};  // drawn in a merged layer
  int count = 0;
};
// The layers grow only when a chart stacks its glows that deep.
struct MergedGlows {
  GlowLane lanes[kLaneCount];
  std::vector<GlowEdge> edges;
  std::vector<float> xs, sums;  // the points kept along one run and the sums there
  std::vector<kit::Vertex3D> vertices;
  std::vector<float> quadSums;  // each quad's sums at its far and near ends
  int quads = 0;
  float peak = 0.0f;  // the brightest sum of any layer, in glows
};
MergedGlows merged;

// The edges of glows first..last-1 of a lane (spans lo - 2 to hi + 2), sorted along the lane.
int GlowEdges(const GlowLane& lane, int first, int last) {
  merged.edges.clear();
  for (int g = first; g < last; g++) {
    const float a = lane.lo[g] - 2.0f, b = lane.hi[g] + 2.0f, length = b - a;
    const float rise = 1.0f / ((kGlowFadeEnd - kGlowFadeStart) * length);
    merged.edges.push_back(GlowEdge{a, 0.0f, 1});
    merged.edges.push_back(GlowEdge{a + kGlowFadeStart * length, rise, 0});
    merged.edges.push_back(GlowEdge{a + kGlowFadeEnd * length, -rise, 0});
    merged.edges.push_back(GlowEdge{b - kGlowFadeEnd * length, -rise, 0});
    merged.edges.push_back(GlowEdge{b - kGlowFadeStart * length, rise, 0});
    merged.edges.push_back(GlowEdge{b, 0.0f, -1});
  }
  std::sort(merged.edges.begin(), merged.edges.end(),
            [](const GlowEdge& p, const GlowEdge& q) { return p.x < q.x; });
  return static_cast<int>(merged.edges.size());
}

// The most glows that overlap at one point among n sorted edges.
int GlowDepth(int n) {
  int depth = 0, most = 0;
  for (int i = 0; i < n; i++) {
    depth += merged.edges[i].depth;
    most = std::max(most, depth);
  }
  return most;
}

// The sum of the glows' brightness along the lane at the sorted edges, kept at steps of at least
// kMergedGlowStep (and at the last): returns how many points were kept in merged.xs and sums.
int GlowSums(int n) {
  float sum = 0.0f, slope = 0.0f, at = merged.edges[0].x;
  merged.xs.clear();
  merged.sums.clear();
  for (int i = 0; i < n; i++) {
    const GlowEdge& e = merged.edges[i];
    sum = std::max(0.0f, sum + slope * (e.x - at));
    at = e.x;
    slope += e.slope;
    if (merged.xs.empty() || i == n - 1 || e.x - merged.xs.back() >= kMergedGlowStep) {
      merged.xs.push_back(e.x);
      merged.sums.push_back(i == n - 1 ? 0.0f : sum);
    }
  }
  return static_cast<int>(merged.xs.size());
}

// The merged layer of glows first..last-1 of lane b: a strip of quads along the lane whose
// alpha follows the sum of their brightness, scaled to the brightest sum at the draw.
void AddMergedGlows(GlowLane& lane, int first, int last, int b) {
  const int n = GlowEdges(lane, first, last);
  if (GlowDepth(n) < kMergedGlowDepth) return;
  for (int g = first; g < last; g++) lane.layered[g] = true;
  const int points = GlowSums(n);
  const float z = LaneZ(b + 1);
  for (int i = 0; i + 1 < points; i++) {
    // x1 (vertices 0, 1, 5) is the farther point, as in a glow's own quad; the middle row of the
    // picture is the glow's full brightness across the lane.
    kit::Vertex3D quad[kQuadVertices];
    MakeStrip(merged.xs[i + 1], merged.xs[i], 0.02f, z + 2.0f, z - 2.0f, LaneVertexColour[b], quad);
    for (kit::Vertex3D& v : quad) v.v = 0.5f;
    merged.vertices.insert(merged.vertices.end(), quad, quad + kQuadVertices);
    merged.quadSums.push_back(merged.sums[i + 1]);
    merged.quadSums.push_back(merged.sums[i]);
    merged.peak = std::max({merged.peak, merged.sums[i], merged.sums[i + 1]});
    merged.quads++;
  }
}

// Each lane's glows in runs that overlap, the deep ones merged into one layer.
void GatherGlows() {
  for (int b = 0; b < kLaneCount; b++) {
    GlowLane& lane = merged.lanes[b];
    int first = 0;
    float reach = 0.0f;
    for (int g = 0; g < lane.count; g++) {
      // Glows g and on start a new run where none before reaches them.
      if (g > first && lane.lo[g] - 2.0f > reach) {
        AddMergedGlows(lane, first, g, b);
        first = g;
      }
      reach = g == first ? lane.hi[g] + 2.0f : std::max(reach, lane.hi[g] + 2.0f);
    }
    if (lane.count > 0) AddMergedGlows(lane, first, lane.count, b);
  }
}

// The merged layers in one draw, each point's alpha its sum over the brightest.
void DrawMergedGlows() {
  if (merged.quads == 0 || !(merged.peak > 0.0f)) return;
  for (int q = 0; q < merged.quads; q++) {
    for (int v = 0; v < kQuadVertices; v++) {
      const bool far = v == 0 || v == 1 || v == 5;
      const float share = std::min(1.0f, merged.quadSums[q * 2 + (far ? 0 : 1)] / merged.peak);
      merged.vertices[q * kQuadVertices + v].dif.a =
          static_cast<std::uint8_t>(std::lround(share * 255.0f));
    }
  }
  kit::SetGain3D(merged.peak);
  kit::DrawTriangles3D(merged.vertices.data(), merged.quads * kQuadVertices, Assets.longNoteGlow,
                       true);
  kit::SetGain3D(0.0f);
}

void DrawNoteGlows() {
  glowBatch.quads = 0;
  merged.quads = 0;
  merged.peak = 0.0f;
  merged.vertices.clear();
  merged.quadSums.clear();
  for (GlowLane& lane : merged.lanes) lane.count = 0;
  for (int k = playState.firstLive; k < WindowEnd(); k++) {
    const Note& n = chart.notes[k];
    if (n.lane < 1 || n.lane > kLaneCount) continue;
    kit::SetBlend(kit::BlendAdd, 32);
    if (n.length == 0) continue;
    float head = LaneX(n.time, 0, DrawClock(), LaneSpeed());
    float tail = LaneX(n.time, n.length, DrawClock(), LaneSpeed());
    GlowLane& lane = merged.lanes[n.lane - 1];
    lane.lo[lane.count] = head;
    lane.hi[lane.count] = tail;
    lane.layered[lane.count++] = false;
  }
  GatherGlows();
  // The glows left out of the layers, each its own quad, in the order of their notes.
  int next[kLaneCount] = {};
  for (int k = playState.firstLive; k < WindowEnd(); k++) {
    const Note& n = chart.notes[k];
    if (n.lane < 1 || n.lane > kLaneCount || n.length == 0) continue;
    const int b = n.lane - 1;
    const int g = next[b]++;
    if (merged.lanes[b].layered[g]) continue;
    const float z = LaneZ(n.lane);
    MakeStrip(merged.lanes[b].hi[g] + 2.0f, merged.lanes[b].lo[g] - 2.0f, 0.02f, z + 2.0f, z - 2.0f,
              LaneVertexColour[b], glowBatch.vertices + glowBatch.quads * kQuadVertices);
    glowBatch.counts[glowBatch.quads++] = kQuadVertices;
  }
  // The glows lie in one plane: writing depth among themselves, overlapping ones would fight
  // over it, each hiding parts of the others. Added up they keep what additive blending keeps.
  kit::SetDepthWrite(false);
  kit::DrawTriangleRuns3D(glowBatch.vertices, glowBatch.counts, glowBatch.quads,
                          Assets.longNoteGlow, true);
  DrawMergedGlows();
  kit::SetDepthWrite(true);
}

void DrawPopups() {
  for (JudgePopup& p : playEffects.judgePopups) {
    if (p.timer >= kPopupFrames) p.grade = -1;
    if (p.grade < 0 || p.grade >= 6) continue;
    p.timer++;
    kit::SetBlend(kit::BlendAlpha, std::min((kPopupFrames - p.timer) * 8, 255));
    kit::DrawImageRotated(EffectX(p.lane), (319 - p.timer) * 2, 1.0, 0.0,
                          Assets.gradePopups[p.grade], true);
  }
}

}  // namespace

int DeepestGlowStack(float speed) {
  for (GlowLane& lane : merged.lanes) lane.count = 0;
  for (int k = 0; k < chart.lineCount; k++) {
    const Note& n = chart.notes[k];
    if (n.lane < 1 || n.lane > kLaneCount || n.length == 0) continue;
    GlowLane& lane = merged.lanes[n.lane - 1];
    lane.lo[lane.count] = LaneX(n.time, 0, 0.0f, speed);
    lane.hi[lane.count++] = LaneX(n.time, n.length, 0.0f, speed);
  }
  int deepest = 0;
  for (const GlowLane& lane : merged.lanes) {
    if (lane.count > 0) deepest = std::max(deepest, GlowDepth(GlowEdges(lane, 0, lane.count)));
  }
  for (GlowLane& lane : merged.lanes) lane.count = 0;
  return deepest;
}

float LaneX(std::int32_t time, std::int32_t length, float clock, float speed) {
  float ahead = clock - static_cast<float>(time) - static_cast<float>(length);
  float x = speed * ahead;
  x = x / -60.0f;
  x = x / 0.1f;
  x = x / 100.0f;
  return x;
}

float LaneZ(int lane) { return static_cast<float>(lane - 3) * 4.0f / -2.5f; }

void DrawLane() {
  kit::SetCamera(kit::Vec3{-6.0f, 10.0f, 0.0f}, kit::Vec3{19.0f, 0.0f, 0.0f},
                 kit::Vec3{0.0f, 1.0f, 0.0f});
  kit::Vertex3D floor[kFloorVertices];
  BuildFloor(floor);
  kit::Vertex3D buttons[kButtonVertices];
  BuildButtons(buttons);

  kit::SetClip(32, 32, 737, 737);
  kit::DrawTriangles3D(buttons, kButtonVertices, ButtonCapsImage(), true);
  DrawExplosions();
  DrawNoteBodies();
  kit::DrawTriangles3D(floor, kFloorVertices, Assets.laneFloor, true);
  DrawSparks();
  DrawButtonLights();
  DrawNoteGlows();

  kit::SetColourMultiplier(255, 255, 255);
  kit::SetBlend(kit::BlendOpaque, 0);
  kit::ResetClip();
  kit::DrawLine(32, kEffectLineY, 736, kEffectLineY, kit::Colour(255, 255, 255), 1);
  DrawPopups();
}
