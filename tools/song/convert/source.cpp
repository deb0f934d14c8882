// source.cpp -- what kestrune-song convert is given: a chart file, a song folder, an .osz (a zip,
// unpacked into a private folder with no entry outside it and no link), or a folder of songs
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "convert.h"

namespace songtool {
namespace {

namespace fs = std::filesystem;

// An .osz holds one song's audio, pictures and charts; far larger is no .osz.
constexpr zip_uint64_t kMaxEntryBytes = 1ull << 30;
constexpr zip_uint64_t kMaxOszBytes = 2ull << 30;
constexpr zip_int64_t kMaxEntries = 10000;

enum class Kind { None, Osu, StepMania, Ssc, Bms, Bmson, Osz };

Kind KindOf(const std::string& path) {
  std::string name = LowerAscii(BaseName(path));
  auto ends = [&name](const char* e) {
    std::size_t n = std::strlen(e);
    return name.size() > n && name.compare(name.size() - n, n, e) == 0;
  };
  if (ends(".osu")) return Kind::Osu;
  if (ends(".ssc")) return Kind::Ssc;
  if (ends(".sm")) return Kind::StepMania;
  if (ends(".bms") || ends(".bme") || ends(".bml")) return Kind::Bms;
  if (ends(".bmson")) return Kind::Bmson;
  if (ends(".osz")) return Kind::Osz;
  return Kind::None;
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool HoldsCharts(const std::string& folder) {
  for (const std::string& f : ListFiles(folder)) {
    Kind k = KindOf(f);
    if (k != Kind::None && k != Kind::Osz) return true;
  }
  return false;
}

bool ReadFolderSong(const std::string& folder, SourceSong* song, std::string* error) {
  std::vector<std::string> osu, sm, ssc, bms, bmson;
  for (const std::string& f : ListFiles(folder)) {
    switch (KindOf(f)) {
      case Kind::Osu:
        osu.push_back(f);
        break;
      case Kind::StepMania:
        sm.push_back(f);
        break;
      case Kind::Ssc:
        ssc.push_back(f);
        break;
      case Kind::Bms:
        bms.push_back(f);
        break;
      case Kind::Bmson:
        bmson.push_back(f);
        break;
      default:
        break;
    }
  }
  if (!osu.empty()) return ReadOsuSong(folder, osu, song, error);
  // A folder with both keeps its .ssc, the newer file with everything the .sm has.
  if (!ssc.empty()) return ReadStepManiaSong(ssc.front(), song, error);
  if (!sm.empty()) return ReadStepManiaSong(sm.front(), song, error);
  if (!bms.empty() || !bmson.empty()) {
    if (!bms.empty() && !ReadBmsSong(folder, bms, song, error) && bmson.empty()) return false;
    song->format = bms.empty() ? "bmson" : "BMS";
    song->folder = folder;
    for (const std::string& f : bmson) {
      std::string why;
      if (!ReadBmsonChart(f, song, &why)) song->notices.push_back(why);
    }
    if (song->charts.empty()) {
      *error = song->notices.empty() ? folder + ": no chart could be read" : song->notices.back();
      return false;
    }
    return true;
  }
  *error = folder + ": holds no chart (.osu, .sm, .ssc, .bms, .bme, .bml or .bmson)";
  return false;
}

// The entry's path inside the folder being made, or why it may not be written.
bool EntryPath(const std::string& name, std::string* relative, std::string* why) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path[0] == '/' || (path.size() > 1 && path[1] == ':')) {
    *why = "names an absolute path";
    return false;
  }
  std::string out;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      *why = "leads outside the folder through \"..\"";
      return false;
    }
    out = out.empty() ? part : out + "/" + part;
  }
  *relative = out;
  return true;
}

// Makes the folders of a relative path under root, none of them through a link.
bool MakeParents(const std::string& root, const std::string& relative) {
  std::string at = root;
  std::size_t pos = 0;
  while (true) {
    std::size_t slash = relative.find('/', pos);
    if (slash == std::string::npos) return true;
    at = JoinPath(at, relative.substr(pos, slash - pos));
    struct stat st;
    if (lstat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else if (mkdir(at.c_str(), 0755) != 0) {
      return false;
    }
    pos = slash + 1;
  }
}

bool CopyEntry(zip_t* zip, zip_int64_t index, const std::string& path, zip_uint64_t* total,
               std::string* error) {
  zip_file_t* in = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
  if (in == nullptr) {
    *error = std::string("cannot be unpacked (") + zip_strerror(zip) + ")";
    return false;
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    zip_fclose(in);
    *error = std::string("cannot be written (") + std::strerror(errno) + ")";
    return false;
  }
  char buffer[65536];
  zip_int64_t got = 0;
  zip_uint64_t entry = 0;
  bool ok = true;
  while ((got = zip_fread(in, buffer, sizeof buffer)) > 0) {
    entry += static_cast<zip_uint64_t>(got);
    *total += static_cast<zip_uint64_t>(got);
    // The sizes the archive claims are not trusted: what comes out is counted.
    if (entry > kMaxEntryBytes || *total > kMaxOszBytes) {
      *error = "unpacks to more than " +
               std::string(entry > kMaxEntryBytes ? "1 GB" : "2 GB for the whole archive");
      ok = false;
      break;
    }
    if (write(fd, buffer, static_cast<std::size_t>(got)) != got) {
      *error = std::string("cannot be written (") + std::strerror(errno) + ")";
      ok = false;
      break;
    }
  }
  if (ok && got < 0) {
    *error = std::string("is damaged (") + zip_file_strerror(in) + ")";
    ok = false;
  }
  zip_fclose(in);
  if (close(fd) != 0) ok = false;
  return ok;
}

bool IsLinkEntry(zip_t* zip, zip_int64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, &system,
                                       &attributes) != 0) {
    return false;
  }
  return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

struct SongSource {
  std::string path;
  Kind kind = Kind::None;
};

// The songs a folder of songs holds: song folders and .osz files, and those of its folders.
void CollectSongs(const std::string& folder, int depth, std::vector<SongSource>* out) {
  for (const std::string& f : ListFiles(folder)) {
    if (KindOf(f) == Kind::Osz) out->push_back({f, Kind::Osz});
  }
  for (const std::string& name : ListFolders(folder)) {
    std::string sub = JoinPath(folder, name);
    if (HoldsCharts(sub)) {
      out->push_back({sub, Kind::None});
    } else if (depth > 0) {
      CollectSongs(sub, depth - 1, out);
    }
  }
}

// Converts one song from its path; an .osz is unpacked first and its folder removed after.
int ConvertOne(const SongSource& source, const ConvertOptions& options, bool* unreadable,
               bool* made) {
  *unreadable = false;
  *made = false;
  std::string error;
  SourceSong song;
  std::string unpacked;
  if (source.kind == Kind::Osz) {
    std::string pattern = JoinPath(fs::temp_directory_path().string(), "kestrune-osz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "kestrune-song: cannot make a folder to unpack %s in\n",
                   source.path.c_str());
      return kExitUnreadable;
    }
    unpacked = pattern;
    if (!UnpackOsz(source.path, unpacked, &error)) {
      RemoveTree(unpacked);
      std::fprintf(stderr, "kestrune-song: %s; nothing was written\n", error.c_str());
      return kExitProblem;
    }
  }
  bool read = ReadSourceSong(unpacked.empty() ? source.path : unpacked, &song, &error);
  if (!unpacked.empty()) song.folder = unpacked;
  int status = kExitProblem;
  if (!read) {
    std::fprintf(stderr, "kestrune-song: %s; nothing was written\n", error.c_str());
    *unreadable = !Exists(source.path);
  } else {
    std::string folder;
    if (!unpacked.empty()) {
      // Files resolve in the unpacked folder; the report names the archive.
      song.notices.insert(song.notices.begin(), "unpacked from " + source.path);
    }
    status = ConvertSong(song, options, &folder);
    *made = !folder.empty();
  }
  if (!unpacked.empty()) RemoveTree(unpacked);
  return status;
}

}  // namespace

bool UnpackOsz(const std::string& osz, const std::string& into, std::string* error) {
  int code = 0;
  zip_t* zip = zip_open(osz.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (zip == nullptr) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    *error = osz + ": not a zip archive that can be read (" + zip_error_strerror(&e) + ")";
    zip_error_fini(&e);
    return false;
  }
  zip_int64_t entries = zip_get_num_entries(zip, 0);
  if (entries > kMaxEntries) {
    zip_close(zip);
    *error = osz + ": holds " + std::to_string(entries) + " entries, more than an .osz has";
    return false;
  }
  // Every name is checked before anything is written.
  std::vector<std::string> paths(static_cast<std::size_t>(std::max<zip_int64_t>(entries, 0)));
  for (zip_int64_t i = 0; i < entries; i++) {
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
    std::string why;
    if (name == nullptr || !EntryPath(name, &paths[i], &why)) {
      *error = osz + ": the entry \"" + (name != nullptr ? name : "?") + "\" " +
               (name == nullptr ? "has no name" : why);
      zip_close(zip);
      return false;
    }
    if (IsLinkEntry(zip, i)) {
      *error = osz + ": the entry \"" + name + "\" is a symbolic link, which an .osz never holds";
      zip_close(zip);
      return false;
    }
  }
  zip_uint64_t total = 0;
  for (zip_int64_t i = 0; i < entries; i++) {
    const std::string& rel = paths[i];
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
    bool folder = name != nullptr && *name != '\0' && name[std::strlen(name) - 1] == '/';
    if (rel.empty()) continue;
    if (!MakeParents(into, folder ? rel + "/" : rel)) {
      *error = osz + ": the entry \"" + rel + "\" cannot be unpacked (a file stands in its way)";
      zip_close(zip);
      return false;
    }
    if (folder) continue;
    std::string path = JoinPath(into, rel);
    if (Exists(path)) continue;  // a second entry of the same name: the first is kept
    std::string why;
    if (!CopyEntry(zip, i, path, &total, &why)) {
      *error = osz + ": the entry \"" + rel + "\" " + why;
      zip_close(zip);
      return false;
    }
  }
  zip_close(zip);
  return true;
}

bool ReadSourceSong(const std::string& path, SourceSong* song, std::string* error) {
  if (IsDirectory(path)) return ReadFolderSong(path, song, error);
  if (!IsFile(path)) {
    *error = "cannot read " + path;
    return false;
  }
  switch (KindOf(path)) {
    case Kind::Osu:
      return ReadOsuSong(ParentPath(path), {path}, song, error);
    case Kind::StepMania:
    case Kind::Ssc:
      return ReadStepManiaSong(path, song, error);
    case Kind::Bms:
      return ReadBmsSong(ParentPath(path), {path}, song, error);
    case Kind::Bmson:
      song->format = "bmson";
      song->folder = ParentPath(path);
      return ReadBmsonChart(path, song, error);
    default:
      break;
  }
  *error = path + ": not a chart this tool reads (.osz, .osu, .sm, .ssc, .bms, .bme, .bml, .bmson)";
  return false;
}

int ConvertCommand(const std::string& source, const ConvertOptions& options) {
  if (!IsDirectory(options.game)) {
    std::fprintf(stderr, "kestrune-song: cannot read the game folder %s\n", options.game.c_str());
    return kExitUnreadable;
  }
  if (!Exists(source)) {
    std::fprintf(stderr, "kestrune-song: cannot read %s\n", source.c_str());
    return kExitUnreadable;
  }
  std::vector<SongSource> songs;
  if (IsDirectory(source) && !HoldsCharts(source)) {
    CollectSongs(source, 1, &songs);
    if (songs.empty()) {
      std::fprintf(stderr, "kestrune-song: %s holds no chart, no song folder and no .osz\n",
                   source.c_str());
      return kExitUnreadable;
    }
  } else {
    songs.push_back({source, KindOf(source) == Kind::Osz ? Kind::Osz : Kind::None});
  }
  if (songs.size() > 1 && !options.folder.empty()) {
    std::fprintf(stderr, "kestrune-song: --folder names one song, but %s holds %zu\n",
                 source.c_str(), songs.size());
    return kExitUnreadable;
  }
  int clean = 0, madeWithProblems = 0, notMade = 0, unreadable = 0;
  for (std::size_t i = 0; i < songs.size(); i++) {
    if (songs.size() > 1) {
      std::printf("[%zu/%zu] %s\n", i + 1, songs.size(), songs[i].path.c_str());
      std::fflush(stdout);
    }
    bool gone = false, made = false;
    int status = ConvertOne(songs[i], options, &gone, &made);
    if (status == kExitOk)
      clean++;
    else if (made)
      madeWithProblems++;
    else
      notMade++;
    if (gone) unreadable++;
  }
  if (songs.size() > 1) {
    std::printf("summary: %zu songs: %d made and clean, %d made with problems, %d not made\n",
                songs.size(), clean, madeWithProblems, notMade);
  }
  int problems = madeWithProblems + notMade;
  if (unreadable == static_cast<int>(songs.size())) return kExitUnreadable;
  return problems == 0 ? kExitOk : kExitProblem;
}

}  // namespace songtool
