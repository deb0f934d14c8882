// image_preload.cpp -- PNG files decoded on a helper thread ahead of their loads: the helper takes
// files from the end of the list while the loads take theirs from the front, so both cores decode.
#include <sys/stat.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "internal.h"

namespace kit {
namespace detail {
namespace {

enum class PreloadState { Waiting, Decoding, Done, Taken };

// What a file was when it was decoded: a file replaced or rewritten since is decoded again.
struct FileStamp {
  bool found = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified = {};
};

bool operator==(const FileStamp& a, const FileStamp& b) {
  return a.found == b.found && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat info = {};
  const std::string native = ResolveForReading(path.c_str());
  if (native.empty() || stat(native.c_str(), &info) != 0) return stamp;
  stamp.found = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  return stamp;
}

struct PreloadEntry {
  std::string path;
  PictureFit fit;
  FileStamp stamp;
  PreloadState state = PreloadState::Waiting;
  bool dropped = false;  // let go of while the helper decoded it
  bool ok = false;
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
};

// A list, so that the entry the helper decodes and the one a load waits for stay where they are
// while taken entries are let go; cleared by StopImagePreload once the helper has ended.
// Pixels decoded ahead and not loaded yet may hold this much (all of the game's own pictures
// take under half); past it the helper waits for loads to take some, so that a scene whose
// files are huge or many holds no more than this ahead of its loads.
constexpr std::size_t kMaxHeldBytes = std::size_t{64} << 20;

struct Preloader {
  std::mutex lock;
  std::condition_variable decoded;
  // Told when pixels are taken, entries are added or the list is stopped.
  std::condition_variable roomMade;
  std::list<PreloadEntry> entries;
  std::thread helper;
  bool helperRunning = false;
};
Preloader preload;

// The bytes of decoded pixels that wait for their loads (the caller holds the lock).
std::size_t HeldBytes() {
  std::size_t held = 0;
  for (const PreloadEntry& entry : preload.entries) {
    if (entry.state == PreloadState::Done) held += entry.rgba.size();
  }
  return held;
}

bool AnyWaiting() {
  for (const PreloadEntry& entry : preload.entries) {
    if (entry.state == PreloadState::Waiting) return true;
  }
  return false;
}

void RunHelper() {
  for (;;) {
    std::string path;
    PictureFit fit;
    PreloadEntry* decoding = nullptr;
    {
      std::unique_lock<std::mutex> hold(preload.lock);
      preload.roomMade.wait(hold, [] { return !AnyWaiting() || HeldBytes() < kMaxHeldBytes; });
      for (auto it = preload.entries.rbegin(); it != preload.entries.rend(); ++it) {
        if (it->state == PreloadState::Waiting) {
          decoding = &*it;
          break;
        }
      }
      if (!decoding) {
        preload.helperRunning = false;
        return;
      }
      decoding->state = PreloadState::Decoding;
      path = decoding->path;
      fit = decoding->fit;
    }
    PreloadEntry result;
    result.stamp = StampOf(path);
    result.ok = ReadPng(path.c_str(), &result.rgba, &result.w, &result.h, fit);
    {
      std::lock_guard<std::mutex> hold(preload.lock);
      PreloadEntry& entry = *decoding;
      entry.ok = result.ok;
      entry.stamp = result.stamp;
      entry.w = result.w;
      entry.h = result.h;
      entry.rgba = std::move(result.rgba);
      entry.state = PreloadState::Done;
      if (entry.dropped) {
        entry.rgba = {};
        entry.state = PreloadState::Taken;
      }
    }
    preload.decoded.notify_all();
  }
}

// Takes the preloaded pixels of `path` (decoding them here if the helper has not begun them);
// false when the path was not preloaded.
bool TakePreloaded(const char* path, PictureFit fit, std::vector<unsigned char>* rgba, int* w,
                   int* h, bool* ok) {
  std::unique_lock<std::mutex> hold(preload.lock);
  PreloadEntry* found = nullptr;
  for (PreloadEntry& entry : preload.entries) {
    if (entry.state != PreloadState::Taken && entry.path == path && entry.fit == fit) {
      found = &entry;
      break;
    }
  }
  if (!found) return false;
  if (found->state == PreloadState::Waiting) {
    found->state = PreloadState::Taken;
    preload.roomMade.notify_all();
    hold.unlock();
    *ok = ReadPng(path, rgba, w, h, fit);
    return true;
  }
  preload.decoded.wait(hold, [&] {
    return found->state == PreloadState::Done || found->state == PreloadState::Taken;
  });
  PreloadEntry& entry = *found;
  // Dropped while the helper decoded it: its pixels are gone.
  if (entry.state == PreloadState::Taken || !(entry.stamp == StampOf(entry.path))) {
    entry.rgba = {};
    entry.state = PreloadState::Taken;
    preload.roomMade.notify_all();
    hold.unlock();
    *ok = ReadPng(path, rgba, w, h, fit);
    return true;
  }
  *ok = entry.ok;
  *w = entry.w;
  *h = entry.h;
  *rgba = std::move(entry.rgba);
  entry.rgba = {};
  entry.state = PreloadState::Taken;
  preload.roomMade.notify_all();
  return true;
}

// Whether `path` waits to be loaded already (the caller holds the lock): asking twice for a
// picture that is not loaded yet keeps one copy of its pixels.
bool Queued(const char* path, PictureFit fit) {
  for (const PreloadEntry& entry : preload.entries) {
    if (entry.state != PreloadState::Taken && entry.path == path && entry.fit == fit) return true;
  }
  return false;
}

}  // namespace

bool ReadPngPreloaded(const char* path, std::vector<unsigned char>* rgba, int* w, int* h,
                      PictureFit fit) {
  bool ok = false;
  if (path && TakePreloaded(path, fit, rgba, w, h, &ok)) return ok;
  return ReadPng(path, rgba, w, h, fit);
}

int PreloadListLength() {
  std::lock_guard<std::mutex> hold(preload.lock);
  return static_cast<int>(preload.entries.size());
}

void StopImagePreload() {
  {
    std::lock_guard<std::mutex> hold(preload.lock);
    // What the helper has not begun is dropped; what it is decoding it finishes.
    for (PreloadEntry& entry : preload.entries) {
      if (entry.state == PreloadState::Waiting) entry.state = PreloadState::Taken;
    }
  }
  preload.roomMade.notify_all();
  if (preload.helper.joinable()) preload.helper.join();
  std::lock_guard<std::mutex> hold(preload.lock);
  preload.entries.clear();
  preload.helperRunning = false;
}

}  // namespace detail

void PreloadImagesFitted(const char* const* paths, int count, int w, int h) {
  if (!paths || count <= 0 || w < 0 || h < 0) return;
  const detail::PictureFit fit{w, h};
  std::unique_lock<std::mutex> hold(detail::preload.lock);
  // What was taken goes, so that a game that asks for its pictures on every visit keeps a list no
  // longer than what waits. No load waits for a taken entry and the helper decodes none.
  detail::preload.entries.remove_if(
      [](const detail::PreloadEntry& entry) { return entry.state == detail::PreloadState::Taken; });
  for (int i = 0; i < count; ++i) {
    if (!paths[i] || detail::Queued(paths[i], fit)) continue;
    detail::PreloadEntry entry;
    entry.path = paths[i];
    entry.fit = fit;
    detail::preload.entries.push_back(std::move(entry));
  }
  if (detail::preload.helperRunning) {
    detail::preload.roomMade.notify_all();
    return;
  }
  // A helper that ran out of work has returned or is about to; it is joined before the next.
  if (detail::preload.helper.joinable()) {
    hold.unlock();
    detail::preload.helper.join();
    hold.lock();
  }
  detail::preload.helperRunning = true;
  detail::preload.helper = std::thread(detail::RunHelper);
}

void PreloadImages(const char* const* paths, int count) { PreloadImagesFitted(paths, count, 0, 0); }

bool PreloadedImageReady(const char* path) {
  if (!path) return false;
  std::lock_guard<std::mutex> hold(detail::preload.lock);
  for (const detail::PreloadEntry& entry : detail::preload.entries) {
    if (entry.path == path && entry.state == detail::PreloadState::Done) return true;
  }
  return false;
}

void DropPreloadedImage(const char* path) {
  if (!path) return;
  std::lock_guard<std::mutex> hold(detail::preload.lock);
  for (detail::PreloadEntry& entry : detail::preload.entries) {
    if (entry.path != path || entry.state == detail::PreloadState::Taken) continue;
    if (entry.state == detail::PreloadState::Decoding) {
      entry.dropped = true;
      continue;
    }
    entry.rgba = {};
    entry.state = detail::PreloadState::Taken;
  }
  // Pixels let go of make room for the helper's next files.
  detail::preload.roomMade.notify_all();
}

int PreloadedImagesPending() {
  std::lock_guard<std::mutex> hold(detail::preload.lock);
  int pending = 0;
  for (const detail::PreloadEntry& entry : detail::preload.entries) {
    if (entry.state != detail::PreloadState::Taken) ++pending;
  }
  return pending;
}

int PreloadedImagesDecoding() {
  std::lock_guard<std::mutex> hold(detail::preload.lock);
  int decoding = 0;
  for (const detail::PreloadEntry& entry : detail::preload.entries) {
    if (entry.state == detail::PreloadState::Waiting ||
        entry.state == detail::PreloadState::Decoding)
      ++decoding;
  }
  return decoding;
}

}  // namespace kit
