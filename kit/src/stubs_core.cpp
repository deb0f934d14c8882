// Placeholder bodies until the real ones land.
#include <cstdarg>
#include "kit.h"

namespace kit {

void SetWindowed(bool windowed) {}
void SetMultisample(int samples) {}
void SetWindowTitle(const char* title) {}
void SetScreenSize(int width, int height) {}
void SetResizable(bool resizable) {}
bool Init() { return false; }
void Shutdown() {}
bool IsRunning() { return false; }
int Present() { return -1; }
int ProcessMessages() { return -1; }
int ClearScreen() { return -1; }
void ResetDrawTarget() {}
int ScreenWidth() { return -1; }
int ScreenHeight() { return -1; }
long FrameCount() { return -1; }
int CheckKey(int scanCode) { return -1; }
void GetKeyStates(char states[kKeyCount]) {}
int CheckAnyInput() { return -1; }
void GetMousePoint(int* x, int* y) {}
int GetMouseButtons() { return -1; }
int TakeWheel() { return -1; }
int ScanCodeFromName(const char* name) { return -1; }
unsigned Colour(int r, int g, int b) { return 0; }
Colour8 PackColour8(int r, int g, int b, int a) { return Colour8{}; }
void SetBlend(Blend mode, int param) {}
void SetColourMultiplier(int r, int g, int b) {}
void SetClip(int x1, int y1, int x2, int y2) {}
void ResetClip() {}
void DrawImage(int x, int y, int image, bool transparent) {}
void DrawImageF(float x, float y, int image, bool transparent) {}
void DrawImageStretched(int x1, int y1, int x2, int y2, int image, bool transparent) {}
void DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, bool transparent) {}
void DrawImageRotated(int cx, int cy, double scale, double angle, int image, bool transparent) {}
void DrawImageRotatedF(float cx, float cy, double scale, double angle, int image, bool transparent) {}
void DrawImagePart(int x, int y, int srcX, int srcY, int w, int h, int image, bool transparent) {}
void DrawImagePartF(float x, float y, int srcX, int srcY, int w, int h, int image, bool transparent) {}
void DrawBox(int x1, int y1, int x2, int y2, unsigned colour, bool filled) {}
void DrawLine(int x1, int y1, int x2, int y2, unsigned colour, int thickness) {}
void DrawLineF(float x1, float y1, float x2, float y2, unsigned colour, float thickness) {}
void DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, unsigned colour, bool filled) {}
void DrawTriangleF(float x1, float y1, float x2, float y2, float x3, float y3, unsigned colour, bool filled) {}
int LoadImage(const char* path) { return -1; }
int LoadImageCells(const char* path, int count, int cols, int rows, int w, int h, int* handles) { return -1; }
void FreeImage(int image) {}
bool GetImageSize(int image, int* w, int* h) { return false; }
int MakeScreenImage(int w, int h, bool withAlpha) { return -1; }
void CaptureScreen(int x1, int y1, int x2, int y2, int image) {}
int LoadPixels(const char* path) { return -1; }
int CreatePixels(int w, int h) { return -1; }
void FreePixels(int pixels) {}
bool GetPixelsSize(int pixels, int* w, int* h) { return false; }
void ReadPixel(int pixels, int x, int y, int* r, int* g, int* b, int* a) {}
void WritePixel(int pixels, int x, int y, int r, int g, int b, int a) {}
int MakeImageFromPixels(int pixels) { return -1; }
int CreateFont(const char* face, int size, int thickness, int outline, bool antialias) { return -1; }
void FreeFont(int font) {}
void DrawText(int x, int y, const char* text, unsigned colour, int font, unsigned outlineColour) {}
void DrawTextF(float x, float y, const char* text, unsigned colour, int font, unsigned outlineColour) {}
void DrawFormatText(int x, int y, unsigned colour, int font, const char* format, ...) {}
int GetTextWidth(const char* text, int font) { return -1; }
std::string ToUtf8(const char* text) { return {}; }
std::string ToUtf8(const std::string& text) { return {}; }
std::string ToCp932(const std::string& utf8) { return {}; }
std::string ResolvePath(const char* path) { return {}; }
std::FILE* OpenFile(const char* path, const char* mode) { return {}; }
bool ReadWholeFile(const char* path, std::string* bytes) { return false; }
bool WriteFileAtomic(const char* path, const std::string& bytes) { return false; }
std::string ToCrLf(const std::string& text) { return {}; }
std::vector<DirEntry> ListFolder(const char* path) { return {}; }
void ShowMessageBox(const char* text, const char* caption) {}
bool ParseScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error) { return false; }
void UseScriptedDriver(const ScriptedOptions& options) {}
bool IsScripted() { return false; }
std::string StopReason() { return {}; }
void ScriptSetKey(int scanCode, bool down) {}
void ScriptSetMouse(int x, int y) {}
void ScriptSetMouseButton(int button, bool down) {}
void ScriptAddWheel(int notches) {}
const std::vector<std::string>& RecordedMessages() { static std::vector<std::string> v; return v; }
const std::vector<std::string>& TraceLog() { static std::vector<std::string> v; return v; }
void ClearTrace() {}
bool ReadScreenPixel(int x, int y, int* r, int* g, int* b) { return false; }
bool SaveScreenshot(const char* pngPath) { return false; }
void RenderAudio(float* stereo, int frames) {}

}  // namespace kit
