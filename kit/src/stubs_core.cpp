// Placeholder bodies until the real ones land.
#include <cstdarg>
#include "kit.h"

namespace kit {

// Text calls that keep no state and draw nothing: opening a font and measuring text both answer -1
// whatever the arguments.
int CreateFont(const char* face, int size, int thickness, int outline, bool antialias) { return -1; }
void FreeFont(int font) {}
void DrawText(int x, int y, const char* text, unsigned colour, int font, unsigned outlineColour) {}
void DrawTextF(float x, float y, const char* text, unsigned colour, int font, unsigned outlineColour) {}
void DrawFormatText(int x, int y, unsigned colour, int font, const char* format, ...) {}
int GetTextWidth(const char* text, int font) { return -1; }
// Null gives an empty string, because building a std::string from a null pointer is undefined;
// other bytes pass through unconverted.
std::string ToUtf8(const char* text) { return text ? text : ""; }
std::string ToUtf8(const std::string& text) { return text; }
std::string ToCp932(const std::string& utf8) { return {}; }

}  // namespace kit

namespace kit::detail {
void ShutdownText() {}
}
