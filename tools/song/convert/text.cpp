// text.cpp -- the texts of other games' chart files: lines, numbers, file names, and the
// encoding of a title (UTF-8, Shift-JIS or EUC-KR) found from its bytes
#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "convert.h"

namespace songtool {
namespace {

// The text in UTF-8 from the named encoding; false when some byte has no meaning in it.
bool ConvertStrict(const std::string& bytes, const char* from, std::string* out) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = bytes;
  out->assign(in.size() * 4 + 16, '\0');
  char* src = in.data();
  std::size_t left = in.size();
  char* dst = out->data();
  std::size_t room = out->size();
  bool ok = iconv(cd, &src, &left, &dst, &room) != static_cast<std::size_t>(-1) && left == 0;
  iconv_close(cd);
  out->resize(out->size() - room);
  return ok;
}

bool ValidUtf8(const std::string& s) {
  std::string out;
  return ConvertStrict(s, "UTF-8", &out);
}

// How likely a decoded text is what its writer meant: common letters of the language count,
// half-width katakana (what Korean bytes turn into as Shift-JIS) and rare signs count against.
int Likeliness(const std::string& utf8) {
  int score = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::uint32_t cp = c;
    if (length > 1) {
      cp = c & (0xFF >> (length + 1));
      for (int k = 1; k < length && i + k < utf8.size(); k++) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    }
    if (cp >= 0x3040 && cp <= 0x30FF)
      score += 2;  // kana
    else if (cp >= 0x4E00 && cp <= 0x9FFF)
      score += 1;  // CJK ideographs
    else if (cp >= 0xAC00 && cp <= 0xD7A3)
      score += 2;  // Hangul syllables
    else if (cp >= 0xFF61 && cp <= 0xFF9F)
      score -= 2;  // half-width katakana
    else if (cp >= 0x80 && cp < 0x3000)
      score -= 1;  // Greek, Cyrillic, box drawing ...
    i += static_cast<std::size_t>(length);
  }
  return score;
}

}  // namespace

std::string DecodeTitleText(const std::string& bytes, std::string* encoding) {
  std::string text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
  if (ValidUtf8(text)) {
    *encoding = "UTF-8";
    return text;
  }
  // EUC-KR proper, not Windows' wider CP949: in the wider one most Shift-JIS text reads too.
  std::string sjis, euc;
  bool isSjis = ConvertStrict(text, "CP932", &sjis);
  bool isEuc = ConvertStrict(text, "EUC-KR", &euc);
  if (isSjis && (!isEuc || Likeliness(sjis) >= Likeliness(euc))) {
    *encoding = "Shift-JIS";
    return sjis;
  }
  if (isEuc || ConvertStrict(text, "CP949", &euc)) {
    *encoding = "EUC-KR";
    return euc;
  }
  // Neither: the bytes Shift-JIS can read, the rest as '?'.
  *encoding = "unknown (shown as Shift-JIS)";
  std::string out;
  for (unsigned char c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos <= bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

bool LooksLikeText(const std::string& bytes) {
  std::size_t control = 0;
  for (unsigned char c : bytes) {
    if (c == 0) return false;
    if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != 0x1A) control++;
  }
  return control * 100 <= bytes.size();
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string CutUtf8(const std::string& s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) end--;
  return s.substr(0, end);
}

std::string ResolveSourceFile(const std::string& folder, const std::string& name) {
  std::string path = Trim(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path[0] == '/') return "";
  std::string at = folder;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    // A chart names files of its own folder only.
    if (part == "..") return "";
    std::string found = FindFileNoCase(at, part);
    if (found.empty()) return "";
    at = found;
  }
  return IsFile(at) ? at : "";
}

bool ReadChartFile(const std::string& path, std::string* bytes, std::string* error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    *error = path + ": cannot be read (" + ec.message() + ")";
    return false;
  }
  if (size > kMaxSourceChartBytes) {
    *error = path + ": " + std::to_string(size) + " bytes, too large to be a chart (at most " +
             std::to_string(kMaxSourceChartBytes >> 20) + " MB)";
    return false;
  }
  std::string why;
  if (!ReadFileBytes(path, bytes, &why, kMaxSourceChartBytes)) {
    *error = path + ": cannot be read (" + why + ")";
    return false;
  }
  if (!LooksLikeText(*bytes)) {
    *error = path + ": not a text file, so no chart";
    return false;
  }
  return true;
}

std::string Counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool ParseNumber(const std::string& text, double* out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') end++;
  if (*end != '\0') return false;
  *out = v;
  return true;
}

}  // namespace songtool
