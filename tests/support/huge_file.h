// huge_file.h -- huge files made in an instant, and the bytes this process has read, to check
// that a reader stops early however large its file is.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace hugefile {

// The size of the files: reading one whole would take hundreds of megabytes and seconds.
constexpr long long kHugeBytes = 400LL * 1024 * 1024;
// What a reader that stops early may read of it, generously: a few pieces of its head.
constexpr long long kEarlyStopBytes = 4LL * 1024 * 1024;

// A file of kHugeBytes that starts with `head` and holds only zero bytes after it: the rest is a
// hole, so it takes no disk space and no time to make. False when it cannot be made.
inline bool MakeHugeFile(const std::string& path, const std::string& head) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                  ::ftruncate(fd, kHugeBytes) == 0;
  ::close(fd);
  return ok;
}

// The bytes that this process has read from files so far (the kernel's rchar), or -1 where the
// system does not tell.
inline long long BytesReadSoFar() {
  std::ifstream in("/proc/self/io");
  std::string key;
  long long value = -1;
  while (in >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

}  // namespace hugefile
