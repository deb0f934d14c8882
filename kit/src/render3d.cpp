// Placeholder bodies until the real ones land.
#include <cstdarg>
#include "kit.h"

namespace kit {

void SetCamera(Vec3 eye, Vec3 target, Vec3 up) {}
void SetCameraNearFar(float nearDist, float farDist) {}
void SetCameraScreenCentre(float x, float y) {}
void SetLighting(bool on) {}
void SetDepthTest(bool on) {}
void SetDepthWrite(bool on) {}
void SetFog(bool on) {}
void SetFogRange(float start, float end) {}
void SetFogColour(int r, int g, int b) {}
void DrawTriangles3D(const Vertex3D* vertices, int count, int image, bool transparent) {}
int CreateMesh(const Vertex3D* vertices, int count) { return -1; }
void FreeMesh(int mesh) {}
void DrawMesh(int mesh, int image, bool transparent) {}
void DrawSphere3D(Vec3 centre, float radius, int divisions, unsigned colour, bool filled) {}
Vec3 WorldToScreen(Vec3 p) { return {}; }

}  // namespace kit

namespace kit::detail {
void Init3D() {}
void Shutdown3D() {}
void Reset3DCamera() {}
}  // namespace kit::detail
