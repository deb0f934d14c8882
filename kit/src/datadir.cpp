// datadir.cpp -- where a program works: beside its own data, or installed with a data folder
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "internal.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// Chooses the process's working folder and keeps an ordered list of folders searched when a Date/
// path is absent from it. EnterDataFolder settles the folder, may seed it from the installed data,
// changes into it and registers the installed data as a fallback. From then on ResolveForReading
// and DataFallbackFolders consult that list. Everything shares one state object whose lock covers
// only the list of reported names, so the fallbacks must be settled before other threads load
// files.
constexpr int kMaxFallbacks = 4;

// Set before the kit starts, read by every file load (the image preload's thread too).
struct DataState {
  std::string fallbacks[kMaxFallbacks];
  int fallbackCount = 0;
  std::string program = "kit";
  bool writesAllowed = true;
  // Date/ files already named as missing: each is named once however often it is asked for.
  std::vector<std::string> reported;
  std::mutex reportLock;
};
DataState state;

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

// The path made absolute and tidied (no "..", no doubled slashes) for messages and comparisons.
std::string Tidy(const std::string& path) {
  std::error_code error;
  fs::path full = fs::absolute(fs::path(path), error);
  if (error) return path;
  std::string tidy = full.lexically_normal().string();
  // "." in /a/b becomes /a/b/. and then /a/b/ when normalized; the slash goes so that the result
  // reads /a/b. The root "/" is kept.
  if (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  return tidy;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  // Compares the folders themselves, not their spelling, so a symbolic link to a folder matches
  // it. When either cannot be examined the answer is false.
  return fs::equivalent(a, b, error) && !error;
}

void Report(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", state.program.c_str(), message.c_str());
}

void ReportMissing(const std::string& path) {
  // Held over both the search and the append, so two threads missing the same file cannot both
  // report it.
  std::lock_guard<std::mutex> hold(state.reportLock);
  for (const std::string& known : state.reported) {
    if (known == path) return;
  }
  state.reported.push_back(path);
  std::string places = Tidy("Date");
  for (int i = 0; i < state.fallbackCount; ++i) places += ", " + state.fallbacks[i] + "/Date";
  Report(path + " is missing (looked in " + places + "); going on without it");
}

// Makes the folder and its parents; false with the reason when it cannot.
bool MakeFolder(const std::string& path, std::string* why) {
  std::error_code error;
  fs::create_directories(path, error);
  // The outcome decides, not the return value of create_directories, which is also false when the
  // folder was already there.
  if (IsFolder(path)) return true;
  *why = error ? error.message() : std::string("something else is in the way");
  return false;
}

// Copies `name` from the installed data where the data folder lacks it. The copy is made under
// a temporary name and renamed, so an interrupted copy is made again at the next start.
void Seed(const std::string& from, const std::string& to, const std::string& name) {
  std::string source = from + "/" + name;
  std::string target = to + "/" + name;
  // Whatever already stands under the target name is left alone, so the user's copy outlives
  // changes in the installed one.
  if (Exists(target) || !Exists(source)) return;
  // Kept in the destination folder so that the rename stays within one file system. `name` must be
  // a single component, as the dot goes in front of the whole of it.
  std::string temp = to + "/." + name + ".copying";
  std::error_code error;
  fs::remove_all(temp, error);
  error.clear();
  fs::copy(source, temp, fs::copy_options::recursive, error);
  if (!error) fs::rename(temp, target, error);
  if (error) {
    // Taken before the clean-up, which overwrites `error`.
    std::string why = error.message();
    fs::remove_all(temp, error);
    Report("cannot copy " + source + " into " + to + ": " + why);
  }
}

// The first of the installed data folders (relative to the program's folder, separated by ':')
// that holds a Date/; the first named when none does.
std::string FindInstalledData(const std::string& own, const std::string& installed) {
  std::string first;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = installed.find(':', start);
    const std::string candidate = Tidy(own + "/" + installed.substr(start, end - start));
    if (first.empty()) first = candidate;
    if (IsFolder(candidate + "/Date")) return candidate;
    if (end == std::string::npos) return first;
    start = end + 1;
  }
}

}  // namespace

std::string ProgramFolder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  return self.parent_path().string();
}

std::string UserDataFolder(const char* name) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and is ignored.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/" + name;
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset; the password database is asked next, and without an entry there
  // the result is empty.
  if (!home || !home[0]) {
    const struct passwd* user = ::getpwuid(::getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || !home[0]) return std::string();
  return std::string(home) + "/.local/share/" + name;
}

void AddDataFallback(const char* folder) {
  // Folders are searched in the order they were added; beyond kMaxFallbacks, further ones are
  // ignored.
  if (!folder || !folder[0] || state.fallbackCount >= kMaxFallbacks) return;
  state.fallbacks[state.fallbackCount++] = folder;
}

std::vector<std::string> DataFolderPlaces() {
  std::vector<std::string> places = {Tidy("Date")};
  for (int i = 0; i < state.fallbackCount; ++i)
    places.push_back(Tidy(state.fallbacks[i] + "/Date"));
  return places;
}

void ClearDataFallbacks() {
  for (std::string& folder : state.fallbacks) folder.clear();
  state.fallbackCount = 0;
  std::lock_guard<std::mutex> hold(state.reportLock);
  // A file still missing afterwards is named once more.
  state.reported.clear();
}

void SetWritesAllowed(bool allowed) { state.writesAllowed = allowed; }

bool WritesAllowed() { return state.writesAllowed; }

DataFolderResult EnterDataFolder(const DataFolderSetup& setup) {
  if (!setup.program.empty()) state.program = setup.program;
  std::string own = setup.programFolder.empty() ? ProgramFolder() : setup.programFolder;
  bool ownData = IsFolder(own + "/Date");
  bool asked = !setup.given.empty() || setup.userFolderAsked;
  if (ownData && IsWritable(own) && !asked) return DataUnchanged;
  // Data beside the program serves when its folder is read-only; else the installed data.
  std::string shared = ownData ? Tidy(own) : FindInstalledData(own, setup.installedData);
  bool haveShared = !own.empty() && IsFolder(shared + "/Date");
  if (!haveShared && !asked) return DataUnchanged;

  std::string work;
  bool seed = false;
  if (!setup.given.empty()) {
    if (!IsFolder(setup.given)) {
      Report("the data folder " + setup.given + " does not exist");
      return DataFailed;
    }
    work = Tidy(setup.given);
    seed = setup.seedGiven;
  } else if (!setup.userFolder.empty()) {
    work = UserDataFolder(setup.userFolder.c_str());
    bool made = IsFolder(work);
    std::string why = "no home folder";
    if (!work.empty() && !made && MakeFolder(work, &why)) {
      made = true;
      Report("made the data folder " + work);
    }
    if (!made) {
      Report("cannot make the data folder " + (work.empty() ? setup.userFolder : work) + " (" +
             why + "): running from " + shared + " and saving nothing");
      SetWritesAllowed(false);
      work = shared;
    }
    seed = made;
  }
  if (!work.empty() && WritesAllowed() && !IsWritable(work)) {
    Report("the data folder " + work + " cannot be written: nothing will be saved");
    SetWritesAllowed(false);
  }
  if (seed && WritesAllowed() && haveShared && !SameFolder(work, shared)) {
    for (const std::string& name : setup.seeds) Seed(shared, work, name);
  }
  if (!work.empty() && ::chdir(work.c_str()) != 0) {
    Report("cannot enter the data folder " + work);
    return DataFailed;
  }
  std::string here = work.empty() ? Tidy(".") : work;
  if (haveShared && !SameFolder(here, shared)) AddDataFallback(shared.c_str());
  return DataEntered;
}

namespace detail {

bool IsDataPath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  // A path without a slash gives npos, and substr then takes all of it: "Date" alone is a data
  // path, as is "DATE\x", while "Dates/x" and "./Date/x" are not.
  size_t end = path.find_first_of("/\\");
  std::string first = path.substr(0, end);
  if (first.size() != 4) return false;
  const char* name = "date";
  for (size_t i = 0; i < 4; ++i) {
    char c = first[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

std::string ResolveForReading(const char* path) {
  std::string local = ResolvePath(path);
  // Without fallbacks a missing file is not reported here; the caller just gets the local path.
  if (state.fallbackCount == 0 || !IsDataPath(local) || Exists(local)) return local;
  for (int i = 0; i < state.fallbackCount; ++i) {
    // Resolved again because letter case may differ between the fallback and the working folder.
    std::string there = ResolvePath((state.fallbacks[i] + "/" + local).c_str());
    if (Exists(there)) return there;
  }
  ReportMissing(local);
  // The caller still gets a path, and its own open then fails in the usual way.
  return local;
}

std::vector<std::string> DataFallbackFolders(const std::string& path) {
  std::vector<std::string> folders;
  if (state.fallbackCount == 0 || !IsDataPath(path)) return folders;
  std::string local = ResolvePath(path.c_str());
  for (int i = 0; i < state.fallbackCount; ++i) {
    std::string there = ResolvePath((state.fallbacks[i] + "/" + local).c_str());
    // Only the fallbacks' versions are returned, in search order; the caller lists the working
    // folder itself.
    if (IsFolder(there)) folders.push_back(there);
  }
  return folders;
}

}  // namespace detail
}  // namespace kit
