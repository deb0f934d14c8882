// render2d.cpp -- the offscreen draw target, the batched sprite path and every 2D drawing call
#include <algorithm>
#include <cmath>

#include "internal.h"

namespace kit {
namespace detail {
namespace {

const char* kSpriteVertexShader = R"(#version 330 core
layout(location = 0) in vec2 inPos;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec4 inColour;
uniform vec2 screenSize;
uniform float depth;
out vec2 uv;
out vec4 colour;
void main() {
  gl_Position = vec4(inPos.x / screenSize.x * 2.0 - 1.0, 1.0 - inPos.y / screenSize.y * 2.0, depth, 1.0);
  uv = inUv;
  colour = inColour;
}
)";

const char* kSpriteFragmentShader = R"(#version 330 core
in vec2 uv;
in vec4 colour;
uniform sampler2D image;
uniform int honourAlpha;
uniform vec4 clipRect;
out vec4 fragColour;
void main() {
  // The scissor alone leaks half a pixel at its edges on some multisampling rasterisers.
  if (gl_FragCoord.x < clipRect.x || gl_FragCoord.y < clipRect.y || gl_FragCoord.x > clipRect.z ||
      gl_FragCoord.y > clipRect.w) {
    discard;
  }
  vec4 texel = texture(image, uv);
  float alpha = honourAlpha != 0 ? texel.a : 1.0;
  fragColour = vec4(texel.rgb * colour.rgb, alpha * colour.a);
}
)";

// An opaque picture behind what 3D drawing left: never clipped, so that a renderer may test the
// depth before it shades, and shade only what shows.
const char* kBehindFragmentShader = R"(#version 330 core
in vec2 uv;
in vec4 colour;
uniform sampler2D image;
out vec4 fragColour;
void main() {
  vec4 texel = texture(image, uv);
  fragColour = vec4(texel.rgb * colour.rgb, colour.a);
}
)";

// A linked sprite program and its uniforms (-1 where the program has no such uniform).
struct SpriteProgram {
  GLuint id = 0;
  GLint screenSizeLoc = -1, depthLoc = -1, imageLoc = -1, honourLoc = -1, clipLoc = -1;
};

struct SpriteVertex {
  float x = 0, y = 0, u = 0, v = 0;
  float r = 0, g = 0, b = 0, a = 0;
};
constexpr int kMaxBatchVertices = 6 * 4096;

// The GL objects of the renderer; made by InitRenderer, released by ShutdownRenderer.
struct Renderer {
  bool ready = false;
  int width = 0, height = 0, samples = 0;
  SpriteProgram sprites, behind;
  GLuint vao = 0, vbo = 0;
  GLuint white = 0;
  // Samples the nearest texel, for quads whose pixels sit on texel centres.
  GLuint nearestSampler = 0;
  // The draw target: multisampled renderbuffers, or a texture when not multisampled.
  GLuint targetFbo = 0, targetColour = 0, targetColourTex = 0, targetDepth = 0;
  // Single-sample copies: scratch for captures from a multisampled target, presented for
  // screenshots and the window. A live window without multisampling shows the target itself; its
  // presented copy is made only once the program reads the screen back.
  GLuint scratchFbo = 0, scratchTex = 0;
  GLuint presentedFbo = 0, presentedTex = 0;
  GLuint copyFbo = 0;
  // Whether the renderer has already made the copy CopyTargetToTexture does once.
  bool targetCopyPrepared = false;
};
Renderer gl;

// The queued sprites: one texture, one blend setting, one alpha rule and one sampling per batch.
struct Batch {
  SpriteVertex vertices[kMaxBatchVertices];
  int count = 0;
  GLuint texture = 0;
  bool honourAlpha = false;
  bool nearest = false;
  bool behind = false;  // drawn opaque where the depth is still as cleared
};
Batch batch;

// The settings of the next draw; reset by ResetDrawTarget (clip) and by the programs.
DrawState state;

// The presented frame read back for probes; invalid after every present.
struct Readback {
  std::vector<unsigned char> rgba;
  bool valid = false;
  bool anyPresented = false;
};
Readback readback;

GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "kit: shader: %s\n", log);
  }
  return shader;
}

GLuint MakeColourFbo(int w, int h, GLuint* texture) {
  *texture = CreateTexture(w, h, nullptr);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
  return fbo;
}

int BlendKey(bool honourAlpha) {
  if (state.blend == BlendAdd) return 2;
  if (state.blend == BlendOpaque && !honourAlpha) return 0;
  return 1;
}

const char* BlendName() {
  switch (state.blend) {
    case BlendAlpha:
      return "alpha";
    case BlendAdd:
      return "add";
    default:
      return "opaque";
  }
}

// The common tail of a trace line: blend, multiplier.
void TraceDraw(const char* op, const char* args) {
  Trace("%s %s blend=%s:%d mul=%02x%02x%02x", op, args, BlendName(), state.blendParam, state.mulR,
        state.mulG, state.mulB);
}

void QueueTriangle(GLuint texture, const SpriteVertex& a, const SpriteVertex& b,
                   const SpriteVertex& c, bool honourAlpha, bool nearest = false,
                   bool behind = false) {
  if (!gl.ready || DrawingSkipped()) return;
  Flush3DBatch();
  if (batch.count > 0 &&
      (batch.texture != texture || batch.honourAlpha != honourAlpha || batch.nearest != nearest ||
       batch.behind != behind || batch.count + 3 > kMaxBatchVertices)) {
    FlushSprites();
  }
  batch.texture = texture;
  batch.honourAlpha = honourAlpha;
  batch.nearest = nearest;
  batch.behind = behind;
  batch.vertices[batch.count++] = a;
  batch.vertices[batch.count++] = b;
  batch.vertices[batch.count++] = c;
}

SpriteVertex Plain(float x, float y, float r, float g, float b, float a) {
  SpriteVertex v;
  v.x = x;
  v.y = y;
  v.u = 0.5f;
  v.v = 0.5f;
  v.r = r;
  v.g = g;
  v.b = b;
  v.a = a;
  return v;
}

void FillRect(float x1, float y1, float x2, float y2, unsigned colour) {
  float r = 0, g = 0, b = 0, a = 0;
  DrawColour(colour, &r, &g, &b, &a);
  SpriteVertex tl = Plain(x1, y1, r, g, b, a), tr = Plain(x2, y1, r, g, b, a);
  SpriteVertex br = Plain(x2, y2, r, g, b, a), bl = Plain(x1, y2, r, g, b, a);
  QueueTriangle(gl.white, tl, tr, br, false);
  QueueTriangle(gl.white, tl, br, bl, false);
}

void FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3, unsigned colour) {
  float r = 0, g = 0, b = 0, a = 0;
  DrawColour(colour, &r, &g, &b, &a);
  QueueTriangle(gl.white, Plain(x1, y1, r, g, b, a), Plain(x2, y2, r, g, b, a),
                Plain(x3, y3, r, g, b, a), false);
}

// A line as a quad of the given thickness around the segment between pixel centres.
void ThickLine(float x1, float y1, float x2, float y2, unsigned colour, float thickness) {
  float dx = x2 - x1, dy = y2 - y1;
  float length = std::sqrt(dx * dx + dy * dy);
  if (length <= 0.0f || thickness <= 0.0f) return;
  float nx = -dy / length * thickness * 0.5f, ny = dx / length * thickness * 0.5f;
  float ax = x1 + 0.5f, ay = y1 + 0.5f, bx = x2 + 0.5f, by = y2 + 0.5f;
  float r = 0, g = 0, b = 0, a = 0;
  DrawColour(colour, &r, &g, &b, &a);
  SpriteVertex p1 = Plain(ax + nx, ay + ny, r, g, b, a), p2 = Plain(bx + nx, by + ny, r, g, b, a);
  SpriteVertex p3 = Plain(bx - nx, by - ny, r, g, b, a), p4 = Plain(ax - nx, ay - ny, r, g, b, a);
  QueueTriangle(gl.white, p1, p2, p3, false);
  QueueTriangle(gl.white, p1, p3, p4, false);
}

// Whether every pixel centre of the quad falls on a texel centre: upright, unscaled, on whole
// pixels and whole texels. The nearest texel is then exactly what filtering gives, and a software
// renderer fetches one texel a pixel instead of four.
bool OnTexelGrid(const SpriteCorner c[4]) {
  const SpriteCorner &tl = c[0], &tr = c[1], &br = c[2], &bl = c[3];
  const bool upright = tl.y == tr.y && tr.x == br.x && br.y == bl.y && bl.x == tl.x &&
                       tl.v == tr.v && tr.u == br.u && br.v == bl.v && bl.u == tl.u;
  const bool unscaled = tr.x - tl.x == tr.u - tl.u && bl.y - tl.y == bl.v - tl.v;
  auto whole = [](float f) { return f == std::floor(f); };
  return upright && unscaled && whole(tl.x) && whole(tl.y) && whole(tl.u) && whole(tl.v) &&
         whole(br.x) && whole(br.y);
}

// Corners of the rectangle (x1, y1)-(x2, y2) of the screen showing texels from (u1, v1) on.
void AxisCorners(float x1, float y1, float x2, float y2, float u1, float v1, SpriteCorner c[4]) {
  const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
  for (int i = 0; i < 4; ++i) {
    c[i].x = xs[i];
    c[i].y = ys[i];
    c[i].u = u1 + (xs[i] - x1);
    c[i].v = v1 + (ys[i] - y1);
  }
}

// A picture drawn whole on the texel grid with its alpha honoured changes no pixel where its
// texels are transparent, so only its shown rectangles are drawn: each pixel is drawn from the
// same texel as before, or left as it was.
bool QueueShownRects(const ImageRec* img, const SpriteCorner whole[4], bool honourAlpha, float r,
                     float g, float b, float a) {
  if (!honourAlpha || img->shownRectCount < 0 || !OnTexelGrid(whole)) return false;
  if (whole[2].x - whole[0].x != static_cast<float>(img->w) ||
      whole[2].y - whole[0].y != static_cast<float>(img->h) || whole[0].u != 0 || whole[0].v != 0) {
    return false;
  }
  for (int i = 0; i < img->shownRectCount; ++i) {
    const PictureRect& p = img->shownRects[i];
    SpriteCorner c[4];
    AxisCorners(whole[0].x + static_cast<float>(p.x1), whole[0].y + static_cast<float>(p.y1),
                whole[0].x + static_cast<float>(p.x2), whole[0].y + static_cast<float>(p.y2),
                static_cast<float>(p.x1), static_cast<float>(p.y1), c);
    QueueQuad(img->texture, img->texW, img->texH, c, true, r, g, b, a);
  }
  return true;
}

// An image's part (sx, sy, sw, sh within the image) onto four screen corners.
void ImageQuad(const ImageRec* img, float sx, float sy, float sw, float sh, const float xs[4],
               const float ys[4], bool transparent) {
  float r = 0, g = 0, b = 0, a = 0;
  DrawColour(0xffffff, &r, &g, &b, &a);
  SpriteCorner c[4];
  float us[4] = {sx, sx + sw, sx + sw, sx};
  float vs[4] = {sy, sy, sy + sh, sy + sh};
  for (int i = 0; i < 4; ++i) {
    c[i].x = xs[i];
    c[i].y = ys[i];
    c[i].u = static_cast<float>(img->x) + us[i];
    c[i].v = static_cast<float>(img->y) + vs[i];
  }
  const bool honourAlpha = transparent && !img->opaque;
  if (QueueShownRects(img, c, honourAlpha, r, g, b, a)) return;
  QueueQuad(img->texture, img->texW, img->texH, c, honourAlpha, r, g, b, a);
}

void AxisImage(const ImageRec* img, float sx, float sy, float sw, float sh, float x1, float y1,
               float x2, float y2, bool transparent) {
  float xs[4] = {x1, x2, x2, x1};
  float ys[4] = {y1, y1, y2, y2};
  ImageQuad(img, sx, sy, sw, sh, xs, ys, transparent);
}

void RotatedImage(const ImageRec* img, float cx, float cy, float halfW, float halfH, double scale,
                  double angle, bool transparent) {
  float cs = static_cast<float>(std::cos(angle)), sn = static_cast<float>(std::sin(angle));
  float s = static_cast<float>(scale);
  float lx[4] = {-halfW, static_cast<float>(img->w) - halfW, static_cast<float>(img->w) - halfW,
                 -halfW};
  float ly[4] = {-halfH, -halfH, static_cast<float>(img->h) - halfH,
                 static_cast<float>(img->h) - halfH};
  float xs[4] = {}, ys[4] = {};
  for (int i = 0; i < 4; ++i) {
    xs[i] = cx + (lx[i] * cs - ly[i] * sn) * s;
    ys[i] = cy + (lx[i] * sn + ly[i] * cs) * s;
  }
  ImageQuad(img, 0, 0, static_cast<float>(img->w), static_cast<float>(img->h), xs, ys, transparent);
}

void ReadPresented() {
  if (readback.valid) return;
  if (gl.presentedFbo == 0) {
    // The first read back in a live window: the target still holds what was presented unless
    // the next frame has begun, and the copy is kept from here on.
    gl.presentedFbo = MakeColourFbo(gl.width, gl.height, &gl.presentedTex);
    readback.anyPresented = false;
  }
  if (!readback.anyPresented) ResolvePresented();
  int w = gl.width, h = gl.height;
  std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.presentedFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  readback.rgba.resize(rows.size());
  size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    std::copy_n(rows.data() + static_cast<size_t>(h - 1 - y) * stride, stride,
                readback.rgba.data() + static_cast<size_t>(y) * stride);
  }
  readback.valid = true;
}

bool LinkSpriteProgram(const char* fragmentSource, SpriteProgram* p) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, kSpriteVertexShader);
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
  p->id = glCreateProgram();
  glAttachShader(p->id, vs);
  glAttachShader(p->id, fs);
  glLinkProgram(p->id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(p->id, GL_LINK_STATUS, &linked);
  if (!linked) return false;
  p->screenSizeLoc = glGetUniformLocation(p->id, "screenSize");
  p->depthLoc = glGetUniformLocation(p->id, "depth");
  p->imageLoc = glGetUniformLocation(p->id, "image");
  p->honourLoc = glGetUniformLocation(p->id, "honourAlpha");
  p->clipLoc = glGetUniformLocation(p->id, "clipRect");
  return true;
}

// Depth 1 is the cleared depth: a quad there passes the test only where no 3D drawing has been.
void SetBehindDepthState() {
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
}

bool ClipIsWhole() {
  return state.clipX1 <= 0 && state.clipY1 <= 0 && state.clipX2 >= gl.width &&
         state.clipY2 >= gl.height;
}

}  // namespace

const char* RendererName() {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name ? reinterpret_cast<const char*>(name) : "";
}

int RendererSamples() { return gl.ready ? gl.samples : 0; }

bool InitRenderer(int w, int h, int samples) {
  gl.width = w;
  gl.height = h;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  gl.samples = samples > 1 ? std::min(samples, static_cast<int>(maxSamples)) : 0;

  if (!LinkSpriteProgram(kSpriteFragmentShader, &gl.sprites) ||
      !LinkSpriteProgram(kBehindFragmentShader, &gl.behind)) {
    return false;
  }

  glGenVertexArrays(1, &gl.vao);
  glGenBuffers(1, &gl.vbo);
  glBindVertexArray(gl.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(SpriteVertex) * kMaxBatchVertices, nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);

  const unsigned char whitePixel[4] = {255, 255, 255, 255};
  gl.white = CreateTexture(1, 1, whitePixel);
  glGenSamplers(1, &gl.nearestSampler);
  glSamplerParameteri(gl.nearestSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(gl.nearestSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(gl.nearestSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(gl.nearestSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glGenFramebuffers(1, &gl.targetFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.targetFbo);
  glGenRenderbuffers(1, &gl.targetDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, gl.targetDepth);
  if (gl.samples > 1) {
    glGenRenderbuffers(1, &gl.targetColour);
    glBindRenderbuffer(GL_RENDERBUFFER, gl.targetColour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, gl.samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              gl.targetColour);
    glBindRenderbuffer(GL_RENDERBUFFER, gl.targetDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, gl.samples, GL_DEPTH24_STENCIL8, w, h);
  } else {
    gl.targetColourTex = CreateTexture(w, h, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl.targetColourTex,
                           0);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            gl.targetDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  if (gl.samples > 1) gl.scratchFbo = MakeColourFbo(w, h, &gl.scratchTex);
  if (gl.samples > 1 || Scripted()) gl.presentedFbo = MakeColourFbo(w, h, &gl.presentedTex);
  glGenFramebuffers(1, &gl.copyFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  state = DrawState{};
  state.clipX2 = w;
  state.clipY2 = h;
  batch.count = 0;
  readback = Readback{};
  gl.ready = true;
  return true;
}

void ShutdownRenderer() {
  if (!gl.ready) return;
  batch.count = 0;
  GLuint textures[] = {gl.white, gl.targetColourTex, gl.scratchTex, gl.presentedTex};
  for (GLuint t : textures) {
    if (t) glDeleteTextures(1, &t);
  }
  GLuint fbos[] = {gl.targetFbo, gl.scratchFbo, gl.presentedFbo, gl.copyFbo};
  for (GLuint f : fbos) {
    if (f) glDeleteFramebuffers(1, &f);
  }
  GLuint rbs[] = {gl.targetColour, gl.targetDepth};
  for (GLuint r : rbs) {
    if (r) glDeleteRenderbuffers(1, &r);
  }
  if (gl.nearestSampler) glDeleteSamplers(1, &gl.nearestSampler);
  glDeleteBuffers(1, &gl.vbo);
  glDeleteVertexArrays(1, &gl.vao);
  glDeleteProgram(gl.sprites.id);
  glDeleteProgram(gl.behind.id);
  gl = Renderer{};
  readback = Readback{};
}

const DrawState& CurrentDrawState() { return state; }

void ApplyDrawState(bool honourAlpha) {
  glBindFramebuffer(GL_FRAMEBUFFER, gl.targetFbo);
  glViewport(0, 0, gl.width, gl.height);
  // The target stays opaque: drawing never changes its alpha.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  switch (BlendKey(honourAlpha)) {
    case 0:
      glDisable(GL_BLEND);
      break;
    case 2:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    default:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(state.clipX1, gl.height - state.clipY2, std::max(0, state.clipX2 - state.clipX1),
            std::max(0, state.clipY2 - state.clipY1));
}

void Set2DDepthState() {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
}

void FlushSprites() {
  Flush3DBatch();
  if (!gl.ready || batch.count == 0) return;
  ApplyDrawState(batch.honourAlpha);
  if (batch.behind) {
    SetBehindDepthState();
  } else {
    Set2DDepthState();
  }
  // Behind 3D drawing, a clip that cuts nothing needs no test in the shader.
  const SpriteProgram& p = batch.behind && ClipIsWhole() ? gl.behind : gl.sprites;
  glUseProgram(p.id);
  glUniform2f(p.screenSizeLoc, static_cast<float>(gl.width), static_cast<float>(gl.height));
  glUniform1f(p.depthLoc, batch.behind ? 1.0f : 0.0f);
  glUniform1i(p.imageLoc, 0);
  glUniform1i(p.honourLoc, batch.honourAlpha ? 1 : 0);
  // Pixel centres inside the clip, in GL window coordinates.
  glUniform4f(p.clipLoc, static_cast<float>(state.clipX1),
              static_cast<float>(gl.height - state.clipY2), static_cast<float>(state.clipX2),
              static_cast<float>(gl.height - state.clipY1));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, batch.texture);
  if (batch.nearest) glBindSampler(0, gl.nearestSampler);
  glBindVertexArray(gl.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(SpriteVertex) * batch.count, batch.vertices);
  glDrawArrays(GL_TRIANGLES, 0, batch.count);
  glBindVertexArray(0);
  if (batch.nearest) glBindSampler(0, 0);
  batch.count = 0;
}

void QueueQuad(GLuint texture, int texW, int texH, const SpriteCorner corners[4], bool honourAlpha,
               float r, float g, float b, float a, bool behind) {
  const bool nearest = OnTexelGrid(corners);
  SpriteVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i].x;
    v[i].y = corners[i].y;
    v[i].u = corners[i].u / static_cast<float>(texW);
    v[i].v = corners[i].v / static_cast<float>(texH);
    v[i].r = r;
    v[i].g = g;
    v[i].b = b;
    v[i].a = a;
  }
  QueueTriangle(texture, v[0], v[1], v[2], honourAlpha, nearest, behind);
  QueueTriangle(texture, v[0], v[2], v[3], honourAlpha, nearest, behind);
}

void DrawColour(unsigned colour, float* r, float* g, float* b, float* a) {
  *r = static_cast<float>((colour >> 16) & 0xff) * static_cast<float>(state.mulR) /
       (255.0f * 255.0f);
  *g =
      static_cast<float>((colour >> 8) & 0xff) * static_cast<float>(state.mulG) / (255.0f * 255.0f);
  *b = static_cast<float>(colour & 0xff) * static_cast<float>(state.mulB) / (255.0f * 255.0f);
  *a = static_cast<float>(state.blendParam) / 255.0f;
}

void ResolvePresented() {
  if (!gl.ready || DrawingSkipped()) return;
  FlushSprites();
  if (gl.presentedFbo == 0) {
    readback.valid = false;
    readback.anyPresented = true;
    return;
  }
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.targetFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.presentedFbo);
  glBlitFramebuffer(0, 0, gl.width, gl.height, 0, 0, gl.width, gl.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  readback.valid = false;
  readback.anyPresented = true;
}

void LetterboxRect(int winW, int winH, int* x, int* y, int* w, int* h) {
  if (winW <= 0 || winH <= 0 || gl.width <= 0 || gl.height <= 0) {
    *x = *y = 0;
    *w = winW;
    *h = winH;
    return;
  }
  // The largest picture of the target's shape that fits, centred.
  long long scaledW = static_cast<long long>(winH) * gl.width / gl.height;
  if (scaledW <= winW) {
    *w = static_cast<int>(scaledW);
    *h = winH;
  } else {
    *w = winW;
    *h = static_cast<int>(static_cast<long long>(winW) * gl.height / gl.width);
  }
  *x = (winW - *w) / 2;
  *y = (winH - *h) / 2;
}

void BlitPresentedToWindow(int winW, int winH) {
  if (!gl.ready) return;
  int x = 0, y = 0, w = 0, h = 0;
  LetterboxRect(winW, winH, &x, &y, &w, &h);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glViewport(0, 0, winW, winH);
  // Black bars around a letterboxed picture; a picture that fills the window covers it whole.
  if (w != winW || h != winH) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.presentedFbo != 0 ? gl.presentedFbo : gl.targetFbo);
  bool exact = w == gl.width && h == gl.height;
  glBlitFramebuffer(0, 0, gl.width, gl.height, x, winH - y - h, x + w, winH - y,
                    GL_COLOR_BUFFER_BIT, exact ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CopyTargetToTexture(int x, int y, int w, int h, GLuint texture, int dstX, int dstY) {
  if (!gl.ready || texture == 0 || DrawingSkipped()) return;
  // Keep to the screen; the image keeps its offsets for what was cut away.
  int x1 = std::max(0, x), y1 = std::max(0, y);
  int x2 = std::min(gl.width, x + w), y2 = std::min(gl.height, y + h);
  if (x2 <= x1 || y2 <= y1) return;
  dstX += x1 - x;
  dstY += y1 - y;
  FlushSprites();
  glDisable(GL_SCISSOR_TEST);
  int glY1 = gl.height - y2, glY2 = gl.height - y1;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.targetFbo);
  // A multisampled target is resolved first, as it cannot be turned over in the same copy.
  if (gl.samples > 1) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.scratchFbo);
    glBlitFramebuffer(x1, glY1, x2, glY2, x1, glY1, x2, glY2, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.scratchFbo);
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.copyFbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glBlitFramebuffer(x1, glY1, x2, glY2, dstX, dstY + (y2 - y1), dstX + (x2 - x1), dstY,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CopyTexels(GLuint from, GLuint to, int w, int h) {
  if (!gl.ready || from == 0 || to == 0) return;
  // What was queued with `from` is drawn while it still holds its texels.
  FlushSprites();
  glDisable(GL_SCISSOR_TEST);
  GLuint readFbo = 0;
  glGenFramebuffers(1, &readFbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.copyFbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &readFbo);
}

void PrepareTargetCopy() {
  if (!gl.ready || gl.targetCopyPrepared || DrawingSkipped()) return;
  // The copy turns the rows over, and a software renderer compiles the code for that on first
  // use (about 20 ms on llvmpipe): a few texels into a throwaway texture pay it now.
  GLuint texture = CreateTexture(4, 4, nullptr);
  CopyTargetToTexture(0, 0, 4, 4, texture, 0, 0);
  glDeleteTextures(1, &texture);
  gl.targetCopyPrepared = true;
}

void ClearTexture(GLuint texture, float alpha) {
  if (!gl.ready || texture == 0) return;
  FlushSprites();
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.copyFbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glClearColor(0, 0, 0, alpha);
  glClear(GL_COLOR_BUFFER_BIT);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace detail

using detail::gl;
using detail::state;

int ClearScreen() {
  if (!gl.ready || detail::DrawingSkipped()) return 0;
  detail::FlushSprites();
  glBindFramebuffer(GL_FRAMEBUFFER, gl.targetFbo);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return 0;
}

void SetBlend(Blend mode, int param) {
  if (mode != BlendAlpha && mode != BlendAdd) mode = BlendOpaque;
  int p = mode == BlendOpaque ? 255 : std::clamp(param, 0, 255);
  if (mode != state.blend || p != state.blendParam) detail::Flush3DBatch();
  if (mode != state.blend) detail::FlushSprites();
  state.blend = mode;
  state.blendParam = p;
}

void SetColourMultiplier(int r, int g, int b) {
  detail::Flush3DBatch();
  state.mulR = std::clamp(r, 0, 255);
  state.mulG = std::clamp(g, 0, 255);
  state.mulB = std::clamp(b, 0, 255);
}

void SetClip(int x1, int y1, int x2, int y2) {
  detail::Flush3DBatch();
  int nx1 = std::clamp(std::min(x1, x2), 0, gl.width),
      nx2 = std::clamp(std::max(x1, x2), 0, gl.width);
  int ny1 = std::clamp(std::min(y1, y2), 0, gl.height),
      ny2 = std::clamp(std::max(y1, y2), 0, gl.height);
  if (nx1 != state.clipX1 || nx2 != state.clipX2 || ny1 != state.clipY1 || ny2 != state.clipY2) {
    detail::FlushSprites();
  }
  state.clipX1 = nx1;
  state.clipY1 = ny1;
  state.clipX2 = nx2;
  state.clipY2 = ny2;
  if (detail::TraceOn()) detail::Trace("SetClip %d %d %d %d", nx1, ny1, nx2, ny2);
}

void ResetClip() { SetClip(0, 0, gl.width, gl.height); }

void DrawImage(int x, int y, int image, bool transparent) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return;
  if (detail::TraceOn()) {
    char args[96] = {};
    std::snprintf(args, sizeof args, "h=%d x=%d y=%d t=%d", image, x, y, transparent ? 1 : 0);
    detail::TraceDraw("DrawImage", args);
  }
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  detail::AxisImage(img, 0, 0, static_cast<float>(img->w), static_cast<float>(img->h), fx, fy,
                    fx + static_cast<float>(img->w), fy + static_cast<float>(img->h), transparent);
}

void DrawImageBehind(int x, int y, int image) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return;
  if (detail::TraceOn()) {
    char args[96] = {};
    std::snprintf(args, sizeof args, "h=%d x=%d y=%d", image, x, y);
    detail::TraceDraw("DrawImageBehind", args);
  }
  float r = 0, g = 0, b = 0, a = 0;
  detail::DrawColour(0xffffff, &r, &g, &b, &a);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  detail::SpriteCorner c[4];
  detail::AxisCorners(fx, fy, fx + static_cast<float>(img->w), fy + static_cast<float>(img->h),
                      static_cast<float>(img->x), static_cast<float>(img->y), c);
  detail::QueueQuad(img->texture, img->texW, img->texH, c, false, r, g, b, 1.0f, true);
}

void DrawImageF(float x, float y, int image, bool transparent) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return;
  if (detail::TraceOn()) {
    char args[96] = {};
    std::snprintf(args, sizeof args, "h=%d x=%.2f y=%.2f t=%d", image, x, y, transparent ? 1 : 0);
    detail::TraceDraw("DrawImageF", args);
  }
  detail::AxisImage(img, 0, 0, static_cast<float>(img->w), static_cast<float>(img->h), x, y,
                    x + static_cast<float>(img->w), y + static_cast<float>(img->h), transparent);
}

void DrawImageStretched(int x1, int y1, int x2, int y2, int image, bool transparent) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return;
  if (detail::TraceOn()) {
    char args[128] = {};
    std::snprintf(args, sizeof args, "h=%d x1=%d y1=%d x2=%d y2=%d t=%d", image, x1, y1, x2, y2,
                  transparent ? 1 : 0);
    detail::TraceDraw("DrawImageStretched", args);
  }
  detail::AxisImage(img, 0, 0, static_cast<float>(img->w), static_cast<float>(img->h),
                    static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                    static_cast<float>(y2), transparent);
}

void DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, bool transparent) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return;
  if (detail::TraceOn()) {
    char args[128] = {};
    std::snprintf(args, sizeof args, "h=%d x1=%.2f y1=%.2f x2=%.2f y2=%.2f t=%d", image, x1, y1, x2,
                  y2, transparent ? 1 : 0);
    detail::TraceDraw("DrawImageStretchedF", args);
  }
  detail::AxisImage(img, 0, 0, static_cast<float>(img->w), static_cast<float>(img->h), x1, y1, x2,
                    y2, transparent);
}

void DrawImageRotated(int cx, int cy, double scale, double angle, int image, bool transparent) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return;
  if (detail::TraceOn()) {
    char args[128] = {};
    std::snprintf(args, sizeof args, "h=%d cx=%d cy=%d scale=%.3f angle=%.3f t=%d", image, cx, cy,
                  scale, angle, transparent ? 1 : 0);
    detail::TraceDraw("DrawImageRotated", args);
  }
  // Whole-pixel centring keeps an unrotated, unscaled image on the pixel grid.
  detail::RotatedImage(img, static_cast<float>(cx), static_cast<float>(cy),
                       static_cast<float>(img->w / 2), static_cast<float>(img->h / 2), scale, angle,
                       transparent);
}

void DrawImageRotatedF(float cx, float cy, double scale, double angle, int image,
                       bool transparent) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return;
  if (detail::TraceOn()) {
    char args[128] = {};
    std::snprintf(args, sizeof args, "h=%d cx=%.2f cy=%.2f scale=%.3f angle=%.3f t=%d", image, cx,
                  cy, scale, angle, transparent ? 1 : 0);
    detail::TraceDraw("DrawImageRotatedF", args);
  }
  detail::RotatedImage(img, cx, cy, static_cast<float>(img->w) * 0.5f,
                       static_cast<float>(img->h) * 0.5f, scale, angle, transparent);
}

void DrawImagePart(int x, int y, int srcX, int srcY, int w, int h, int image, bool transparent) {
  DrawImagePartF(static_cast<float>(x), static_cast<float>(y), srcX, srcY, w, h, image,
                 transparent);
}

void DrawImagePartF(float x, float y, int srcX, int srcY, int w, int h, int image,
                    bool transparent) {
  const detail::ImageRec* img = detail::FindImage(image);
  if (!img) return;
  // Only the part that lies inside the image is drawn, where it would have been.
  int sx1 = std::max(0, srcX), sy1 = std::max(0, srcY);
  int sx2 = std::min(img->w, srcX + w), sy2 = std::min(img->h, srcY + h);
  if (sx2 <= sx1 || sy2 <= sy1) return;
  if (detail::TraceOn()) {
    char args[160] = {};
    std::snprintf(args, sizeof args, "h=%d x=%.2f y=%.2f sx=%d sy=%d w=%d h=%d t=%d", image, x, y,
                  srcX, srcY, w, h, transparent ? 1 : 0);
    detail::TraceDraw("DrawImagePart", args);
  }
  float dx = x + static_cast<float>(sx1 - srcX), dy = y + static_cast<float>(sy1 - srcY);
  detail::AxisImage(img, static_cast<float>(sx1), static_cast<float>(sy1),
                    static_cast<float>(sx2 - sx1), static_cast<float>(sy2 - sy1), dx, dy,
                    dx + static_cast<float>(sx2 - sx1), dy + static_cast<float>(sy2 - sy1),
                    transparent);
}

void DrawBox(int x1, int y1, int x2, int y2, unsigned colour, bool filled) {
  if (!gl.ready) return;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  if (detail::TraceOn()) {
    char args[128] = {};
    std::snprintf(args, sizeof args, "x1=%d y1=%d x2=%d y2=%d col=%06x fill=%d", x1, y1, x2, y2,
                  colour & 0xffffff, filled ? 1 : 0);
    detail::TraceDraw("DrawBox", args);
  }
  float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
  if (filled || x2 - x1 <= 2 || y2 - y1 <= 2) {
    detail::FillRect(fx1, fy1, fx2, fy2, colour);
    return;
  }
  detail::FillRect(fx1, fy1, fx2, fy1 + 1, colour);
  detail::FillRect(fx1, fy2 - 1, fx2, fy2, colour);
  detail::FillRect(fx1, fy1 + 1, fx1 + 1, fy2 - 1, colour);
  detail::FillRect(fx2 - 1, fy1 + 1, fx2, fy2 - 1, colour);
}

void DrawLine(int x1, int y1, int x2, int y2, unsigned colour, int thickness) {
  if (!gl.ready) return;
  if (detail::TraceOn()) {
    char args[128] = {};
    std::snprintf(args, sizeof args, "x1=%d y1=%d x2=%d y2=%d col=%06x w=%d", x1, y1, x2, y2,
                  colour & 0xffffff, thickness);
    detail::TraceDraw("DrawLine", args);
  }
  detail::ThickLine(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                    static_cast<float>(y2), colour, static_cast<float>(thickness));
}

void DrawLineF(float x1, float y1, float x2, float y2, unsigned colour, float thickness) {
  if (!gl.ready) return;
  if (detail::TraceOn()) {
    char args[160] = {};
    std::snprintf(args, sizeof args, "x1=%.2f y1=%.2f x2=%.2f y2=%.2f col=%06x w=%.2f", x1, y1, x2,
                  y2, colour & 0xffffff, thickness);
    detail::TraceDraw("DrawLineF", args);
  }
  detail::ThickLine(x1, y1, x2, y2, colour, thickness);
}

void DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, unsigned colour, bool filled) {
  DrawTriangleF(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                static_cast<float>(y2), static_cast<float>(x3), static_cast<float>(y3), colour,
                filled);
}

void DrawTriangleF(float x1, float y1, float x2, float y2, float x3, float y3, unsigned colour,
                   bool filled) {
  if (!gl.ready) return;
  if (detail::TraceOn()) {
    char args[192] = {};
    std::snprintf(args, sizeof args, "%.2f %.2f %.2f %.2f %.2f %.2f col=%06x fill=%d", x1, y1, x2,
                  y2, x3, y3, colour & 0xffffff, filled ? 1 : 0);
    detail::TraceDraw("DrawTriangle", args);
  }
  if (filled) {
    detail::FillTriangle(x1, y1, x2, y2, x3, y3, colour);
    return;
  }
  detail::ThickLine(x1, y1, x2, y2, colour, 1.0f);
  detail::ThickLine(x2, y2, x3, y3, colour, 1.0f);
  detail::ThickLine(x3, y3, x1, y1, colour, 1.0f);
}

bool ReadScreenPixel(int x, int y, int* r, int* g, int* b) {
  *r = *g = *b = 0;
  if (!gl.ready || x < 0 || y < 0 || x >= gl.width || y >= gl.height) return false;
  detail::ReadPresented();
  const unsigned char* p =
      detail::readback.rgba.data() + (static_cast<size_t>(y) * gl.width + x) * 4;
  *r = p[0];
  *g = p[1];
  *b = p[2];
  return true;
}

bool SaveScreenshot(const char* pngPath) {
  if (!gl.ready || !pngPath) return false;
  detail::ReadPresented();
  std::vector<unsigned char> rgb(static_cast<size_t>(gl.width) * gl.height * 3);
  for (size_t i = 0, n = static_cast<size_t>(gl.width) * gl.height; i < n; ++i) {
    rgb[i * 3 + 0] = detail::readback.rgba[i * 4 + 0];
    rgb[i * 3 + 1] = detail::readback.rgba[i * 4 + 1];
    rgb[i * 3 + 2] = detail::readback.rgba[i * 4 + 2];
  }
  return detail::WritePngRgb(pngPath, rgb.data(), gl.width, gl.height);
}

}  // namespace kit
