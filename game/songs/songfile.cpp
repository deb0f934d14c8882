// songfile.cpp -- reads the values of a song folder's Setting.txt from its bytes
#include <algorithm>
#include <cstring>

#include "shell/constants.h"
#include "songs/songs.h"

namespace {

constexpr int kTextBytes = 63;

// Walks the file's bytes as the game reads them: CR before LF is dropped (CR LF reads as LF),
// and 0xFF ends the data like the end of the file does.
struct ByteReader {
  const std::string& bytes;
  std::size_t pos = 0;

  // The next byte, or -1 at the end of the data.
  int Next() {
    while (pos < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[pos++]);
      if (c == 0xFF) {
        pos = bytes.size();
        return -1;
      }
      if (c == '\r' && pos < bytes.size() && bytes[pos] == '\n') continue;
      return c;
    }
    return -1;
  }

  // Passes over everything up to and including the next "="; false when the data ends first.
  bool SkipLabel() {
    for (;;) {
      int c = Next();
      if (c < 0) return false;
      if (c == '=') return true;
    }
  }
};

bool IsUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (c < 0x80)
      extra = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      extra = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      extra = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      extra = 3;
    else
      return false;
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The longest prefix of at most `limit` bytes that ends on a character boundary, in UTF-8 when
// the text is valid UTF-8 and in Shift-JIS otherwise.
std::size_t CutAtCharacter(const std::string& s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  std::size_t end = 0;
  if (IsUtf8(s)) {
    end = limit;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return end;
  }
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t width = IsSjisLead(static_cast<unsigned char>(s[i])) ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

// A text value: the bytes up to the line break, tabs dropped, cut to 63 bytes. A value cut off
// by the end of the data keeps what was read.
void ReadText(ByteReader& in, char (&field)[kSongTextBytes]) {
  std::string text;
  for (;;) {
    int c = in.Next();
    if (c < 0 || c == '\n') break;
    if (c == '\t') continue;
    text.push_back(static_cast<char>(c));
  }
  StoreSongText(text, field);
}

// A number value: every ASCII digit up to the line break counts, everything else is ignored.
// False when the data ended inside or before the value.
bool ReadNumber(ByteReader& in, std::int32_t* field) {
  *field = 0;
  if (!in.SkipLabel()) return false;
  std::int64_t value = 0;
  for (;;) {
    int c = in.Next();
    if (c < 0) {
      *field = static_cast<std::int32_t>(value);
      return false;
    }
    if (c == '\n') break;
    // Digits beyond the 32-bit range hold the largest value instead of wrapping.
    if (c >= '0' && c <= '9') value = std::min<std::int64_t>(value * 10 + (c - '0'), kLargestValue);
  }
  *field = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

void StoreSongText(const std::string& text, char (&field)[kSongTextBytes]) {
  std::size_t length = CutAtCharacter(text, kTextBytes);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

void ReadSongSettings(const std::string& bytes, SongEntry* e) {
  ByteReader in{bytes};
  // A byte order mark from a UTF-8 editor is not part of the first label.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) in.pos = 3;

  e->composer[0] = '\0';
  e->bpm = 0;
  e->lengthSeconds = 0;
  e->chartOffset = 0;
  for (int level = 0; level < kLevelCount; ++level) {
    e->speed[level] = 0;
    e->stars[level] = 0;
    e->clearRate[level] = 0;
  }

  if (!in.SkipLabel()) return;
  ReadText(in, e->title);
  if (!in.SkipLabel()) return;
  ReadText(in, e->composer);
  if (!ReadNumber(in, &e->bpm)) return;
  if (!ReadNumber(in, &e->lengthSeconds)) return;
  if (!ReadNumber(in, &e->chartOffset)) return;
  for (int level = 0; level < kLevelCount; ++level) {
    if (!ReadNumber(in, &e->speed[level])) return;
    if (!ReadNumber(in, &e->stars[level])) return;
    if (!ReadNumber(in, &e->clearRate[level])) return;
  }
}
