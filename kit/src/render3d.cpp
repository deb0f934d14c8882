// render3d.cpp -- the 3D camera and projection, depth and fog switches, and textured triangle
// lists, kept meshes and spheres drawn into the same target as the 2D sprites, in call order
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <vector>

#include "internal.h"

namespace kit {
namespace {

// A 60 degree vertical field of view; the horizontal one follows from the target's aspect.
constexpr float kFovY = 60.0f * 3.14159265358979f / 180.0f;
// The default camera's clip distances: its eye stands about 665 units from the z = 0 plane.
constexpr float kDefaultNear = 10.0f;
constexpr float kDefaultFar = 10000.0f;
constexpr int kMaxMeshes = 256;
// Spheres are cached per division count, clamped to this range.
constexpr int kMinSphereDivisions = 2;
constexpr int kMaxSphereDivisions = 64;
// The winding that the unit sphere's outer faces have on the screen.
constexpr GLenum kSphereFrontFace = GL_CCW;
// Streaming buffer for DrawTriangles3D: refilled from the front (orphaned) when full. Every page
// of it stays resident; a frame that streams more than it holds only orphans it more often.
constexpr GLsizeiptr kStreamBytes = 256 * 1024;
// A kept mesh is cut into runs of this many triangles, in their order, each with a bounding box:
// a draw skips the runs that lie wholly outside the view. Small enough that a view over part of
// a large mesh skips most of it, large enough that testing the boxes costs little.
constexpr int kMeshChunkTriangles = 128;
constexpr int kMeshChunkIndices = kMeshChunkTriangles * 3;
// A box is skipped only when it lies outside a clip plane by this share of the size of the terms
// that make up its clip coordinates: far more than the rounding of the GPU's float arithmetic, so
// a skipped triangle could never have reached a pixel.
constexpr double kCullMargin = 1e-4;
// The most vertices that 16-bit indices can address.
constexpr std::size_t kShortIndexVertices = 65536;
// With back faces culled, a kept mesh's triangles that turn their back to the eye are left out
// before the GPU sees them, when they do by far more than this many pixels could move each of
// their corners on the screen (the GPU snaps corners to a fraction of a pixel, and rounds its
// float arithmetic): the GPU would cull every one of them.
constexpr double kFacingSlackPixels = 1.0 / 16.0;

// Vertex attribute slots shared by the shader and every vertex array.
enum Attrib : GLuint {
  AttribPos = 0,
  AttribNorm = 1,
  AttribDif = 2,
  AttribUv = 3,
  AttribPlace = 4,  // constant: a sphere's centre and radius
  AttribTint = 5,   // constant: a sphere's colour
};

static_assert(sizeof(Vertex3D) == 40, "Vertex3D is uploaded as it lies in memory");

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNorm;
layout(location = 2) in vec4 aDif;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aPlace;
layout(location = 5) in vec4 aTint;
uniform mat4 uView;
uniform mat4 uProj;
uniform vec4 uTexRect;
uniform bool uLighting;
uniform vec3 uLightDir;
out vec4 vColour;
out vec2 vUv;
out float vDepth;
void main() {
  vec4 view = uView * vec4(aPlace.xyz + aPos * aPlace.w, 1.0);
  gl_Position = uProj * view;
  vDepth = view.z;
  vec4 c = aDif * aTint;
  if (uLighting) {
    float len = length(aNorm);
    float lit = len > 0.0 ? max(dot(aNorm / len, -uLightDir), 0.0) : 1.0;
    c.rgb *= min(0.25 + lit, 1.0);
  }
  vColour = c;
  vUv = uTexRect.xy + aUv * uTexRect.zw;
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
in float vDepth;
uniform sampler2D uTex;
uniform bool uTexAlpha;
uniform vec4 uMul;
uniform bool uFog;
uniform vec3 uFogRange;
uniform vec3 uFogColour;
uniform float uGain;
out vec4 fragColour;
void main() {
  vec4 t = texture(uTex, vUv);
  if (!uTexAlpha) t.a = 1.0;
  vec4 c = vColour * t * uMul;
  if (uFog) {
    float keep = clamp((uFogRange.y - vDepth) * uFogRange.z, 0.0, 1.0);
    c.rgb = mix(uFogColour, c.rgb, keep);
  }
  if (uGain > 0.0) {
    // Alpha folded into the colour: what passes white is clamped as the blend clamps a sum.
    c.rgb *= c.a * uGain;
    c.a = 1.0;
  }
  fragColour = c;
}
)";

// Plain spheres (untextured, without fog or gain) need neither texture coordinates nor depth for
// the fog: their own program interpolates only the colour, which spares the rasterizer's set-up
// of every triangle two of its three inputs. Its positions and colours are computed as in the
// general program, and there a sphere's texture is plain white (a factor of exactly 1), so the
// pixels are the same.
const char* const kSphereVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNorm;
layout(location = 2) in vec4 aDif;
layout(location = 4) in vec4 aPlace;
layout(location = 5) in vec4 aTint;
uniform mat4 uView;
uniform mat4 uProj;
uniform bool uLighting;
uniform vec3 uLightDir;
out vec4 vColour;
void main() {
  vec4 view = uView * vec4(aPlace.xyz + aPos * aPlace.w, 1.0);
  gl_Position = uProj * view;
  vec4 c = aDif * aTint;
  if (uLighting) {
    float len = length(aNorm);
    float lit = len > 0.0 ? max(dot(aNorm / len, -uLightDir), 0.0) : 1.0;
    c.rgb *= min(0.25 + lit, 1.0);
  }
  vColour = c;
}
)";

const char* const kSphereFragmentShader = R"(#version 330 core
in vec4 vColour;
uniform vec4 uMul;
out vec4 fragColour;
void main() {
  fragColour = vColour * uMul;
}
)";

// The camera and the 3D switches: set by the program; the camera part is put back to the
// default by Reset3DCamera (ResetDrawTarget), the switches live for the run.
struct View3D {
  glm::vec3 eye{0.0f};
  glm::vec3 target{0.0f, 0.0f, 1.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  float nearDist = kDefaultNear;
  float farDist = kDefaultFar;
  bool defaultCamera = true;  // follows the target's size until SetCamera
  bool defaultCentre = true;  // the screen's centre until SetCameraScreenCentre
  float centreX = 0.0f, centreY = 0.0f;
  bool lighting = true;
  bool depthTest = false;
  bool depthWrite = false;
  bool fog = false;
  bool cullBack = false;
  float gain = 0.0f;  // SetGain3D; 0 is off
  float fogStart = 0.0f, fogEnd = 1000.0f;
  glm::vec3 fogColour{0.0f};
};
View3D view3d;

// A run of a kept mesh's triangles: where its indices lie and the box around its positions.
struct MeshChunk {
  int firstIndex = 0;
  int indexCount = 0;
  GLuint minVertex = 0, maxVertex = 0;  // the range of vertices its indices name
  glm::dvec3 lo{0.0}, hi{0.0};
  bool alwaysDrawn = false;  // a position that is not finite: no box can hold it
  double longestEdge = 0.0;  // of its triangles
};
// A kept triangle's plane, n . p + d = 0 with n = (p1 - p0) x (p2 - p0).
struct FacePlane {
  float n[3] = {0.0f, 0.0f, 0.0f};
  float d = 0.0f;
};
// A kept mesh: its distinct vertices, the triangles as indices into them in the order given,
// and the triangles cut into chunks for skipping what lies outside the view.
struct MeshRec {
  bool used = false;
  GLuint vao = 0, vbo = 0, ibo = 0;
  int count = 0;  // vertices as given, three per triangle
  GLenum indexType = GL_UNSIGNED_INT;
  GLsizeiptr indexSize = 4;
  std::vector<MeshChunk> chunks;
  std::vector<FacePlane> faces;        // one a triangle, in their order
  std::vector<unsigned char> indices;  // the element buffer's bytes, to pick triangles from
};
struct SphereRec {
  GLuint vao = 0, vbo = 0, ibo = 0;
  int indexCount = 0;
};
// What one sphere of an instanced draw reads: its centre and radius, then its colour.
struct SphereInstance {
  float place[4];
  float tint[4];
};
// The values of the shader's uniforms; they live in our program object, which nothing else
// touches, so a draw sends only those that changed since the last one.
struct Uniforms3D {
  glm::mat4 view{1.0f};
  glm::mat4 proj{1.0f};
  glm::vec3 lightDir{0.0f};
  int lighting = 0;
  glm::vec4 mul{1.0f};
  int fog = 0;
  glm::vec3 fogRange{0.0f};
  glm::vec3 fogColour{0.0f};
  glm::vec4 texRect{0.0f};
  int texAlpha = 0;
  float gain = 0.0f;
};
// GL objects: made by Init3D, released by Shutdown3D.
struct Gl3D {
  bool ready = false;
  GLuint program = 0;
  GLint uView = -1, uProj = -1, uTexRect = -1, uLighting = -1, uLightDir = -1;
  GLint uTex = -1, uTexAlpha = -1, uMul = -1, uFog = -1, uFogRange = -1, uFogColour = -1;
  GLint uGain = -1;
  // The plain spheres' program (0 when it could not be built: they take the general one).
  GLuint sphereProgram = 0;
  GLint sView = -1, sProj = -1, sLighting = -1, sLightDir = -1, sMul = -1;
  GLuint white = 0;
  GLuint streamVao = 0, streamVbo = 0;
  GLsizeiptr streamSize = 0, streamUsed = 0;
  MeshRec meshes[kMaxMeshes];
  SphereRec spheres[kMaxSphereDivisions + 1];
  // The per-sphere places and colours of an instanced draw, refilled by every draw.
  GLuint instanceVbo = 0;
  std::vector<SphereInstance> instances;
  // The runs of visible chunks of the mesh being drawn, kept between draws to spare allocations.
  std::vector<GLsizei> runCounts;
  std::vector<const void*> runOffsets;
  // The facing triangles of a mesh drawn with back faces culled, streamed for each draw.
  GLuint facingIbo = 0;
  std::vector<unsigned char> facing;
  Uniforms3D sent;
  bool sentValid = false;
};
Gl3D gl3d;

// The 3D drawing queued between BeginBatch3D and EndBatch3D: spheres of one division count and
// fill, and triangle lists end to end, each with its image and transparency.
struct QueuedList {
  int image = kUntextured;
  bool transparent = false;
  int first = 0, count = 0;
};
struct Batch3D {
  bool open = false;
  bool drawing = false;  // the queue is being drawn: draws go straight through
  std::vector<Sphere3D> spheres;
  int divisions = 0;
  bool filled = false;
  std::vector<Vertex3D> vertices;
  std::vector<QueuedList> lists;
  std::vector<Vertex3D> merged;  // one image's lists, gathered for its draw
  std::vector<int> mergedCounts;
};
Batch3D batch3d;

bool Batching3D() { return batch3d.open && !batch3d.drawing; }

float TargetW() {
  int w = detail::TargetWidth();
  return w > 0 ? float(w) : 1024.0f;
}
float TargetH() {
  int h = detail::TargetHeight();
  return h > 0 ? float(h) : 768.0f;
}

// The default camera looks straight at the screen-sized rectangle on the z = 0 plane from the
// distance where one unit there is one pixel.
void DefaultCamera(glm::vec3* eye, glm::vec3* target, glm::vec3* up) {
  float w = TargetW();
  float h = TargetH();
  *target = glm::vec3(w * 0.5f, h * 0.5f, 0.0f);
  *eye = glm::vec3(w * 0.5f, h * 0.5f, -(h * 0.5f) / std::tan(kFovY * 0.5f));
  *up = glm::vec3(0.0f, 1.0f, 0.0f);
}

glm::mat4 ViewMatrix() {
  glm::vec3 eye = view3d.eye;
  glm::vec3 target = view3d.target;
  glm::vec3 up = view3d.up;
  if (view3d.defaultCamera) DefaultCamera(&eye, &target, &up);
  // A degenerate camera (eye on the target, or up along the view) keeps a usable basis.
  glm::vec3 forward = target - eye;
  if (glm::dot(forward, forward) < 1e-12f) forward = glm::vec3(0.0f, 0.0f, 1.0f);
  if (glm::length(glm::cross(up, glm::normalize(forward))) < 1e-6f) {
    up = std::fabs(forward.y) > std::fabs(forward.z) ? glm::vec3(0.0f, 0.0f, 1.0f)
                                                     : glm::vec3(0.0f, 1.0f, 0.0f);
  }
  return glm::lookAtLH(eye, eye + forward, up);
}

// The perspective, then a shift in clip space that moves the vanishing point from the middle of
// the target to the chosen screen point (y downward on the screen, upward in clip space).
glm::mat4 ProjectionMatrix() {
  float w = TargetW();
  float h = TargetH();
  float cx = view3d.defaultCentre ? w * 0.5f : view3d.centreX;
  float cy = view3d.defaultCentre ? h * 0.5f : view3d.centreY;
  float nearDist = view3d.nearDist;
  float farDist = view3d.farDist > nearDist ? view3d.farDist : nearDist + 1.0f;
  glm::mat4 proj = glm::perspectiveLH_NO(kFovY, w / h, nearDist, farDist);
  glm::mat4 shift =
      glm::translate(glm::mat4(1.0f), glm::vec3(2.0f * cx / w - 1.0f, 1.0f - 2.0f * cy / h, 0.0f));
  return shift * proj;
}

GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint BuildProgram(const char* vertexShader, const char* fragmentShader) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexShader);
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentShader);
  if (vs == 0 || fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Points the vertex attributes of the bound vertex array at Vertex3D records in the bound buffer.
void VertexLayout() {
  const GLsizei stride = sizeof(Vertex3D);
  glEnableVertexAttribArray(AttribPos);
  glVertexAttribPointer(AttribPos, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex3D, pos)));
  glEnableVertexAttribArray(AttribNorm);
  glVertexAttribPointer(AttribNorm, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex3D, norm)));
  glEnableVertexAttribArray(AttribDif);
  glVertexAttribPointer(AttribDif, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex3D, dif)));
  glEnableVertexAttribArray(AttribUv);
  glVertexAttribPointer(AttribUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex3D, u)));
}

// A unit sphere of `divisions` bands from pole to pole and twice as many segments around,
// its positions doubling as normals.
bool BuildSphere(int divisions, SphereRec* rec) {
  const int bands = divisions;
  const int segments = divisions * 2;
  const int rowLen = segments + 1;
  std::vector<float> points;
  points.reserve(size_t((bands + 1) * rowLen * 3));
  for (int b = 0; b <= bands; ++b) {
    float theta = 3.14159265358979f * float(b) / float(bands);
    for (int s = 0; s <= segments; ++s) {
      float phi = 2.0f * 3.14159265358979f * float(s) / float(segments);
      points.push_back(std::sin(theta) * std::cos(phi));
      points.push_back(std::cos(theta));
      points.push_back(std::sin(theta) * std::sin(phi));
    }
  }
  std::vector<GLushort> indices;
  indices.reserve(size_t(bands * segments * 6));
  for (int b = 0; b < bands; ++b) {
    for (int s = 0; s < segments; ++s) {
      GLushort i0 = GLushort(b * rowLen + s);
      GLushort i1 = GLushort(i0 + 1);
      GLushort i2 = GLushort(i0 + rowLen);
      GLushort i3 = GLushort(i2 + 1);
      if (b != 0) {
        indices.push_back(i0);
        indices.push_back(i2);
        indices.push_back(i1);
      }
      if (b != bands - 1) {
        indices.push_back(i1);
        indices.push_back(i2);
        indices.push_back(i3);
      }
    }
  }
  glGenVertexArrays(1, &rec->vao);
  glGenBuffers(1, &rec->vbo);
  glGenBuffers(1, &rec->ibo);
  glBindVertexArray(rec->vao);
  glBindBuffer(GL_ARRAY_BUFFER, rec->vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(points.size() * sizeof(float)), points.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(AttribPos);
  glVertexAttribPointer(AttribPos, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  glEnableVertexAttribArray(AttribNorm);
  glVertexAttribPointer(AttribNorm, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  // Each instance reads its place and colour from the instance buffer.
  glBindBuffer(GL_ARRAY_BUFFER, gl3d.instanceVbo);
  const GLsizei stride = sizeof(SphereInstance);
  glEnableVertexAttribArray(AttribPlace);
  glVertexAttribPointer(AttribPlace, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(SphereInstance, place)));
  glVertexAttribDivisor(AttribPlace, 1);
  glEnableVertexAttribArray(AttribTint);
  glVertexAttribPointer(AttribTint, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(SphereInstance, tint)));
  glVertexAttribDivisor(AttribTint, 1);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, rec->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)),
               indices.data(), GL_STATIC_DRAW);
  rec->indexCount = int(indices.size());
  return true;
}

void SendUniforms(const Uniforms3D& u) {
  const Uniforms3D& old = gl3d.sent;
  bool all = !gl3d.sentValid;
  if (all || u.view != old.view)
    glUniformMatrix4fv(gl3d.uView, 1, GL_FALSE, glm::value_ptr(u.view));
  if (all || u.proj != old.proj)
    glUniformMatrix4fv(gl3d.uProj, 1, GL_FALSE, glm::value_ptr(u.proj));
  if (all || u.lightDir != old.lightDir)
    glUniform3fv(gl3d.uLightDir, 1, glm::value_ptr(u.lightDir));
  if (all || u.lighting != old.lighting) glUniform1i(gl3d.uLighting, u.lighting);
  if (all || u.mul != old.mul) glUniform4fv(gl3d.uMul, 1, glm::value_ptr(u.mul));
  if (all || u.fog != old.fog) glUniform1i(gl3d.uFog, u.fog);
  if (all || u.fogRange != old.fogRange)
    glUniform3fv(gl3d.uFogRange, 1, glm::value_ptr(u.fogRange));
  if (all || u.fogColour != old.fogColour) {
    glUniform3fv(gl3d.uFogColour, 1, glm::value_ptr(u.fogColour));
  }
  if (all || u.texRect != old.texRect) glUniform4fv(gl3d.uTexRect, 1, glm::value_ptr(u.texRect));
  if (all || u.texAlpha != old.texAlpha) glUniform1i(gl3d.uTexAlpha, u.texAlpha);
  if (all || u.gain != old.gain) glUniform1f(gl3d.uGain, u.gain);
  gl3d.sent = u;
  gl3d.sentValid = true;
}

// Everything a 3D draw shares: queued sprites out first, the blend mode and clip of the current
// draw state, the depth switches, the camera, fog and the texture (nullptr = plain white).
void Begin3D(const detail::ImageRec* image, bool transparent) {
  detail::FlushSprites();
  detail::ApplyDrawState(transparent);
  if (view3d.depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(view3d.depthWrite ? GL_TRUE : GL_FALSE);
  if (view3d.cullBack) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
  } else {
    glDisable(GL_CULL_FACE);
  }

  Uniforms3D u;
  u.view = ViewMatrix();
  u.proj = ProjectionMatrix();
  // The light shines along the view, as a lamp on the camera.
  u.lightDir = glm::vec3(u.view[0][2], u.view[1][2], u.view[2][2]);
  u.lighting = view3d.lighting ? 1 : 0;
  // The colour multiplier tints; the blend factor scales alpha, which the blend mode then uses.
  const detail::DrawState& state = detail::CurrentDrawState();
  u.mul =
      glm::vec4(float(state.mulR), float(state.mulG), float(state.mulB), float(state.blendParam)) /
      255.0f;
  u.fog = view3d.fog ? 1 : 0;
  // A fog that starts where it ends is a wall: nothing before it, everything behind it.
  float span = view3d.fogEnd - view3d.fogStart;
  u.fogRange = glm::vec3(view3d.fogStart, view3d.fogEnd, span > 1e-6f ? 1.0f / span : 1e6f);
  u.fogColour = view3d.fogColour;
  u.gain = view3d.gain;

  glActiveTexture(GL_TEXTURE0);
  if (image != nullptr && image->texW > 0 && image->texH > 0) {
    glBindTexture(GL_TEXTURE_2D, image->texture);
    // u, v from 0 to 1 span this image's part of its texture, (0, 0) at its top-left.
    float tw = float(image->texW);
    float th = float(image->texH);
    u.texRect = glm::vec4(float(image->x) / tw, float(image->y) / th, float(image->w) / tw,
                          float(image->h) / th);
    u.texAlpha = transparent ? 1 : 0;
  } else {
    glBindTexture(GL_TEXTURE_2D, gl3d.white);
    u.texRect = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    u.texAlpha = 0;
  }
  glUseProgram(gl3d.program);
  SendUniforms(u);
}

// The 2D renderer binds what it needs; only our vertex arrays must not be changed by it.
void End3D() { glBindVertexArray(0); }

// One trace line per 3D draw, ending like the 2D ones with the blend and the multiplier (and
// the gain, when one is set).
void TraceDraw3D(const char* op, const char* args) {
  const detail::DrawState& state = detail::CurrentDrawState();
  const char* blend =
      state.blend == BlendAlpha ? "alpha" : (state.blend == BlendAdd ? "add" : "opaque");
  if (view3d.gain > 0.0f) {
    detail::Trace("%s %s blend=%s:%d mul=%02x%02x%02x gain=%.3f", op, args, blend, state.blendParam,
                  state.mulR, state.mulG, state.mulB, double(view3d.gain));
    return;
  }
  detail::Trace("%s %s blend=%s:%d mul=%02x%02x%02x", op, args, blend, state.blendParam, state.mulR,
                state.mulG, state.mulB);
}

// Attributes that a vertex array leaves unset read these constants.
void PlainInstanceDefaults() {
  glVertexAttrib4f(AttribPlace, 0.0f, 0.0f, 0.0f, 1.0f);
  glVertexAttrib4f(AttribTint, 1.0f, 1.0f, 1.0f, 1.0f);
}

// The image to draw with: nullptr for plain white (kUntextured); false when the handle names
// nothing, so that a missing asset draws nothing.
bool ResolveImage(int image, const detail::ImageRec** rec) {
  *rec = nullptr;
  if (image == kUntextured) return true;
  *rec = detail::FindImage(image);
  return *rec != nullptr;
}

// Copies vertices into the streaming buffer and returns the index of the first one; the buffer
// is orphaned (and grown when needed) instead of waiting for draws that still read it.
GLint StreamVertices(const Vertex3D* vertices, int count) {
  GLsizeiptr bytes = GLsizeiptr(count) * GLsizeiptr(sizeof(Vertex3D));
  glBindBuffer(GL_ARRAY_BUFFER, gl3d.streamVbo);
  if (gl3d.streamUsed + bytes > gl3d.streamSize) {
    while (gl3d.streamSize < bytes) gl3d.streamSize *= 2;
    glBufferData(GL_ARRAY_BUFFER, gl3d.streamSize, nullptr, GL_STREAM_DRAW);
    gl3d.streamUsed = 0;
  }
  void* dst =
      glMapBufferRange(GL_ARRAY_BUFFER, gl3d.streamUsed, bytes,
                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (dst == nullptr) return -1;
  std::memcpy(dst, vertices, size_t(bytes));
  glUnmapBuffer(GL_ARRAY_BUFFER);
  GLint first = GLint(gl3d.streamUsed / GLsizeiptr(sizeof(Vertex3D)));
  gl3d.streamUsed += bytes;
  return first;
}

// A vertex's bytes mixed into a hash: meshes merge only vertices equal in every byte.
std::uint64_t HashVertex(const Vertex3D& vertex) {
  std::uint64_t words[sizeof(Vertex3D) / sizeof(std::uint64_t)] = {};
  std::memcpy(words, &vertex, sizeof words);
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t w : words) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  return h;
}

// The distinct vertices in order of first use, and each given vertex as an index into them.
// Only vertices equal in every field are merged, so every triangle keeps exactly its corners.
void IndexVertices(const Vertex3D* vertices, int count, std::vector<Vertex3D>* unique,
                   std::vector<GLuint>* indices) {
  std::size_t tableSize = 1;
  while (tableSize < std::size_t(count) * 2) tableSize *= 2;
  const std::size_t mask = tableSize - 1;
  std::vector<int> table(tableSize, -1);  // an index into unique, or -1 for an empty slot
  unique->clear();
  indices->resize(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const Vertex3D& vertex = vertices[i];
    std::size_t slot = std::size_t(HashVertex(vertex)) & mask;
    while (table[slot] >= 0 &&
           std::memcmp(&(*unique)[std::size_t(table[slot])], &vertex, sizeof(Vertex3D)) != 0) {
      slot = (slot + 1) & mask;
    }
    if (table[slot] < 0) {
      table[slot] = int(unique->size());
      unique->push_back(vertex);
    }
    (*indices)[std::size_t(i)] = GLuint(table[slot]);
  }
}

// Cuts the triangles into chunks in their order and boxes each chunk's positions.
void BuildChunks(const std::vector<Vertex3D>& unique, const std::vector<GLuint>& indices,
                 std::vector<MeshChunk>* chunks) {
  chunks->clear();
  const int count = int(indices.size());
  for (int first = 0; first < count; first += kMeshChunkIndices) {
    MeshChunk chunk;
    chunk.firstIndex = first;
    chunk.indexCount = std::min(kMeshChunkIndices, count - first);
    chunk.minVertex = indices[std::size_t(first)];
    chunk.maxVertex = chunk.minVertex;
    const Vec3& start = unique[chunk.minVertex].pos;
    chunk.lo = chunk.hi = glm::dvec3(start.x, start.y, start.z);
    for (int i = first; i < first + chunk.indexCount; ++i) {
      const GLuint index = indices[std::size_t(i)];
      chunk.minVertex = std::min(chunk.minVertex, index);
      chunk.maxVertex = std::max(chunk.maxVertex, index);
      const Vec3& pos = unique[index].pos;
      const glm::dvec3 p(pos.x, pos.y, pos.z);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        chunk.alwaysDrawn = true;
      }
      chunk.lo = glm::min(chunk.lo, p);
      chunk.hi = glm::max(chunk.hi, p);
    }
    chunks->push_back(chunk);
  }
}

// The plane of every triangle, worked out in double precision, and each chunk's longest edge.
void BuildFaces(const std::vector<Vertex3D>& unique, const std::vector<GLuint>& indices,
                std::vector<MeshChunk>* chunks, std::vector<FacePlane>* faces) {
  faces->clear();
  faces->reserve(indices.size() / 3);
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    glm::dvec3 p[3];
    for (int c = 0; c < 3; ++c) {
      const Vec3& pos = unique[indices[i + std::size_t(c)]].pos;
      p[c] = glm::dvec3(pos.x, pos.y, pos.z);
    }
    const glm::dvec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
    FacePlane face;
    face.n[0] = float(n.x);
    face.n[1] = float(n.y);
    face.n[2] = float(n.z);
    face.d = float(-glm::dot(glm::dvec3(face.n[0], face.n[1], face.n[2]), p[0]));
    faces->push_back(face);
    MeshChunk& chunk = (*chunks)[i / std::size_t(kMeshChunkIndices)];
    const double edge =
        std::max({glm::length(p[1] - p[0]), glm::length(p[2] - p[1]), glm::length(p[0] - p[2])});
    // A plane that did not come out finite is never trusted.
    if (!std::isfinite(edge) || !std::isfinite(face.n[0] + face.n[1] + face.n[2] + face.d)) {
      chunk.alwaysDrawn = true;
    }
    chunk.longestEdge = std::max(chunk.longestEdge, edge);
  }
}

// Uploads the distinct vertices and the indices (16-bit when they reach few enough vertices)
// into the mesh's buffers and vertex array.
void UploadMesh(const std::vector<Vertex3D>& unique, const std::vector<GLuint>& indices,
                MeshRec* mesh) {
  GLint oldVao = 0, oldBuffer = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &oldBuffer);
  glGenVertexArrays(1, &mesh->vao);
  glGenBuffers(1, &mesh->vbo);
  glGenBuffers(1, &mesh->ibo);
  glBindVertexArray(mesh->vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(unique.size() * sizeof(Vertex3D)), unique.data(),
               GL_STATIC_DRAW);
  VertexLayout();
  // The element buffer binding belongs to the vertex array bound now.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->ibo);
  if (unique.size() <= kShortIndexVertices) {
    std::vector<GLushort> shorts(indices.begin(), indices.end());
    mesh->indexType = GL_UNSIGNED_SHORT;
    mesh->indexSize = GLsizeiptr(sizeof(GLushort));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shorts.size() * sizeof(GLushort)),
                 shorts.data(), GL_STATIC_DRAW);
    const auto* bytes = reinterpret_cast<const unsigned char*>(shorts.data());
    mesh->indices.assign(bytes, bytes + shorts.size() * sizeof(GLushort));
  } else {
    mesh->indexType = GL_UNSIGNED_INT;
    mesh->indexSize = GLsizeiptr(sizeof(GLuint));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    const auto* bytes = reinterpret_cast<const unsigned char*>(indices.data());
    mesh->indices.assign(bytes, bytes + indices.size() * sizeof(GLuint));
  }
  glBindVertexArray(GLuint(oldVao));
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(oldBuffer));
}

// The view volume as the GPU tests it: the six planes w + x, w - x, w + y, w - y, w + z, w - z
// in world coordinates, and the clip matrix with every entry made positive, which bounds the
// size of the terms that each clip coordinate is summed from.
struct ViewVolume {
  glm::dvec4 planes[6];
  int axis[6] = {};  // the clip coordinate each plane tests against w
  glm::dmat4 magnitude{0.0};
};

// The volume of the matrices just sent to the shader, which computes proj * (view * position).
ViewVolume CurrentViewVolume() {
  const glm::dmat4 view(gl3d.sent.view);
  const glm::dmat4 proj(gl3d.sent.proj);
  const glm::dmat4 clip = proj * view;
  ViewVolume volume;
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const double sign = side == 0 ? 1.0 : -1.0;
      glm::dvec4 plane(0.0);
      for (int c = 0; c < 4; ++c) plane[c] = clip[c][3] + sign * clip[c][axis];
      volume.planes[axis * 2 + side] = plane;
      volume.axis[axis * 2 + side] = axis;
    }
  }
  glm::dmat4 absView(0.0), absProj(0.0);
  for (int c = 0; c < 4; ++c) {
    absView[c] = glm::abs(view[c]);
    absProj[c] = glm::abs(proj[c]);
  }
  volume.magnitude = absProj * absView;
  return volume;
}

// True when every point of the chunk's box lies outside one plane by more than the GPU's
// rounding could cover: none of its triangles can then produce a fragment.
bool ChunkOutside(const MeshChunk& chunk, const ViewVolume& volume) {
  if (chunk.alwaysDrawn) return false;
  const glm::dvec3 far = glm::max(glm::abs(chunk.lo), glm::abs(chunk.hi));
  const glm::dvec4 size = volume.magnitude * glm::dvec4(far, 1.0);
  for (int i = 0; i < 6; ++i) {
    const glm::dvec4& plane = volume.planes[i];
    // The corner of the box farthest inside this plane.
    const glm::dvec3 corner(plane.x >= 0.0 ? chunk.hi.x : chunk.lo.x,
                            plane.y >= 0.0 ? chunk.hi.y : chunk.lo.y,
                            plane.z >= 0.0 ? chunk.hi.z : chunk.lo.z);
    const double inside = glm::dot(glm::dvec3(plane), corner) + plane.w;
    const double margin = kCullMargin * (size.w + size[volume.axis[i]]);
    if (inside < -margin) return true;
  }
  return false;
}

// Gathers the chunks in view, adjacent ones merged, as index counts and offsets for one draw;
// the range of vertices they name goes to *minVertex and *maxVertex.
int CollectVisibleRuns(const MeshRec& mesh, GLuint* minVertex, GLuint* maxVertex) {
  const ViewVolume volume = CurrentViewVolume();
  gl3d.runCounts.clear();
  gl3d.runOffsets.clear();
  int runEnd = -1;  // the index after the last run, to see whether the next chunk continues it
  for (const MeshChunk& chunk : mesh.chunks) {
    if (ChunkOutside(chunk, volume)) continue;
    if (gl3d.runCounts.empty()) {
      *minVertex = chunk.minVertex;
      *maxVertex = chunk.maxVertex;
    }
    *minVertex = std::min(*minVertex, chunk.minVertex);
    *maxVertex = std::max(*maxVertex, chunk.maxVertex);
    if (chunk.firstIndex == runEnd) {
      gl3d.runCounts.back() += chunk.indexCount;
    } else {
      gl3d.runCounts.push_back(chunk.indexCount);
      gl3d.runOffsets.push_back(
          reinterpret_cast<const void*>(std::intptr_t(chunk.firstIndex) * mesh.indexSize));
    }
    runEnd = chunk.firstIndex + chunk.indexCount;
  }
  return int(gl3d.runCounts.size());
}

// The eye of the view matrix just sent to the shader, and the sign that turns a triangle's
// n . eye + d into the sign of its area on the screen (its area is that times a constant).
void FacingSense(glm::dvec3* eye, double* sense, double* pixelsPerUnit) {
  const glm::dmat4 view(gl3d.sent.view);
  const glm::dmat4 proj(gl3d.sent.proj);
  const glm::dmat4 clip = proj * view;
  *eye = glm::dvec3(glm::inverse(view)[3]);
  // Any triangle before the eye shows the sign: this one in the view's own axes.
  const glm::dmat4 toWorld = glm::inverse(view);
  const glm::dvec3 p[3] = {glm::dvec3(toWorld * glm::dvec4(0.0, 0.0, 1.0, 1.0)),
                           glm::dvec3(toWorld * glm::dvec4(1.0, 0.0, 1.0, 1.0)),
                           glm::dvec3(toWorld * glm::dvec4(0.0, 1.0, 1.0, 1.0))};
  glm::dvec3 rows[3];
  for (int c = 0; c < 3; ++c) {
    const glm::dvec4 q = clip * glm::dvec4(p[c], 1.0);
    rows[c] = glm::dvec3(q.x, q.y, q.w);
  }
  const double screen = glm::determinant(glm::dmat3(rows[0], rows[1], rows[2]));
  const double facing = glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), *eye - p[0]);
  *sense = screen * facing > 0.0 ? 1.0 : -1.0;
  // Pixels per unit of view depth along the screen's less stretched axis.
  *pixelsPerUnit =
      0.5 * std::min(std::fabs(proj[0][0]) * TargetW(), std::fabs(proj[1][1]) * TargetH());
}

// The triangles in the view that face the eye or may, in their order, as element bytes in
// gl3d.facing, and the range of vertices they name; returns how many. A triangle is left out
// when it lies in a chunk outside the view (as CollectVisibleRuns) or turns its back to the eye
// by more than any movement of its corners by kFacingSlackPixels on the screen could turn it
// round. With the chunk's corners at most D from the eye and its edges at most L, such a
// movement is at most slack * D / pixelsPerUnit in the world, and changes n . eye + d (six times
// the volume between the eye and the triangle) by at most 3 * that * L * D for the three corners.
int CollectFacingTriangles(const MeshRec& mesh, GLuint* minVertex, GLuint* maxVertex) {
  const ViewVolume volume = CurrentViewVolume();
  glm::dvec3 eye;
  double sense = 1.0, pixelsPerUnit = 1.0;
  FacingSense(&eye, &sense, &pixelsPerUnit);
  // The GPU culls what is counter-clockwise on the screen: its front faces are clockwise.
  const double backSign = sense;
  const double slack = 3.0 * kFacingSlackPixels / pixelsPerUnit;
  const std::size_t triangleBytes = std::size_t(mesh.indexSize) * 3;
  gl3d.facing.clear();
  bool any = false;
  for (const MeshChunk& chunk : mesh.chunks) {
    if (ChunkOutside(chunk, volume)) continue;
    if (!any) {
      *minVertex = chunk.minVertex;
      *maxVertex = chunk.maxVertex;
      any = true;
    }
    *minVertex = std::min(*minVertex, chunk.minVertex);
    *maxVertex = std::max(*maxVertex, chunk.maxVertex);
    const glm::dvec3 far = glm::max(glm::abs(chunk.lo - eye), glm::abs(chunk.hi - eye));
    const double reach = glm::length(far);
    const double margin = chunk.alwaysDrawn ? INFINITY : slack * chunk.longestEdge * reach * reach;
    const std::size_t first = std::size_t(chunk.firstIndex) / 3;
    const std::size_t last = first + std::size_t(chunk.indexCount) / 3;
    for (std::size_t t = first; t < last; ++t) {
      const FacePlane& face = mesh.faces[t];
      const double side = backSign * (double(face.n[0]) * eye.x + double(face.n[1]) * eye.y +
                                      double(face.n[2]) * eye.z + double(face.d));
      if (side > margin) continue;
      const unsigned char* from = mesh.indices.data() + t * triangleBytes;
      gl3d.facing.insert(gl3d.facing.end(), from, from + triangleBytes);
    }
  }
  return int(gl3d.facing.size() / triangleBytes);
}

}  // namespace

void SetCamera(Vec3 eye, Vec3 target, Vec3 up) {
  detail::Flush3DBatch();
  view3d.eye = glm::vec3(eye.x, eye.y, eye.z);
  view3d.target = glm::vec3(target.x, target.y, target.z);
  view3d.up = glm::vec3(up.x, up.y, up.z);
  view3d.defaultCamera = false;
}

void SetCameraNearFar(float nearDist, float farDist) {
  detail::Flush3DBatch();
  // A perspective needs a near plane in front of the eye and a far plane beyond it.
  if (!(nearDist > 0.0f) || !(farDist > nearDist)) return;
  view3d.nearDist = nearDist;
  view3d.farDist = farDist;
}

void SetCameraScreenCentre(float x, float y) {
  detail::Flush3DBatch();
  view3d.centreX = x;
  view3d.centreY = y;
  view3d.defaultCentre = false;
}

void SetLighting(bool on) {
  detail::Flush3DBatch();
  view3d.lighting = on;
}
void SetDepthTest(bool on) {
  detail::Flush3DBatch();
  view3d.depthTest = on;
}
void SetDepthWrite(bool on) {
  detail::Flush3DBatch();
  view3d.depthWrite = on;
}
void SetFog(bool on) {
  detail::Flush3DBatch();
  view3d.fog = on;
}
void SetCullBackFaces(bool on) {
  detail::Flush3DBatch();
  view3d.cullBack = on;
}

void SetGain3D(float gain) {
  detail::Flush3DBatch();
  view3d.gain = gain > 0.0f && std::isfinite(gain) ? gain : 0.0f;
}

void BeginBatch3D() {
  detail::Flush3DBatch();
  batch3d.open = true;
}
void FlushBatch3D() { detail::Flush3DBatch(); }
void EndBatch3D() {
  detail::Flush3DBatch();
  batch3d.open = false;
}

void SetFogRange(float start, float end) {
  detail::Flush3DBatch();
  view3d.fogStart = start;
  view3d.fogEnd = end;
}

void SetFogColour(int r, int g, int b) {
  detail::Flush3DBatch();
  auto unit = [](int c) { return float(c < 0 ? 0 : (c > 255 ? 255 : c)) / 255.0f; };
  view3d.fogColour = glm::vec3(unit(r), unit(g), unit(b));
}

void DrawTriangles3D(const Vertex3D* vertices, int count, int image, bool transparent) {
  count -= count % 3;
  if (!gl3d.ready || vertices == nullptr || count <= 0) return;
  const detail::ImageRec* rec = nullptr;
  if (!ResolveImage(image, &rec)) return;
  if (detail::TraceOn()) {
    char args[64] = {};
    std::snprintf(args, sizeof args, "%d n=%d", image, count);
    TraceDraw3D("DrawTriangles3D", args);
  }
  if (detail::DrawingSkipped()) return;
  if (Batching3D()) {
    QueuedList list;
    list.image = image;
    list.transparent = transparent;
    list.first = int(batch3d.vertices.size());
    list.count = count;
    batch3d.vertices.insert(batch3d.vertices.end(), vertices, vertices + count);
    batch3d.lists.push_back(list);
    return;
  }
  Begin3D(rec, transparent);
  glBindVertexArray(gl3d.streamVao);
  PlainInstanceDefaults();
  GLint first = StreamVertices(vertices, count);
  if (first >= 0) glDrawArrays(GL_TRIANGLES, first, count);
  End3D();
}

namespace {

// The lists end to end in one draw; traced as a DrawTriangles3D call each when `trace`.
void DrawRuns(const Vertex3D* vertices, const int* counts, int runs, int image, bool transparent,
              bool trace) {
  if (!gl3d.ready || vertices == nullptr || counts == nullptr || runs <= 0) return;
  const detail::ImageRec* rec = nullptr;
  if (!ResolveImage(image, &rec)) return;
  // Each list draws its whole triangles, as DrawTriangles3D would; the lists stay end to end.
  int total = 0;
  for (int i = 0; i < runs; ++i) {
    const int whole = counts[i] - counts[i] % 3;
    if (trace && whole > 0 && detail::TraceOn()) {
      char args[64] = {};
      std::snprintf(args, sizeof args, "%d n=%d", image, whole);
      TraceDraw3D("DrawTriangles3D", args);
    }
    if (counts[i] > 0) total += counts[i];
  }
  if (total <= 0 || detail::DrawingSkipped()) return;
  Begin3D(rec, transparent);
  glBindVertexArray(gl3d.streamVao);
  PlainInstanceDefaults();
  GLint first = StreamVertices(vertices, total);
  if (first >= 0) {
    bool whole = true;
    for (int i = 0; i < runs; ++i) whole = whole && counts[i] % 3 == 0;
    if (whole) {
      glDrawArrays(GL_TRIANGLES, first, total);
    } else {
      for (int i = 0, at = first; i < runs; at += std::max(counts[i], 0), ++i) {
        const int n = counts[i] - counts[i] % 3;
        if (n > 0) glDrawArrays(GL_TRIANGLES, at, n);
      }
    }
  }
  End3D();
}

}  // namespace

void DrawTriangleRuns3D(const Vertex3D* vertices, const int* counts, int runs, int image,
                        bool transparent) {
  detail::Flush3DBatch();
  DrawRuns(vertices, counts, runs, image, transparent, true);
}

int CreateMesh(const Vertex3D* vertices, int count) {
  count -= count % 3;
  if (!gl3d.ready || vertices == nullptr || count <= 0) return -1;
  for (int i = 0; i < kMaxMeshes; ++i) {
    MeshRec& mesh = gl3d.meshes[i];
    if (mesh.used) continue;
    std::vector<Vertex3D> unique;
    std::vector<GLuint> indices;
    IndexVertices(vertices, count, &unique, &indices);
    BuildChunks(unique, indices, &mesh.chunks);
    BuildFaces(unique, indices, &mesh.chunks, &mesh.faces);
    UploadMesh(unique, indices, &mesh);
    mesh.count = count;
    mesh.used = true;
    return i;
  }
  return -1;
}

void FreeMesh(int mesh) {
  if (!gl3d.ready || mesh < 0 || mesh >= kMaxMeshes || !gl3d.meshes[mesh].used) return;
  MeshRec& rec = gl3d.meshes[mesh];
  glDeleteVertexArrays(1, &rec.vao);
  glDeleteBuffers(1, &rec.vbo);
  glDeleteBuffers(1, &rec.ibo);
  rec = MeshRec{};
}

void DrawMesh(int mesh, int image, bool transparent) {
  if (!gl3d.ready || mesh < 0 || mesh >= kMaxMeshes || !gl3d.meshes[mesh].used) return;
  const detail::ImageRec* rec = nullptr;
  if (!ResolveImage(image, &rec)) return;
  const MeshRec& kept = gl3d.meshes[mesh];
  if (detail::TraceOn()) {
    char args[64] = {};
    std::snprintf(args, sizeof args, "%d %d n=%d", mesh, image, kept.count);
    TraceDraw3D("DrawMesh", args);
  }
  if (detail::DrawingSkipped()) return;
  Begin3D(rec, transparent);
  glBindVertexArray(kept.vao);
  PlainInstanceDefaults();
  // The chunks wholly outside the view would be clipped away whole: leaving them out changes no
  // pixel, and the rest keep their order.
  GLuint minVertex = 0, maxVertex = 0;
  if (view3d.cullBack) {
    // So are the triangles the GPU would cull for their backs: leaving them out here costs far
    // less than the GPU's taking each one to its rasterizer.
    const int kept3 = CollectFacingTriangles(kept, &minVertex, &maxVertex);
    if (kept3 > 0) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl3d.facingIbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(gl3d.facing.size()), gl3d.facing.data(),
                   GL_STREAM_DRAW);
      glDrawRangeElements(GL_TRIANGLES, minVertex, maxVertex, kept3 * 3, kept.indexType, nullptr);
      // The mesh's vertex array keeps its own element buffer.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, kept.ibo);
    }
    End3D();
    return;
  }
  const int runs = CollectVisibleRuns(kept, &minVertex, &maxVertex);
  if (runs == 1) {
    glDrawRangeElements(GL_TRIANGLES, minVertex, maxVertex, gl3d.runCounts[0], kept.indexType,
                        gl3d.runOffsets[0]);
  } else if (runs > 1) {
    glMultiDrawElements(GL_TRIANGLES, gl3d.runCounts.data(), kept.indexType, gl3d.runOffsets.data(),
                        runs);
  }
  End3D();
}

namespace {
void DrawSpheresNow(const Sphere3D* spheres, int count, int divisions, bool filled, bool trace);

// After Begin3D for plain spheres: their own program with the values just sent to the general
// one, unless fog or a gain needs the general program.
void UsePlainSphereProgram() {
  if (gl3d.sphereProgram == 0 || view3d.fog || view3d.gain > 0.0f) return;
  const Uniforms3D& u = gl3d.sent;
  glUseProgram(gl3d.sphereProgram);
  glUniformMatrix4fv(gl3d.sView, 1, GL_FALSE, glm::value_ptr(u.view));
  glUniformMatrix4fv(gl3d.sProj, 1, GL_FALSE, glm::value_ptr(u.proj));
  glUniform1i(gl3d.sLighting, u.lighting);
  glUniform3fv(gl3d.sLightDir, 1, glm::value_ptr(u.lightDir));
  glUniform4fv(gl3d.sMul, 1, glm::value_ptr(u.mul));
}
}  // namespace

void DrawSphere3D(Vec3 centre, float radius, int divisions, unsigned colour, bool filled) {
  const Sphere3D sphere{centre, radius, colour};
  DrawSpheres3D(&sphere, 1, divisions, filled);
}

void DrawSpheres3D(const Sphere3D* spheres, int count, int divisions, bool filled) {
  if (!gl3d.ready || spheres == nullptr || count <= 0) return;
  int d = divisions < kMinSphereDivisions
              ? kMinSphereDivisions
              : (divisions > kMaxSphereDivisions ? kMaxSphereDivisions : divisions);
  if (Batching3D()) {
    for (int i = 0; i < count; ++i) {
      const Sphere3D& s = spheres[i];
      if (!(s.radius > 0.0f)) continue;
      if (detail::TraceOn()) {
        char args[128] = {};
        std::snprintf(args, sizeof args, "%.3f %.3f %.3f r=%.3f div=%d col=%06x fill=%d",
                      s.centre.x, s.centre.y, s.centre.z, s.radius, divisions, s.colour & 0xFFFFFFu,
                      filled ? 1 : 0);
        TraceDraw3D("DrawSphere3D", args);
      }
      if (detail::DrawingSkipped()) continue;
      // The queue holds spheres of one kind; another kind draws what came before first.
      if (!batch3d.spheres.empty() && (batch3d.divisions != d || batch3d.filled != filled)) {
        detail::Flush3DBatch();
      }
      batch3d.divisions = d;
      batch3d.filled = filled;
      batch3d.spheres.push_back(s);
    }
    return;
  }
  DrawSpheresNow(spheres, count, divisions, filled, true);
}

namespace {

void DrawSpheresNow(const Sphere3D* spheres, int count, int divisions, bool filled, bool trace) {
  int d = divisions < kMinSphereDivisions
              ? kMinSphereDivisions
              : (divisions > kMaxSphereDivisions ? kMaxSphereDivisions : divisions);
  gl3d.instances.clear();
  for (int i = 0; i < count; ++i) {
    const Sphere3D& s = spheres[i];
    if (!(s.radius > 0.0f)) continue;
    if (trace && detail::TraceOn()) {
      char args[128] = {};
      std::snprintf(args, sizeof args, "%.3f %.3f %.3f r=%.3f div=%d col=%06x fill=%d", s.centre.x,
                    s.centre.y, s.centre.z, s.radius, divisions, s.colour & 0xFFFFFFu,
                    filled ? 1 : 0);
      TraceDraw3D("DrawSphere3D", args);
    }
    SphereInstance instance = {
        {s.centre.x, s.centre.y, s.centre.z, s.radius},
        {float((s.colour >> 16) & 0xFFu) / 255.0f, float((s.colour >> 8) & 0xFFu) / 255.0f,
         float(s.colour & 0xFFu) / 255.0f, 1.0f}};
    gl3d.instances.push_back(instance);
  }
  if (gl3d.instances.empty() || detail::DrawingSkipped()) return;
  Begin3D(nullptr, false);
  UsePlainSphereProgram();
  SphereRec& sphere = gl3d.spheres[d];
  if (sphere.vao == 0) BuildSphere(d, &sphere);
  glBindVertexArray(sphere.vao);
  // Each sphere is the cached unit sphere placed and coloured by its instance's attributes.
  glBindBuffer(GL_ARRAY_BUFFER, gl3d.instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(gl3d.instances.size() * sizeof(SphereInstance)),
               gl3d.instances.data(), GL_STREAM_DRAW);
  glVertexAttrib4f(AttribDif, 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib2f(AttribUv, 0.0f, 0.0f);
  if (filled) {
    // The far half of a solid ball never shows: skipping it halves the work and keeps a blended
    // ball from covering itself twice.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(kSphereFrontFace);
  } else {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  glDrawElementsInstanced(GL_TRIANGLES, sphere.indexCount, GL_UNSIGNED_SHORT, nullptr,
                          GLsizei(gl3d.instances.size()));
  if (filled) {
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
  } else {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  End3D();
}

}  // namespace

Vec3 WorldToScreen(Vec3 p) {
  glm::vec4 clip = ProjectionMatrix() * ViewMatrix() * glm::vec4(p.x, p.y, p.z, 1.0f);
  Vec3 out;
  // Behind the eye there is no screen point; report it far outside with a depth below 0.
  if (clip.w <= 1e-6f) {
    out.x = -1e9f;
    out.y = -1e9f;
    out.z = -1.0f;
    return out;
  }
  glm::vec3 ndc = glm::vec3(clip) / clip.w;
  out.x = (ndc.x + 1.0f) * 0.5f * TargetW();
  out.y = (1.0f - ndc.y) * 0.5f * TargetH();
  out.z = (ndc.z + 1.0f) * 0.5f;
  return out;
}

}  // namespace kit

namespace kit::detail {

void Init3D() {
  if (gl3d.ready) return;
  gl3d.program = BuildProgram(kVertexShader, kFragmentShader);
  if (gl3d.program == 0) {
    std::fprintf(stderr, "kit: the 3D shaders could not be built; 3D drawing is off\n");
    return;
  }
  GLuint p = gl3d.program;
  gl3d.uView = glGetUniformLocation(p, "uView");
  gl3d.uProj = glGetUniformLocation(p, "uProj");
  gl3d.uTexRect = glGetUniformLocation(p, "uTexRect");
  gl3d.uLighting = glGetUniformLocation(p, "uLighting");
  gl3d.uLightDir = glGetUniformLocation(p, "uLightDir");
  gl3d.uTex = glGetUniformLocation(p, "uTex");
  gl3d.uTexAlpha = glGetUniformLocation(p, "uTexAlpha");
  gl3d.uGain = glGetUniformLocation(p, "uGain");
  gl3d.uMul = glGetUniformLocation(p, "uMul");
  gl3d.uFog = glGetUniformLocation(p, "uFog");
  gl3d.uFogRange = glGetUniformLocation(p, "uFogRange");
  gl3d.uFogColour = glGetUniformLocation(p, "uFogColour");
  glUseProgram(p);
  glUniform1i(gl3d.uTex, 0);
  glUseProgram(0);
  gl3d.sphereProgram = BuildProgram(kSphereVertexShader, kSphereFragmentShader);
  if (gl3d.sphereProgram != 0) {
    const GLuint s = gl3d.sphereProgram;
    gl3d.sView = glGetUniformLocation(s, "uView");
    gl3d.sProj = glGetUniformLocation(s, "uProj");
    gl3d.sLighting = glGetUniformLocation(s, "uLighting");
    gl3d.sLightDir = glGetUniformLocation(s, "uLightDir");
    gl3d.sMul = glGetUniformLocation(s, "uMul");
  }

  GLint oldVao = 0, oldBuffer = 0, oldTexture = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &oldBuffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &gl3d.white);
  glBindTexture(GL_TEXTURE_2D, gl3d.white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  gl3d.streamSize = kStreamBytes;
  gl3d.streamUsed = 0;
  glGenBuffers(1, &gl3d.instanceVbo);
  glGenBuffers(1, &gl3d.facingIbo);
  glGenVertexArrays(1, &gl3d.streamVao);
  glGenBuffers(1, &gl3d.streamVbo);
  glBindVertexArray(gl3d.streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, gl3d.streamVbo);
  glBufferData(GL_ARRAY_BUFFER, gl3d.streamSize, nullptr, GL_STREAM_DRAW);
  VertexLayout();

  glBindVertexArray(GLuint(oldVao));
  glBindBuffer(GL_ARRAY_BUFFER, GLuint(oldBuffer));
  glBindTexture(GL_TEXTURE_2D, GLuint(oldTexture));
  gl3d.ready = true;
  Reset3DCamera();
}

void Shutdown3D() {
  if (!gl3d.ready) return;
  for (int i = 0; i < kMaxMeshes; ++i) FreeMesh(i);
  for (SphereRec& sphere : gl3d.spheres) {
    if (sphere.vao == 0) continue;
    glDeleteVertexArrays(1, &sphere.vao);
    glDeleteBuffers(1, &sphere.vbo);
    glDeleteBuffers(1, &sphere.ibo);
  }
  glDeleteVertexArrays(1, &gl3d.streamVao);
  glDeleteBuffers(1, &gl3d.streamVbo);
  glDeleteBuffers(1, &gl3d.instanceVbo);
  glDeleteBuffers(1, &gl3d.facingIbo);
  glDeleteTextures(1, &gl3d.white);
  glDeleteProgram(gl3d.program);
  if (gl3d.sphereProgram != 0) glDeleteProgram(gl3d.sphereProgram);
  gl3d = Gl3D{};
  view3d = View3D{};
  batch3d = Batch3D{};
}

void Flush3DBatch() {
  if (!batch3d.open || batch3d.drawing) return;
  if (batch3d.spheres.empty() && batch3d.lists.empty()) return;
  batch3d.drawing = true;
  if (!batch3d.spheres.empty()) {
    DrawSpheresNow(batch3d.spheres.data(), int(batch3d.spheres.size()), batch3d.divisions,
                   batch3d.filled, false);
  }
  // The lists of each image and transparency in one draw, the images in the order they came.
  std::vector<QueuedList>& lists = batch3d.lists;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].count < 0) continue;  // drawn with an earlier list of its image
    batch3d.merged.clear();
    batch3d.mergedCounts.clear();
    for (std::size_t j = i; j < lists.size(); ++j) {
      QueuedList& list = lists[j];
      if (list.count < 0 || list.image != lists[i].image ||
          list.transparent != lists[i].transparent) {
        continue;
      }
      const Vertex3D* from = batch3d.vertices.data() + list.first;
      batch3d.merged.insert(batch3d.merged.end(), from, from + list.count);
      batch3d.mergedCounts.push_back(list.count);
      if (j != i) list.count = -1;
    }
    DrawRuns(batch3d.merged.data(), batch3d.mergedCounts.data(), int(batch3d.mergedCounts.size()),
             lists[i].image, lists[i].transparent, false);
  }
  batch3d.spheres.clear();
  batch3d.vertices.clear();
  batch3d.lists.clear();
  batch3d.drawing = false;
}

void Reset3DCamera() {
  Flush3DBatch();
  view3d.defaultCamera = true;
  view3d.defaultCentre = true;
  view3d.nearDist = kDefaultNear;
  view3d.farDist = kDefaultFar;
}

}  // namespace kit::detail
