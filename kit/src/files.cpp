// files.cpp -- paths in the data files' form, whole-file reads, atomic writes, CR LF, listings
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "internal.h"

namespace kit {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The entry of `folder` whose name equals `name` but for letter case; the first by name, so the
// choice is the same every run. Empty when there is none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  std::vector<DirEntry> entries = ListFolder(folder.c_str());
  for (const DirEntry& e : entries) {
    if (SameIgnoringCase(e.name, name)) return e.name;
  }
  return std::string();
}

}  // namespace

std::string ResolvePath(const char* path) {
  if (!path) return std::string();
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || Exists(p)) return p;
  std::string out = p[0] == '/' ? "/" : "";
  size_t start = p[0] == '/' ? 1 : 0;
  bool lost = false;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    auto join = [&out](const std::string& name) {
      return out.empty() ? name : out.back() == '/' ? out + name : out + "/" + name;
    };
    std::string joined = join(part);
    // Once a part is missing under every spelling, the rest is kept as given.
    if (!lost && part != "." && part != ".." && !Exists(joined)) {
      std::string found = FindIgnoringCase(out.empty() ? std::string(".") : out, part);
      if (found.empty()) {
        lost = true;
      } else {
        joined = join(found);
      }
    }
    out = joined;
  }
  return out;
}

std::FILE* OpenFile(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  return std::fopen(ResolvePath(path).c_str(), mode);
}

bool ReadWholeFile(const char* path, std::string* bytes) {
  bytes->clear();
  std::FILE* f = OpenFile(path, "rb");
  if (!f) return false;
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteFileAtomic(const char* path, const std::string& bytes) {
  if (!path || !path[0]) return false;
  std::string target = ResolvePath(path);
  std::string temp = target + ".tmpXXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  bool ok = written == bytes.size() && ::fsync(fd) == 0;
  // mkstemp makes the file private; a data file gets the usual permissions.
  ::fchmod(fd, 0644);
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::string ToCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

bool GetFileTime(const char* path, std::int64_t* nanoseconds) {
  if (!path || !nanoseconds) return false;
  struct stat st;
  if (::stat(ResolvePath(path).c_str(), &st) != 0) return false;
  *nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool RemoveFile(const char* path) {
  if (!path || !path[0]) return false;
  return ::unlink(ResolvePath(path).c_str()) == 0;
}

std::vector<DirEntry> ListFolder(const char* path) {
  std::vector<DirEntry> entries;
  if (!path) return entries;
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::error_code ec;
  std::filesystem::directory_iterator it(p.empty() ? "." : p, ec);
  if (ec) {
    std::string resolved = ResolvePath(path);
    if (resolved == p) return entries;
    it = std::filesystem::directory_iterator(resolved, ec);
    if (ec) return entries;
  }
  for (const std::filesystem::directory_entry& e : it) {
    DirEntry entry;
    entry.name = e.path().filename().string();
    std::error_code kindError;
    entry.isDir = e.is_directory(kindError);
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace kit
