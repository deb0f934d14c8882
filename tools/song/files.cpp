// files.cpp -- the tool's file handling: bounded reads of regular files, replacing writes, folders
// and names
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "song.h"

namespace songtool {

namespace fs = std::filesystem;

int OpenForReading(const std::string& path, std::string* error) {
  // Opening a pipe for reading without O_NONBLOCK waits until something writes to it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    return -1;
  }
  // Reads of a regular file never wait; the sound and picture libraries expect a blocking one.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::FILE* OpenStreamForReading(const std::string& path, std::string* error) {
  const int fd = OpenForReading(path, error);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    close(fd);
  }
  return file;
}

namespace {

// Reads from fd until the end or `limit` bytes; false on a read error.
bool ReadUpTo(int fd, std::size_t limit, std::string* bytes) {
  char buffer[65536];
  while (bytes->size() < limit) {
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit - bytes->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

std::string SizeText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20)) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* error,
                   std::size_t limit) {
  bytes->clear();
  const int fd = OpenForReading(path, error);
  if (fd < 0) return false;
  const bool ok = ReadUpTo(fd, limit, bytes);
  close(fd);
  if (!ok) *error = "a read error";
  return ok;
}

bool ReadWholeFile(const std::string& path, std::size_t limit, std::string* bytes,
                   std::string* error, bool* tooLarge) {
  bytes->clear();
  if (tooLarge != nullptr) *tooLarge = false;
  const int fd = OpenForReading(path, error);
  if (fd < 0) return false;
  struct stat st;
  // The size is known before a byte is read; a file that grows meanwhile is caught at the limit.
  bool large = fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > limit;
  bool ok = !large && ReadUpTo(fd, limit + 1, bytes);
  large = large || bytes->size() > limit;
  close(fd);
  if (large) {
    bytes->clear();
    if (tooLarge != nullptr) *tooLarge = true;
    *error = "it is larger than " + SizeText(limit);
    return false;
  }
  if (!ok) *error = "a read error";
  return ok;
}

namespace {

constexpr std::size_t kTempLetters = 6;  // what mkstemp and mkdtemp put for XXXXXX

bool IsTempLetter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool IsTemporaryName(const std::string& name, const std::string& mark) {
  if (name.size() < mark.size() + kTempLetters) return false;
  const std::size_t at = name.size() - kTempLetters - mark.size();
  return name.compare(at, mark.size(), mark) == 0 &&
         std::all_of(name.end() - kTempLetters, name.end(), IsTempLetter);
}

int HoldTemporary(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void ReleaseTemporary(int fd) {
  if (fd >= 0) close(fd);
}

void RemoveLeftovers(const std::string& folder, const std::string& mark) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsTemporaryName(name, mark)) continue;
    std::error_code typeError;
    const fs::file_status st = it->symlink_status(typeError);
    if (typeError || (!fs::is_regular_file(st) && !fs::is_directory(st))) continue;
    // One that a run still working holds locked is left to it.
    const int fd = HoldTemporary(it->path().string());
    if (fd < 0) continue;
    RemoveTree(it->path().string());
    ReleaseTemporary(fd);
  }
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* error) {
  // What a run cut short by a kill left beside this folder's files goes first.
  RemoveLeftovers(ParentPath(path), kTempFileMark);
  std::string temporary = path + kTempFileMark + "XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // Locked until the rename, so that no other run takes it for a leftover.
  bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ok = ok && done == bytes.size() && fsync(fd) == 0;
  // mkstemp makes the file private; a data file is as readable as its folder's others.
  ok = ok && fchmod(fd, 0644) == 0;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  const int failure = errno;
  close(fd);
  if (!ok) {
    *error = "cannot write " + path + ": " + std::strerror(failure);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty() || a == ".") return b;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string ParentPath(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  std::string normal = absolute.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::vector<std::string> ListFolders(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  std::string exact = JoinPath(folder, name);
  if (Exists(exact)) return exact;
  std::error_code ec;
  std::vector<std::string> matches;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (strcasecmp(entry.c_str(), name.c_str()) == 0) matches.push_back(entry);
  }
  if (matches.empty()) return "";
  std::sort(matches.begin(), matches.end());
  return JoinPath(folder, matches.front());
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

}  // namespace songtool
