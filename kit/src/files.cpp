// files.cpp -- paths in the data files' form, bounded reads, safe saves, CR LF, listings
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::vector<DirEntry> ListOneFolder(const char* path);

void SortByName(std::vector<DirEntry>* entries) {
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
}

// The entry of `folder` whose name equals `name` but for letter case; the first by name, so the
// choice is the same every run. Empty when there is none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  std::vector<DirEntry> entries = ListOneFolder(folder.c_str());
  for (const DirEntry& e : entries) {
    if (SameIgnoringCase(e.name, name)) return e.name;
  }
  return std::string();
}

// Reads hand their callers pieces of this size.
constexpr std::size_t kReadPieceBytes = 65536;
// Links followed from a saved name to the file it stands for, as many as the system follows.
constexpr int kMaxLinkHops = 40;
// A save's temporary file is the target's name, this, and the six letters or digits of mkstemp.
constexpr const char* kTempMark = ".tmp";
constexpr std::size_t kTempLetters = 6;

enum class SaveResult { Saved, NoTempFile, Failed };

// The file a saved name stands for: links are followed to their target, which need not exist
// yet. Empty when the links go round in a circle.
std::string FollowLinks(const std::string& name) {
  std::filesystem::path path(name);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
      return path.string();
    }
    const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
    if (ec) return std::string();
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return std::string();
}

std::string WorkingFolder() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string() : here.string();
}

// Whether `path` names something under `folder`; both are whole, absolute and free of links.
bool LiesIn(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return folder.back() == '/' || path[folder.size()] == '/';
}

// The first part of `name`, from its start, that is a link; empty when none is.
std::string FirstLinkIn(const std::string& name) {
  std::filesystem::path walked;
  for (const std::filesystem::path& part : std::filesystem::path(name)) {
    walked /= part;
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(walked, ec))) {
      return walked.string();
    }
  }
  return std::string();
}

void Refuse(const std::string& name, const char* act, const std::string& why) {
  std::fprintf(stderr, "%s: %s is not %s: %s\n", program_invocation_short_name, name.c_str(), act,
               why.c_str());
  // What a caller that reports the failure by errno says.
  errno = EPERM;
}

// The file a save or a removal of `name` acts on, with no link left in its path. A file reached
// through a link (a link under the name, or a linked folder on the way) must lie in the folder
// the program works in: song folders and editor folders come from strangers, and a link in one
// must not make a save overwrite or create a file anywhere else. A path without links is taken
// wherever it points. With `followLast` false a link under the name is itself the file (a
// removal takes the link away, never its target). Empty, with a line on standard error naming
// the link, when a link leads elsewhere; empty and silent when the folder is missing.
std::string PlaceOf(const std::string& name, bool followLast, const char* act) {
  const std::string followed = followLast ? FollowLinks(name) : name;
  if (followed.empty()) {
    Refuse(name, act, "its links go round in a circle");
    return std::string();
  }
  const std::filesystem::path place(followed);
  const std::string leaf = place.filename().string();
  if (leaf.empty() || leaf == "." || leaf == "..") return std::string();
  const std::string parent = place.has_parent_path() ? place.parent_path().string() : ".";
  char* real = ::realpath(parent.c_str(), nullptr);
  const std::string link = FirstLinkIn(name);
  if (!real) {
    if (!link.empty()) Refuse(name, act, "the link " + link + " leads to a folder that is missing");
    return std::string();
  }
  std::string target = real;
  std::free(real);
  target += target.back() == '/' ? leaf : "/" + leaf;
  const std::string here = WorkingFolder();
  std::filesystem::path asGiven(name);
  if (asGiven.is_relative()) asGiven = std::filesystem::path(here) / asGiven;
  if (target == asGiven.lexically_normal().string() || LiesIn(target, here)) return target;
  Refuse(name, act,
         "the link " + (link.empty() ? name : link) + " leads to " + target + ", outside " + here +
             "; a link is followed only to a file in the folder the program works in");
  return std::string();
}

bool IsTempLetter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsTempOf(const std::string& entry, const std::string& name) {
  const std::string stem = name + kTempMark;
  if (entry.size() != stem.size() + kTempLetters || entry.compare(0, stem.size(), stem) != 0) {
    return false;
  }
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(stem.size()), entry.end(),
                     IsTempLetter);
}

// Removes what saves of `name` in `folder` left behind when they were cut short. A save holds a
// lock on its temporary file until the rename, so one still running is never taken for them.
void RemoveStaleTemps(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!IsTempOf(it->path().filename().string(), name)) continue;
    const std::string temp = it->path().string();
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(temp.c_str());
    }
    ::close(fd);
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// A rename is on disk only once its folder is.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the bytes into a new file beside the target and renames it over the target. NoTempFile
// when the folder lets no new file be made or no file be replaced.
SaveResult SaveThroughTemp(const std::string& target, const std::string& folder,
                           const std::string& bytes, mode_t mode) {
  std::string temp = target + kTempMark + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    return errno == EACCES || errno == EPERM ? SaveResult::NoTempFile : SaveResult::Failed;
  }
  // Held elsewhere, the new file was just taken for a leftover by another save of the target,
  // which removes it: this save fails. A file system without locks still saves.
  bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
  // mkstemp makes the file private; it takes the mode of the file it replaces.
  ok = ok && WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // Renamed while the lock is held, so no other save takes it for a leftover.
  if (ok && std::rename(temp.c_str(), target.c_str()) == 0) {
    ::close(fd);
    SyncFolder(folder);
    return SaveResult::Saved;
  }
  const int renameError = errno;
  ::unlink(temp.c_str());
  ::close(fd);
  // A folder with the sticky bit lets a new file be made but not another's file be replaced.
  if (ok && (renameError == EACCES || renameError == EPERM)) return SaveResult::NoTempFile;
  return SaveResult::Failed;
}

// Only where no temporary file can be used: a crash midway leaves a mixed file.
bool SaveInPlace(int fd, const std::string& bytes) {
  return WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
         ::fsync(fd) == 0;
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

namespace detail {

int OpenDataFile(const char* path) {
  if (!path) return -1;
  // Opening a pipe for reading without O_NONBLOCK waits until something writes to it.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Reads of a regular file never wait; stdio and libvorbis expect a blocking descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::FILE* OpenDataStream(const char* path) {
  const int fd = OpenDataFile(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

}  // namespace detail

std::FILE* OpenFile(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  const bool writes = std::strpbrk(mode, "wa+") != nullptr;
  if (writes && !WritesAllowed()) return nullptr;
  if (!writes) return detail::OpenDataStream(detail::ResolveForReading(path).c_str());
  const std::string target = PlaceOf(ResolvePath(path), true, "written");
  return target.empty() ? nullptr : std::fopen(target.c_str(), mode);
}

bool ReadFilePieces(const char* path, std::size_t maxBytes,
                    const std::function<bool(const char* piece, std::size_t size)>& take) {
  if (!path) return false;
  const int fd = detail::OpenDataFile(detail::ResolveForReading(path).c_str());
  if (fd < 0) return false;
  char piece[kReadPieceBytes];
  std::size_t handed = 0;
  bool ok = true;
  while (handed < maxBytes) {
    const ssize_t n = ::read(fd, piece, std::min(sizeof piece, maxBytes - handed));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    handed += static_cast<std::size_t>(n);
    if (!take(piece, static_cast<std::size_t>(n))) break;
  }
  ::close(fd);
  return ok;
}

bool ReadFileHead(const char* path, std::size_t maxBytes, std::string* bytes) {
  bytes->clear();
  return ReadFilePieces(path, maxBytes, [bytes](const char* piece, std::size_t size) {
    bytes->append(piece, size);
    return true;
  });
}

bool ReadWholeFile(const char* path, std::string* bytes) {
  return ReadFileHead(path, SIZE_MAX, bytes);
}

bool WriteFileAtomic(const char* path, const std::string& bytes) {
  if (!path || !path[0] || !WritesAllowed()) return false;
  const std::string target = PlaceOf(ResolvePath(path), true, "saved");
  if (target.empty()) return false;
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;
  int current = -1;
  if (exists) {
    // Renaming over a file needs only the folder's permission; the file's own is asked here.
    current = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (current < 0) return false;
  }
  const std::filesystem::path place(target);
  const std::string folder = place.has_parent_path() ? place.parent_path().string() : ".";
  RemoveStaleTemps(folder, place.filename().string());
  SaveResult result = SaveThroughTemp(target, folder, bytes, exists ? st.st_mode & 0777 : 0644);
  if (result == SaveResult::NoTempFile && current >= 0) {
    result = SaveInPlace(current, bytes) ? SaveResult::Saved : SaveResult::Failed;
  }
  if (current >= 0) ::close(current);
  return result == SaveResult::Saved;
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
  const std::string target = PlaceOf(ResolvePath(path), false, "removed");
  return !target.empty() && ::unlink(target.c_str()) == 0;
}

namespace {

std::vector<DirEntry> ListOneFolder(const char* path) {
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
  SortByName(&entries);
  return entries;
}

}  // namespace

std::vector<DirEntry> ListFolder(const char* path) {
  std::vector<DirEntry> entries = ListOneFolder(path);
  if (!path) return entries;
  // A Date/ folder lists the installed data's files too; the working folder's spelling wins.
  size_t own = entries.size();
  for (const std::string& folder : detail::DataFallbackFolders(path)) {
    for (const DirEntry& e : ListOneFolder(folder.c_str())) {
      bool known = false;
      for (size_t i = 0; i < entries.size() && !known; ++i) {
        known = SameIgnoringCase(entries[i].name, e.name);
      }
      if (!known) entries.push_back(e);
    }
  }
  if (entries.size() != own) SortByName(&entries);
  return entries;
}

}  // namespace kit
