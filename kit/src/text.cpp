// text.cpp -- fonts through fontconfig and FreeType, shaping by HarfBuzz, a glyph atlas, and
// CP932 / UTF-8 text
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <hb-ft.h>
#include <hb.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <unordered_map>

#include "internal.h"

namespace kit {
namespace {

constexpr int kAtlasSize = 2048;
// The atlas starts this many rows high and doubles as its shelves fill: most runs never use more
// than a few shelves of the full square's 8 MiB.
constexpr int kAtlasFirstRows = 256;
constexpr int kDefaultFontSize = 16;
constexpr size_t kMaxLaidTexts = 1024;
// A font's faces: the one asked for, the Japanese serif (for glyphs it lacks), then the faces
// fontconfig offers for characters neither has, in the order they are first needed.
constexpr int kPrimaryFace = 0;
constexpr int kJapaneseFace = 1;
constexpr int kMaxFaces = 10;
// Characters (a letter and its marks) whose face has been looked up, per font, before the
// lookups start afresh.
constexpr size_t kMaxClusterChoices = 4096;
constexpr size_t kMaxWaitingOutlines = 256;

struct Font {
  FT_Face faces[kMaxFaces] = {};
  hb_font_t* shapers[kMaxFaces] = {};  // made when the face first shapes a run
  std::string files[kMaxFaces];
  int indices[kMaxFaces] = {};
  FcFontSet* candidates = nullptr;  // every installed face, the likest the first face first
  bool candidatesSought = false;
  std::unordered_map<std::u32string, int> clusterFaces;  // -1: no installed face has them
  int size = 0, thickness = 0, outline = 0;
  bool antialias = true;
  int ascender = 0;
  bool alive = false;
};

// A glyph of a laid-out text: its face and index in it, and its pen's place from the start of
// the text in pixels (y upward).
struct PlacedGlyph {
  int face = 0;
  unsigned index = 0;
  int x = 0, y = 0;
};
struct Layout {
  std::vector<PlacedGlyph> glyphs;
  int width = 0;
};

// One glyph's fill and outline images in the atlas, with its placement.
struct GlyphPart {
  int x = 0, y = 0, w = 0, h = 0;  // in the atlas
  int left = 0, top = 0;           // from the pen on the baseline
};
struct Glyph {
  GlyphPart fill, edge;
};

// The text system: started by the first font, emptied by ShutdownText.
struct TextState {
  bool ftReady = false;
  FT_Library library = nullptr;
  FT_Stroker stroker = nullptr;
  std::vector<Font> fonts = std::vector<Font>(1);
  int defaultFont = 0;
  GLuint atlas = 0;
  int atlasRows = 0;  // kAtlasSize wide
  int shelfX = 0, shelfY = 0, shelfH = 0;
  // The open shelf's texels (kAtlasSize wide, two bytes each), and its columns [dirtyX0, dirtyX1)
  // that the texture does not have yet: new glyphs go up together when a string is drawn, since a
  // software renderer finishes the drawing in progress before each upload into a texture in use.
  std::vector<unsigned char> shelfTexels;
  int dirtyX0 = 0, dirtyX1 = 0;
  std::unordered_map<std::uint64_t, Glyph> glyphs;
  std::unordered_map<std::uint64_t, int> advances;  // of glyphs that keep their own advance
  // Outlines loaded for an advance and not yet in the atlas, so that a new glyph is loaded once.
  std::unordered_map<std::uint64_t, FT_Glyph> outlines;
  std::unordered_map<std::string, Layout> laid;  // by font handle and text
  hb_buffer_t* shaping = nullptr;
};
TextState text;

// iconv descriptors live for the run.
iconv_t FromCp932() {
  static iconv_t cd = iconv_open("UTF-8", "CP932");
  return cd;
}
iconv_t ToCp932Converter() {
  static iconv_t cd = iconv_open("CP932", "UTF-8");
  return cd;
}

// Valid UTF-8 with at least one byte above 127; plain ASCII is read the same either way.
bool IsNonAsciiUtf8(const std::string& s) {
  bool nonAscii = false;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    unsigned cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff)) {
      return false;
    }
    nonAscii = true;
    i += static_cast<size_t>(extra) + 1;
  }
  return nonAscii;
}

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

FT_Face OpenFace(const std::string& file, int index, int size) {
  FT_Face face = nullptr;
  if (FT_New_Face(text.library, file.c_str(), index, &face) != 0) return nullptr;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
  return face;
}

// fontconfig's best file for a pattern; with `exact`, only when one of its families is `family`.
bool MatchFace(const char* family, const char* lang, bool exact, std::string* file, int* index) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  if (lang) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool ok = !exact;
  FcChar8* name = nullptr;
  for (int i = 0; exact && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) ok = true;
  }
  FcChar8* path = nullptr;
  int faceIndex = 0;
  if (ok && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    *file = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
    *index = faceIndex;
  } else {
    ok = false;
  }
  FcPatternDestroy(match);
  return ok;
}

bool StartText() {
  if (text.ftReady) return true;
  if (!FcInit() || FT_Init_FreeType(&text.library) != 0) return false;
  FT_Stroker_New(text.library, &text.stroker);
  text.ftReady = true;
  return true;
}

// Two channels, half the memory of four: red is 255 inside a glyph's cell and 0 in its border,
// green the coverage. Read as (red, red, red, green), it gives what a four-channel atlas held:
// white texels with the coverage as alpha, and a black transparent border.
GLuint CreateAtlasTexture(int rows) {
  const GLuint texture = detail::CreateTextureAs(GL_RG8, GL_RG, kAtlasSize, rows, nullptr);
  const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  return texture;
}

// Sends the open shelf's new glyphs to the atlas texture.
void UploadNewGlyphs() {
  if (text.dirtyX0 >= text.dirtyX1) return;
  glBindTexture(GL_TEXTURE_2D, text.atlas);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, kAtlasSize);
  glTexSubImage2D(GL_TEXTURE_2D, 0, text.dirtyX0, text.shelfY, text.dirtyX1 - text.dirtyX0,
                  text.shelfH, GL_RG, GL_UNSIGNED_BYTE, text.shelfTexels.data() + text.dirtyX0 * 2);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  text.dirtyX0 = text.dirtyX1 = 0;
}

// Closes the open shelf (its glyphs sent) and opens an empty one at row `y`.
void OpenShelf(int y) {
  UploadNewGlyphs();
  text.shelfX = 0;
  text.shelfY = y;
  text.shelfH = 0;
  text.shelfTexels.clear();
}

bool EnsureAtlas() {
  if (text.atlas) return true;
  if (!IsRunning()) return false;
  // Left unfilled: every glyph brings its own transparent border, and nothing else is sampled.
  text.atlas = CreateAtlasTexture(kAtlasFirstRows);
  text.atlasRows = kAtlasFirstRows;
  OpenShelf(0);
  return true;
}

// Doubles the atlas's rows, keeping every glyph where it was; false at the full square. Heights
// are powers of two, so a glyph's texture coordinates scale exactly and it samples the same texels.
bool GrowAtlas() {
  if (text.atlasRows >= kAtlasSize) return false;
  // The copy draws what was queued with the old texture first. Glyphs not sent yet go to the new.
  const int rows = text.atlasRows * 2;
  const GLuint grown = CreateAtlasTexture(rows);
  detail::CopyTexels(text.atlas, grown, kAtlasSize, text.atlasRows);
  glDeleteTextures(1, &text.atlas);
  text.atlas = grown;
  text.atlasRows = rows;
  return true;
}

// Places a coverage bitmap in the atlas inside a one-texel transparent border, so that filtering
// at its edges never reaches a neighbour or unwritten texels; false when the atlas is full.
bool PackBitmap(const FT_Bitmap& bitmap, GlyphPart* part) {
  int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
  part->w = w;
  part->h = h;
  if (w == 0 || h == 0) return true;
  const int cellW = w + 2, cellH = h + 2;
  if (cellW > kAtlasSize || cellH > kAtlasSize) return false;
  if (text.shelfX + cellW > kAtlasSize) OpenShelf(text.shelfY + text.shelfH);
  while (text.shelfY + cellH > text.atlasRows) {
    if (!GrowAtlas()) return false;
  }
  const int cellX = text.shelfX;
  part->x = cellX + 1;
  part->y = text.shelfY + 1;
  text.shelfX += cellW;
  text.shelfH = std::max(text.shelfH, cellH);
  // Rows below a shorter cell stay zero: transparent, and never sampled.
  text.shelfTexels.resize(static_cast<size_t>(text.shelfH) * kAtlasSize * 2, 0);
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    unsigned char* out =
        text.shelfTexels.data() + (static_cast<size_t>(y + 1) * kAtlasSize + cellX + 1) * 2;
    for (int x = 0; x < w; ++x, out += 2) {
      unsigned char a = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                            ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                            : row[x];
      out[0] = 255;
      out[1] = a;
    }
  }
  if (text.dirtyX0 >= text.dirtyX1) text.dirtyX0 = cellX;
  text.dirtyX1 = cellX + cellW;
  return true;
}

// Rasterises the glyph outline `source` (filled, or stroked by `edge` pixels) and hands the
// bitmap to `take`, whose answer it returns; true when there is nothing to rasterise.
template <typename Take>
bool RasterPart(FT_Glyph source, const Font& font, int edge, Take take) {
  FT_Glyph glyph = nullptr;
  if (FT_Glyph_Copy(source, &glyph) != 0) return true;
  if (edge > 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Stroker_Set(text.stroker, edge * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Glyph_StrokeBorder(&glyph, text.stroker, 0, 1);
  }
  FT_Render_Mode mode = font.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
  bool ok = true;
  if (FT_Glyph_To_Bitmap(&glyph, mode, nullptr, 1) == 0) {
    ok = take(*reinterpret_cast<FT_BitmapGlyph>(glyph));
  }
  FT_Done_Glyph(glyph);
  return ok;
}

// Renders the glyph outline `source` (filled, or stroked by `edge` pixels) into the atlas.
bool RenderPart(FT_Glyph source, const Font& font, int edge, GlyphPart* part) {
  return RasterPart(source, font, edge, [part](const FT_BitmapGlyphRec& bitmap) {
    part->left = bitmap.left;
    part->top = bitmap.top;
    return PackBitmap(bitmap.bitmap, part);
  });
}

void ResetAtlas() {
  detail::FlushSprites();
  text.glyphs.clear();
  OpenShelf(0);
}

std::uint64_t GlyphKey(int fontHandle, int face, unsigned index) {
  return (static_cast<std::uint64_t>(fontHandle) << 40) | (static_cast<std::uint64_t>(face) << 32) |
         index;
}

// Loads glyph `index` of face `face` into the face's slot, made bolder as the font's thickness
// asks; false when it cannot be loaded. `bold` gets the widening in 1/64 pixels.
bool LoadGlyph(const Font& font, int face, unsigned index, FT_Pos* bold) {
  FT_Face ft = font.faces[face];
  FT_Int32 flags =
      FT_LOAD_NO_BITMAP | (font.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (!ft || FT_Load_Glyph(ft, index, flags) != 0) return false;
  // Thicker than the middle of the 0..9 scale reads as bold.
  *bold = font.thickness > 5 ? (font.thickness - 5) * font.size * 64 / 40 : 0;
  if (*bold > 0 && ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Embolden(&ft->glyph->outline, *bold);
  }
  return true;
}

// The outline of a glyph; false when it cannot be loaded.
bool LoadGlyphSource(const Font& font, int face, unsigned index, FT_Glyph* source) {
  FT_Pos bold = 0;
  return LoadGlyph(font, face, index, &bold) && FT_Get_Glyph(font.faces[face]->glyph, source) == 0;
}

// A glyph's own advance in whole pixels, widened by the bold; 0 when it cannot be loaded.
int OwnAdvance(int fontHandle, const Font& font, int face, unsigned index) {
  const std::uint64_t key = GlyphKey(fontHandle, face, index);
  auto it = text.advances.find(key);
  if (it != text.advances.end()) return it->second;
  FT_Pos bold = 0;
  int advance = 0;
  if (LoadGlyph(font, face, index, &bold)) {
    advance = static_cast<int>((font.faces[face]->glyph->advance.x + bold + 32) >> 6);
    FT_Glyph outline = nullptr;
    if (text.outlines.size() < kMaxWaitingOutlines &&
        FT_Get_Glyph(font.faces[face]->glyph, &outline) == 0) {
      text.outlines.emplace(key, outline);
    }
  }
  return text.advances.emplace(key, advance).first->second;
}

// Lets go of the outlines waiting for the atlas: of one font, or with -1 of all.
void DropOutlines(int fontHandle) {
  for (auto it = text.outlines.begin(); it != text.outlines.end();) {
    if (fontHandle >= 0 && (it->first >> 40) != static_cast<std::uint64_t>(fontHandle)) {
      ++it;
      continue;
    }
    FT_Done_Glyph(it->second);
    it = text.outlines.erase(it);
  }
}

const Glyph* FindGlyph(int fontHandle, const Font& font, int face, unsigned index) {
  const std::uint64_t key = GlyphKey(fontHandle, face, index);
  auto it = text.glyphs.find(key);
  if (it != text.glyphs.end()) return &it->second;
  Glyph g;
  FT_Glyph source = nullptr;
  auto waiting = text.outlines.find(key);
  if (waiting != text.outlines.end()) {
    source = waiting->second;
    text.outlines.erase(waiting);
  } else if (!LoadGlyphSource(font, face, index, &source)) {
    return nullptr;
  }
  bool packed = RenderPart(source, font, 0, &g.fill) &&
                (font.outline <= 0 || RenderPart(source, font, font.outline, &g.edge));
  if (!packed) {
    // The atlas is full: start it afresh (the glyphs of this frame are drawn again as needed).
    ResetAtlas();
    g.fill = GlyphPart{};
    g.edge = GlyphPart{};
    packed = RenderPart(source, font, 0, &g.fill) &&
             (font.outline <= 0 || RenderPart(source, font, font.outline, &g.edge));
  }
  FT_Done_Glyph(source);
  if (!packed) return nullptr;
  return &text.glyphs.emplace(key, g).first->second;
}

//---------------------------------------------------------------- Faces for every character

hb_unicode_funcs_t* Unicode() { return hb_unicode_funcs_get_default(); }

bool IsMark(char32_t cp) {
  switch (hb_unicode_general_category(Unicode(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// Scripts whose letters stand alone, each with its own advance: the only ones whose text can be
// drawn glyph by glyph without shaping.
bool StandsAlone(char32_t cp) {
  switch (hb_unicode_script(Unicode(), cp)) {
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_UNKNOWN:
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_BOPOMOFO:
      return true;
    default:
      return false;
  }
}

// The one character a letter and its marks compose to, or 0 when they do not.
char32_t Composed(const char32_t* chars, size_t count) {
  if (count < 2) return 0;
  hb_codepoint_t composed = chars[0];
  for (size_t i = 1; i < count; ++i) {
    if (!hb_unicode_compose(Unicode(), composed, chars[i], &composed)) return 0;
  }
  return composed;
}

// A face shows a letter and its marks when it has every one of them, or the character they
// compose to (which the shaper then takes).
bool FaceShows(FT_Face face, const char32_t* chars, size_t count) {
  if (!face) return false;
  bool every = true;
  for (size_t i = 0; i < count && every; ++i) every = FT_Get_Char_Index(face, chars[i]) != 0;
  if (every) return true;
  const char32_t composed = Composed(chars, count);
  return composed != 0 && FT_Get_Char_Index(face, composed) != 0;
}

bool CharSetShows(const FcCharSet* set, const char32_t* chars, size_t count) {
  bool every = true;
  for (size_t i = 0; i < count && every; ++i) every = FcCharSetHasChar(set, chars[i]);
  if (every) return true;
  const char32_t composed = Composed(chars, count);
  return composed != 0 && FcCharSetHasChar(set, composed);
}

// The installed faces, those likest the font's first face (its family, then fontconfig's
// substitutes for it: serif for a serif) first.
FcFontSet* SortedFaces(FT_Face primary) {
  FcPattern* pattern = FcPatternCreate();
  if (primary->family_name) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(primary->family_name));
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  return set;
}

// The font's face of a file, opened in a free place if it is not open yet; -1 when it cannot be
// opened, -2 when every place is taken.
int FaceOf(Font& font, const std::string& file, int index) {
  for (int f = 0; f < kMaxFaces; ++f) {
    if (font.faces[f] && font.files[f] == file && font.indices[f] == index) return f;
  }
  for (int f = kJapaneseFace + 1; f < kMaxFaces; ++f) {
    if (font.faces[f]) continue;
    font.faces[f] = OpenFace(file, index, font.size);
    if (!font.faces[f]) return -1;
    font.files[f] = file;
    font.indices[f] = index;
    return f;
  }
  return -2;
}

// The first installed face, in fontconfig's order, that shows the characters; -1 when none does.
int SearchFallbackFace(Font& font, const char32_t* chars, size_t count) {
  if (!font.candidatesSought) {
    font.candidatesSought = true;
    font.candidates = SortedFaces(font.faces[kPrimaryFace]);
  }
  if (!font.candidates) return -1;
  for (int i = 0; i < font.candidates->nfont; ++i) {
    FcPattern* candidate = font.candidates->fonts[i];
    FcCharSet* set = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    FcBool outline = FcTrue;
    // Glyphs are drawn from outlines: a face of pictures alone (colour emoji) cannot show them.
    FcPatternGetBool(candidate, FC_OUTLINE, 0, &outline);
    if (!outline || FcPatternGetCharSet(candidate, FC_CHARSET, 0, &set) != FcResultMatch ||
        !CharSetShows(set, chars, count) ||
        FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
    const int face = FaceOf(font, reinterpret_cast<const char*>(file), index);
    if (face == -2) return -1;
    if (face >= 0 && FaceShows(font.faces[face], chars, count)) return face;
  }
  return -1;
}

// The face that draws a letter and its marks: the font's own, its Japanese serif, or the first
// installed face that has them; the font's own (its sign for a missing glyph) when none has.
int FaceFor(Font& font, const char32_t* chars, size_t count) {
  if (FaceShows(font.faces[kPrimaryFace], chars, count)) return kPrimaryFace;
  if (FaceShows(font.faces[kJapaneseFace], chars, count)) return kJapaneseFace;
  std::u32string key(chars, count);
  auto it = font.clusterFaces.find(key);
  if (it == font.clusterFaces.end()) {
    if (font.clusterFaces.size() >= kMaxClusterChoices) font.clusterFaces.clear();
    it = font.clusterFaces.emplace(key, SearchFallbackFace(font, chars, count)).first;
  }
  return it->second >= 0 ? it->second : kPrimaryFace;
}

//---------------------------------------------------------------- Layout

// A letter with the marks that follow it, the face that draws them, and whether the letter keeps
// its own advance: a lone letter of a script that needs no shaping, in the font's own face or
// its Japanese serif, is placed exactly as every text was before shaping (a shaper's kerning
// would move such glyphs by a pixel); everything else is shaped.
struct Cluster {
  size_t start = 0, count = 0;
  int face = 0;
  bool ownAdvance = false;
  hb_script_t script = HB_SCRIPT_COMMON;
};

std::vector<Cluster> Clusters(Font& font, const std::u32string& chars) {
  std::vector<Cluster> clusters;
  for (size_t i = 0; i < chars.size();) {
    Cluster c;
    c.start = i;
    for (++i; i < chars.size() && IsMark(chars[i]);) ++i;
    c.count = i - c.start;
    c.face = FaceFor(font, chars.data() + c.start, c.count);
    c.ownAdvance = c.count == 1 && c.face <= kJapaneseFace && StandsAlone(chars[c.start]);
    c.script = hb_unicode_script(Unicode(), chars[c.start]);
    clusters.push_back(c);
  }
  return clusters;
}

bool IsRealScript(hb_script_t script) {
  return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

hb_font_t* ShaperOf(Font& font, int face) {
  if (!font.shapers[face]) {
    font.shapers[face] = hb_ft_font_create_referenced(font.faces[face]);
    // Advances as the glyphs are drawn: hinted like them.
    hb_ft_font_set_load_flags(
        font.shapers[face],
        FT_LOAD_NO_BITMAP | (font.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO));
  }
  return font.shapers[face];
}

// Shapes chars[start, start + count) in one face with the pen at `pen` pixels; the pen after it.
int ShapeRun(Font& font, const std::u32string& chars, size_t start, size_t count, int face, int pen,
             std::vector<PlacedGlyph>* out) {
  if (!text.shaping) text.shaping = hb_buffer_create();
  hb_buffer_t* buffer = text.shaping;
  hb_buffer_reset(buffer);
  // The whole text is the context, so that a run's ends are shaped as their neighbours ask.
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(chars.data()),
                      static_cast<int>(chars.size()), static_cast<unsigned>(start),
                      static_cast<int>(count));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(ShaperOf(font, face), buffer, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &n);
  const FT_Pos bold = font.thickness > 5 ? (font.thickness - 5) * font.size * 64 / 40 : 0;
  // In 1/64 pixels; each glyph's place is rounded to a whole pixel, as its image was made.
  long long at = static_cast<long long>(pen) * 64;
  for (unsigned i = 0; i < n; ++i) {
    PlacedGlyph g;
    g.face = face;
    g.index = infos[i].codepoint;
    g.x = static_cast<int>((at + positions[i].x_offset + 32) >> 6);
    g.y = static_cast<int>((positions[i].y_offset + 32) >> 6);
    out->push_back(g);
    at += positions[i].x_advance + (positions[i].x_advance > 0 ? bold : 0);
  }
  return static_cast<int>((at + 32) >> 6);
}

Layout LayOut(int fontHandle, Font& font, const std::u32string& chars) {
  Layout layout;
  const std::vector<Cluster> clusters = Clusters(font, chars);
  int pen = 0;
  for (size_t i = 0; i < clusters.size();) {
    const Cluster& c = clusters[i];
    if (c.ownAdvance) {
      PlacedGlyph g;
      g.face = c.face;
      g.index = FT_Get_Char_Index(font.faces[c.face], chars[c.start]);
      g.x = pen;
      layout.glyphs.push_back(g);
      pen += OwnAdvance(fontHandle, font, g.face, g.index);
      ++i;
      continue;
    }
    // One shaped run: the clusters that follow in the same face and script.
    hb_script_t script = c.script;
    size_t j = i + 1;
    for (; j < clusters.size(); ++j) {
      const Cluster& next = clusters[j];
      if (next.ownAdvance || next.face != c.face) break;
      if (IsRealScript(next.script)) {
        if (IsRealScript(script) && next.script != script) break;
        script = next.script;
      }
    }
    const size_t end = clusters[j - 1].start + clusters[j - 1].count;
    pen = ShapeRun(font, chars, c.start, end - c.start, c.face, pen, &layout.glyphs);
    i = j;
  }
  layout.width = pen;
  return layout;
}

//---------------------------------------------------------------- Fonts

int OpenFont(const std::string& faceUtf8, int size, int thickness, int outline, bool antialias) {
  if (!StartText()) return -1;
  std::string file, fallbackFile;
  int index = 0, fallbackIndex = 0;
  bool haveFallback = MatchFace("serif", "ja", false, &fallbackFile, &fallbackIndex);
  bool found = !faceUtf8.empty() && MatchFace(faceUtf8.c_str(), nullptr, true, &file, &index);
  if (!found) {
    if (!haveFallback) return -1;
    file = fallbackFile;
    index = fallbackIndex;
  }
  Font font;
  font.size = std::clamp(size, 1, 512);
  font.thickness = std::clamp(thickness, 0, 9);
  font.outline = std::clamp(outline, 0, 32);
  font.antialias = antialias;
  font.faces[kPrimaryFace] = OpenFace(file, index, font.size);
  if (!font.faces[kPrimaryFace]) return -1;
  font.files[kPrimaryFace] = file;
  font.indices[kPrimaryFace] = index;
  if (haveFallback && fallbackFile != file) {
    font.faces[kJapaneseFace] = OpenFace(fallbackFile, fallbackIndex, font.size);
    font.files[kJapaneseFace] = fallbackFile;
    font.indices[kJapaneseFace] = fallbackIndex;
  }
  font.ascender = static_cast<int>((font.faces[kPrimaryFace]->size->metrics.ascender + 63) >> 6);
  font.alive = true;
  text.fonts.push_back(font);
  return static_cast<int>(text.fonts.size()) - 1;
}

void CloseFont(Font* font) {
  for (int f = 0; f < kMaxFaces; ++f) {
    if (font->shapers[f]) hb_font_destroy(font->shapers[f]);
    if (font->faces[f]) FT_Done_Face(font->faces[f]);
  }
  if (font->candidates) FcFontSetDestroy(font->candidates);
  *font = Font{};
}

// The font for a handle: kDefaultFont (or any bad handle) gives the default face.
int UsableFont(int font) {
  if (font > 0 && font < static_cast<int>(text.fonts.size()) &&
      text.fonts[static_cast<size_t>(font)].alive) {
    return font;
  }
  if (font != kDefaultFont) return 0;
  if (text.defaultFont == 0) {
    text.defaultFont = OpenFont("sans-serif", kDefaultFontSize, 4, 0, true);
    if (text.defaultFont < 0) text.defaultFont = -1;
  }
  return text.defaultFont > 0 ? text.defaultFont : 0;
}

// The text laid out in a usable font, kept for the texts drawn again frame after frame.
const Layout& LaidOut(int fontHandle, const char* s) {
  std::string key = std::to_string(fontHandle) + ':' + s;
  auto it = text.laid.find(key);
  if (it != text.laid.end()) return it->second;
  if (text.laid.size() >= kMaxLaidTexts) text.laid.clear();
  Font& font = text.fonts[static_cast<size_t>(fontHandle)];
  return text.laid.emplace(key, LayOut(fontHandle, font, detail::DecodeText(s))).first->second;
}

void DrawString(float x, float y, const char* s, unsigned colour, int fontHandle,
                unsigned outlineColour) {
  if (!s || !s[0] || !IsRunning()) return;
  int handle = UsableFont(fontHandle);
  if (handle <= 0 || !EnsureAtlas()) return;
  if (detail::TraceOn()) {
    detail::Trace("DrawText font=%d x=%.2f y=%.2f col=%06x edge=%06x text=%s", fontHandle, x, y,
                  colour & 0xffffff, outlineColour & 0xffffff, ToUtf8(s).c_str());
  }
  const Font& font = text.fonts[static_cast<size_t>(handle)];
  const Layout& layout = LaidOut(handle, s);
  // Copies, not pointers: a full atlas may be reset in the middle of the string.
  std::vector<Glyph> glyphs(layout.glyphs.size());
  std::vector<bool> found(layout.glyphs.size(), false);
  for (size_t i = 0; i < layout.glyphs.size(); ++i) {
    const Glyph* g = FindGlyph(handle, font, layout.glyphs[i].face, layout.glyphs[i].index);
    if (g) glyphs[i] = *g;
    found[i] = g != nullptr;
  }
  UploadNewGlyphs();
  float baseX = x + static_cast<float>(font.outline);
  float baseY = y + static_cast<float>(font.outline + font.ascender);
  for (int pass = font.outline > 0 ? 0 : 1; pass < 2; ++pass) {
    float r = 0, g = 0, b = 0, a = 0;
    detail::DrawColour(pass == 0 ? outlineColour : colour, &r, &g, &b, &a);
    // The pen moves glyph by glyph, so that a text placed between pixels rounds as it always has.
    float penX = baseX;
    int penAt = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (!found[i]) continue;
      penX += static_cast<float>(layout.glyphs[i].x - penAt);
      penAt = layout.glyphs[i].x;
      const GlyphPart& part = pass == 0 ? glyphs[i].edge : glyphs[i].fill;
      if (part.w > 0 && part.h > 0) {
        float left = penX + static_cast<float>(part.left),
              top = baseY - static_cast<float>(layout.glyphs[i].y + part.top);
        float right = left + static_cast<float>(part.w), bottom = top + static_cast<float>(part.h);
        detail::SpriteCorner c[4];
        float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
        float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
          c[k].x = xs[k];
          c[k].y = ys[k];
          c[k].u = static_cast<float>(part.x) + us[k] * static_cast<float>(part.w);
          c[k].v = static_cast<float>(part.y) + vs[k] * static_cast<float>(part.h);
        }
        detail::QueueQuad(text.atlas, kAtlasSize, text.atlasRows, c, true, r, g, b, a);
      }
    }
  }
}

// printf over a format whose literal text and %s arguments may each be CP932 or UTF-8: every
// piece is brought to UTF-8 on its own, so that mixing the two still reads right.
std::string FormatUtf8(const char* format, va_list args) {
  std::string out;
  std::string literal;
  auto flushLiteral = [&]() {
    out += ToUtf8(literal);
    literal.clear();
  };
  for (const char* p = format; *p;) {
    if (*p != '%') {
      literal += *p++;
      continue;
    }
    if (p[1] == '%') {
      literal += '%';
      p += 2;
      continue;
    }
    flushLiteral();
    std::string conversion = "%";
    ++p;
    while (*p && std::strchr("-+ #0", *p)) conversion += *p++;
    auto number = [&]() {
      if (*p == '*') {
        conversion += std::to_string(va_arg(args, int));
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') conversion += *p++;
      }
    };
    number();
    if (*p == '.') {
      conversion += *p++;
      number();
    }
    std::string length;
    while (*p && std::strchr("hlLqjzt", *p)) length += *p++;
    char conv = *p ? *p++ : '\0';
    char buffer[512] = {};
    std::string fmt = conversion + length + conv;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'o':
      case 'c':
        if (length == "l") {
          std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, long));
        } else if (length == "ll" || length == "q" || length == "j") {
          std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, long long));
        } else if (length == "z" || length == "t") {
          std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, size_t));
        } else {
          std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, int));
        }
        out += buffer;
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (length == "L") {
          std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, long double));
        } else {
          std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, double));
        }
        out += buffer;
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        std::string piece = ToUtf8(s ? s : "(null)");
        std::string sfmt = conversion + 's';
        std::vector<char> big(piece.size() + 512);
        std::snprintf(big.data(), big.size(), sfmt.c_str(), piece.c_str());
        out += big.data();
        break;
      }
      case 'p':
        std::snprintf(buffer, sizeof buffer, fmt.c_str(), va_arg(args, void*));
        out += buffer;
        break;
      default:
        out += fmt;
        break;
    }
  }
  flushLiteral();
  return out;
}

}  // namespace

namespace detail {

std::u32string DecodeText(const char* s) { return DecodeUtf8(ToUtf8(s)); }

void ShutdownText() {
  DropOutlines(-1);
  for (Font& f : text.fonts) CloseFont(&f);
  if (text.shaping) hb_buffer_destroy(text.shaping);
  if (text.atlas) glDeleteTextures(1, &text.atlas);
  if (text.stroker) FT_Stroker_Done(text.stroker);
  if (text.library) FT_Done_FreeType(text.library);
  text = TextState{};
}

}  // namespace detail

std::string ToUtf8(const std::string& s) {
  bool ascii =
      std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || IsNonAsciiUtf8(s)) return s;
  std::string out;
  iconv_t cd = FromCp932();
  if (cd == reinterpret_cast<iconv_t>(-1)) return s;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> input(s.begin(), s.end());
  char* in = input.data();
  size_t inLeft = input.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* o = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // A byte that starts no CP932 character: show a replacement and go on after it.
      out += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string ToUtf8(const char* s) { return s ? ToUtf8(std::string(s)) : std::string(); }

std::string ToCp932(const std::string& utf8) {
  iconv_t cd = ToCp932Converter();
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::u32string chars = DecodeUtf8(utf8);
  // One character at a time, so that one without a CP932 form becomes '?' alone.
  for (char32_t cp : chars) {
    std::string one;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    if (cp < 0x800) {
      one += static_cast<char>(0xc0 | (cp >> 6));
      one += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      one += static_cast<char>(0xe0 | (cp >> 12));
      one += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      one += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      one += static_cast<char>(0xf0 | (cp >> 18));
      one += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
      one += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      one += static_cast<char>(0x80 | (cp & 0x3f));
    }
    char* in = one.data();
    size_t inLeft = one.size();
    char buffer[8];
    char* o = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
      out += '?';
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(buffer, static_cast<size_t>(o - buffer));
    }
  }
  return out;
}

int CreateFont(const char* face, int size, int thickness, int outline, bool antialias) {
  return OpenFont(ToUtf8(face ? face : ""), size, thickness, outline, antialias);
}

void FreeFont(int font) {
  if (font <= 0 || font >= static_cast<int>(text.fonts.size())) return;
  Font& f = text.fonts[static_cast<size_t>(font)];
  if (!f.alive) return;
  detail::FlushSprites();
  DropOutlines(font);
  CloseFont(&f);
  for (auto it = text.glyphs.begin(); it != text.glyphs.end();) {
    it = (it->first >> 40) == static_cast<std::uint64_t>(font) ? text.glyphs.erase(it)
                                                               : std::next(it);
  }
  for (auto it = text.advances.begin(); it != text.advances.end();) {
    it = (it->first >> 40) == static_cast<std::uint64_t>(font) ? text.advances.erase(it)
                                                               : std::next(it);
  }
  // The handle may be given again to another font.
  text.laid.clear();
  if (text.defaultFont == font) text.defaultFont = 0;
}

void DrawText(int x, int y, const char* s, unsigned colour, int font, unsigned outlineColour) {
  DrawString(static_cast<float>(x), static_cast<float>(y), s, colour, font, outlineColour);
}

void DrawTextF(float x, float y, const char* s, unsigned colour, int font, unsigned outlineColour) {
  DrawString(x, y, s, colour, font, outlineColour);
}

void DrawFormatText(int x, int y, unsigned colour, int font, const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  std::string s = FormatUtf8(format, args);
  va_end(args);
  DrawString(static_cast<float>(x), static_cast<float>(y), s.c_str(), colour, font, 0);
}

namespace {

// Blends a coverage bitmap of one colour over straight-alpha RGBA pixels, its pen at (x, y).
void BlendBitmap(const FT_BitmapGlyphRec& glyph, int x, int y, unsigned colour, unsigned char* rgba,
                 int w, int h) {
  const FT_Bitmap& bitmap = glyph.bitmap;
  const int colourRgb[3] = {static_cast<int>((colour >> 16) & 255),
                            static_cast<int>((colour >> 8) & 255), static_cast<int>(colour & 255)};
  for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
    const int py = y - glyph.top + row;
    if (py < 0 || py >= h) continue;
    const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    for (int col = 0; col < static_cast<int>(bitmap.width); ++col) {
      const int px = x + glyph.left + col;
      if (px < 0 || px >= w) continue;
      const int cover = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                            ? ((line[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0)
                            : line[col];
      if (cover == 0) continue;
      unsigned char* out = rgba + (static_cast<size_t>(py) * w + px) * 4;
      // Source over destination, both straight alpha.
      const float a = cover / 255.0f, below = out[3] / 255.0f * (1.0f - a);
      const float total = a + below;
      for (int k = 0; k < 3; ++k) {
        out[k] = static_cast<unsigned char>((colourRgb[k] * a + out[k] * below) / total + 0.5f);
      }
      out[3] = static_cast<unsigned char>(total * 255.0f + 0.5f);
    }
  }
}

}  // namespace

void WriteTextToPixels(int pixels, int x, int y, const char* s, unsigned colour, int font,
                       unsigned outlineColour) {
  int w = 0, h = 0;
  unsigned char* rgba = detail::PixelsData(pixels, &w, &h);
  if (!s || !s[0] || !rgba) return;
  int handle = UsableFont(font);
  if (handle <= 0) return;
  if (detail::TraceOn()) {
    detail::Trace("WriteText pixels=%d font=%d x=%d y=%d col=%06x edge=%06x text=%s", pixels, font,
                  x, y, colour & 0xffffff, outlineColour & 0xffffff, ToUtf8(s).c_str());
  }
  const Font& f = text.fonts[static_cast<size_t>(handle)];
  const Layout& layout = LaidOut(handle, s);
  const int baseX = x + f.outline, baseY = y + f.outline + f.ascender;
  for (int pass = f.outline > 0 ? 0 : 1; pass < 2; ++pass) {
    for (const PlacedGlyph& placed : layout.glyphs) {
      FT_Glyph source = nullptr;
      if (!LoadGlyphSource(f, placed.face, placed.index, &source)) continue;
      RasterPart(source, f, pass == 0 ? f.outline : 0, [&](const FT_BitmapGlyphRec& bitmap) {
        BlendBitmap(bitmap, baseX + placed.x, baseY - placed.y, pass == 0 ? outlineColour : colour,
                    rgba, w, h);
        return true;
      });
      FT_Done_Glyph(source);
    }
  }
}

int GetTextWidth(const char* s, int font) {
  if (!s || !IsRunning()) return 0;
  int handle = UsableFont(font);
  if (handle <= 0 || !EnsureAtlas()) return 0;
  const Font& f = text.fonts[static_cast<size_t>(handle)];
  const Layout& layout = LaidOut(handle, s);
  // The glyphs measured are stored as they always were, ready for the drawing that follows.
  for (const PlacedGlyph& placed : layout.glyphs) FindGlyph(handle, f, placed.face, placed.index);
  return layout.width;
}

}  // namespace kit
