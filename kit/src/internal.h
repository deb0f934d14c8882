// internal.h -- what the kit's source files share with each other; never included outside kit/.
#pragma once

#include <epoxy/gl.h>

#include <cstdarg>
#include <string>

#include "kit.h"

namespace kit::detail {

//---------------------------------------------------------------- Driver state (app.cpp)

bool Scripted();           // the scripted driver is in use
int TargetWidth();         // draw target size
int TargetHeight();

//---------------------------------------------------------------- GL renderer (render2d.cpp)

// One loaded image or one cell of it: a part of a GL texture.
struct ImageRec {
  GLuint texture = 0;
  int texW = 0, texH = 0;      // the whole texture
  int x = 0, y = 0, w = 0, h = 0;  // this image's part of it, in pixels
  bool ownsTexture = false;    // the first cell owns the texture shared by its siblings
};
// nullptr for -1, freed or unknown handles.
const ImageRec* FindImage(int image);

// Draw settings shared by 2D and 3D.
struct DrawState {
  Blend blend = BlendOpaque;
  int blendParam = 255;
  int mulR = 255, mulG = 255, mulB = 255;
  int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
};
const DrawState& CurrentDrawState();
// Sends any queued 2D sprites, so that 3D drawing lands after them in call order.
void FlushSprites();
// Binds the draw target and applies the blend mode (for a draw with `textureAlpha` honoured or
// not) and the clip rectangle as GL state.
void ApplyDrawState(bool honourAlpha);
// 2D drawing turns depth testing off; 3D sets its own state each draw.
void Set2DDepthState();

//---------------------------------------------------------------- 3D (render3d.cpp)

void Init3D();        // after the GL context exists
void Shutdown3D();
void Reset3DCamera(); // the default camera of ResetDrawTarget

//---------------------------------------------------------------- Sound (sound.cpp, mixer.cpp)

void InitSound(bool scripted);  // opens the audio device (live) or the virtual clock (scripted)
void ShutdownSound();
// The scripted driver calls this once per presented frame: every playing voice advances by
// exactly 1/60 s of its own rate times its rate factor.
void AdvanceSoundFrame();

//---------------------------------------------------------------- Trace (scripted driver)

bool TraceOn();
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kit::detail
