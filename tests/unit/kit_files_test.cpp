// kit_files_test.cpp -- paths in the data files' form, what counts as a data file, bounded
// reads, CR LF text, saves (links, modes, permissions, leftovers) and listings
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit.h"
#include "support/huge_file.h"

namespace {

std::string MakeTree() {
  static int counter = 0;
  std::string root = ::testing::TempDir() + "kitfiles" + std::to_string(++counter);
  std::filesystem::remove_all(root);
  ::mkdir(root.c_str(), 0755);
  ::mkdir((root + "/Musics").c_str(), 0755);
  ::mkdir((root + "/Musics/Comet").c_str(), 0755);
  std::FILE* f = std::fopen((root + "/Musics/Comet/Level1.txt").c_str(), "wb");
  std::fputs("x", f);
  std::fclose(f);
  return root;
}

struct PathCase {
  const char* given;
  const char* found;
};

TEST(ResolvePath, BackslashesSeparateAndCaseIsIgnored) {
  std::string root = MakeTree();
  const PathCase cases[] = {
      {"/Musics\\Comet\\Level1.txt", "/Musics/Comet/Level1.txt"},
      {"/musics\\comet\\level1.txt", "/Musics/Comet/Level1.txt"},
      {"/MUSICS/COMET/LEVEL1.TXT", "/Musics/Comet/Level1.txt"},
      {"/Musics/Comet/level2.txt", "/Musics/Comet/level2.txt"},
      {"/musics/other/level1.txt", "/Musics/other/level1.txt"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(kit::ResolvePath((root + c.given).c_str()), root + c.found) << c.given;
  }
}

TEST(ResolvePath, OpenFileReadsAWindowsStylePathAndCreatesNewFilesUnderTheGivenName) {
  std::string root = MakeTree();
  std::string bytes;
  EXPECT_TRUE(kit::ReadWholeFile((root + "\\musics\\COMET\\level1.TXT").c_str(), &bytes));
  EXPECT_EQ(bytes, "x");
  std::FILE* f = kit::OpenFile((root + "\\musics\\comet\\New.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct stat st;
  EXPECT_EQ(::stat((root + "/Musics/Comet/New.txt").c_str(), &st), 0);
}

struct CrLfCase {
  const char* in;
  const char* out;
};

TEST(ToCrLf, LineFeedsBecomeCrLfAndExistingCrLfStays) {
  const CrLfCase cases[] = {
      {"", ""},
      {"a\n", "a\r\n"},
      {"a\nb\n\n", "a\r\nb\r\n\r\n"},
      {"a\r\nb\n", "a\r\nb\r\n"},
      {"\n", "\r\n"},
      {"no end", "no end"},
  };
  for (const CrLfCase& c : cases) EXPECT_EQ(kit::ToCrLf(c.in), c.out) << c.in;
}

TEST(WriteFileAtomic, ReplacesTheWholeFileAndLeavesNoTemporary) {
  std::string root = MakeTree();
  std::string path = root + "/Setting.txt";
  ASSERT_TRUE(kit::WriteFileAtomic(path.c_str(), "first version, rather long\r\n"));
  ASSERT_TRUE(kit::WriteFileAtomic(path.c_str(), "2\r\n"));
  std::string bytes;
  ASSERT_TRUE(kit::ReadWholeFile(path.c_str(), &bytes));
  EXPECT_EQ(bytes, "2\r\n");
  std::vector<kit::DirEntry> entries = kit::ListFolder(root.c_str());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Musics");
  EXPECT_EQ(entries[1].name, "Setting.txt");
}

TEST(WriteFileAtomic, FailsIntoAMissingFolder) {
  std::string root = MakeTree();
  EXPECT_FALSE(kit::WriteFileAtomic((root + "/no/such/folder/x.txt").c_str(), "x"));
}

std::string Slurp(const std::string& path) {
  std::string bytes;
  kit::ReadWholeFile(path.c_str(), &bytes);
  return bytes;
}

void Put(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const kit::DirEntry& e : kit::ListFolder(folder.c_str())) names.push_back(e.name);
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat st = {};
  ::lstat(path.c_str(), &st);
  return st;
}

enum class Kind { Pipe, Folder, Device };

struct KindCase {
  const char* name;
  Kind kind;
};

// Each kind of thing that is not a regular file, made under `path`.
void MakeKind(const std::string& path, Kind kind) {
  switch (kind) {
    case Kind::Pipe:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      break;
    case Kind::Folder:
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
      break;
    case Kind::Device:
      ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
      break;
  }
}

TEST(DataFiles, APipeAFolderOrADeviceUnderTheNameCountsAsMissingAndNeverWaits) {
  const std::string root = MakeTree();
  const KindCase cases[] = {
      {"pipe", Kind::Pipe}, {"folder", Kind::Folder}, {"device", Kind::Device}};
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + "/Musics/Comet/" + c.name + ".txt";
    MakeKind(path, c.kind);
    std::string bytes = "kept";
    EXPECT_EQ(kit::OpenFile(path.c_str(), "rb"), nullptr);
    EXPECT_FALSE(kit::ReadWholeFile(path.c_str(), &bytes));
    EXPECT_FALSE(kit::ReadFileHead(path.c_str(), 16, &bytes));
    std::string handed;
    EXPECT_FALSE(kit::ReadFilePieces(path.c_str(), 16, [&](const char* piece, std::size_t size) {
      handed.append(piece, size);
      return true;
    }));
    EXPECT_EQ(handed, "");
  }
  // A link to a regular file is the file itself.
  ASSERT_EQ(::symlink("Level1.txt", (root + "/Musics/Comet/link.txt").c_str()), 0);
  std::FILE* f = kit::OpenFile((root + "\\musics\\comet\\LINK.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
}

TEST(DataFiles, BoundedReadsStopEarlyWhateverTheFileSize) {
  const std::string root = MakeTree();
  const std::string path = root + "/huge.txt";
  const std::string head = "0\t//mode\r\n200\t//volume\r\n";
  ASSERT_TRUE(hugefile::MakeHugeFile(path, head));
  const long long before = hugefile::BytesReadSoFar();
  if (before < 0) GTEST_SKIP() << "the system does not tell the bytes a process has read";

  std::string bytes;
  ASSERT_TRUE(kit::ReadFileHead(path.c_str(), 10, &bytes));
  ASSERT_EQ(bytes.size(), 10u);
  EXPECT_EQ(bytes, head.substr(0, 10));
  // A reader that has what it needs after the first piece is handed no more.
  std::string first;
  ASSERT_TRUE(kit::ReadFilePieces(path.c_str(), SIZE_MAX, [&](const char* piece, std::size_t size) {
    first.append(piece, size);
    return first.size() < head.size();
  }));
  ASSERT_LE(first.size(), std::size_t{1} << 20);
  EXPECT_EQ(first.substr(0, head.size()), head);
  // A reader that wants everything gets no more than its bound.
  const std::size_t bound = 1 << 20;
  std::string all;
  ASSERT_TRUE(kit::ReadFilePieces(path.c_str(), bound, [&](const char* piece, std::size_t size) {
    all.append(piece, size);
    return true;
  }));
  ASSERT_EQ(all.size(), bound);
  EXPECT_EQ(all, head + std::string(bound - head.size(), '\0'));
  EXPECT_LT(hugefile::BytesReadSoFar() - before, hugefile::kEarlyStopBytes);
}

// Works in `folder` as the programs do in theirs, and goes back when it ends.
class WorkIn {
 public:
  explicit WorkIn(const std::string& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkIn() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

TEST(WriteFileAtomic, SavesThroughALinkToItsTargetInTheWorkingFolder) {
  const std::string root = MakeTree();
  ::mkdir((root + "/shared").c_str(), 0755);
  Put(root + "/shared/Setting.txt", "old");
  // A relative link, a link to that link, a dangling one and a linked folder, all inside.
  ASSERT_EQ(::symlink("../shared/Setting.txt", (root + "/Musics/Setting.txt").c_str()), 0);
  ASSERT_EQ(::symlink("Setting.txt", (root + "/Musics/Again.txt").c_str()), 0);
  ASSERT_EQ(::symlink("Made.txt", (root + "/Musics/Dangling.txt").c_str()), 0);
  ASSERT_EQ(::symlink("Comet", (root + "/Musics/Alias").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/shared/Absolute.txt").c_str(), (root + "/Absolute.txt").c_str()),
            0);
  const WorkIn here(root);

  ASSERT_TRUE(kit::WriteFileAtomic("Musics/Again.txt", "new"));
  ASSERT_TRUE(kit::WriteFileAtomic("Musics/Dangling.txt", "made"));
  ASSERT_TRUE(kit::WriteFileAtomic("Musics\\Alias\\rankdate.rnk", "scores"));
  ASSERT_TRUE(kit::WriteFileAtomic("Absolute.txt", "absolute"));

  EXPECT_EQ(Slurp(root + "/shared/Setting.txt"), "new");
  EXPECT_EQ(Slurp(root + "/Musics/Made.txt"), "made");
  EXPECT_EQ(Slurp(root + "/Musics/Comet/rankdate.rnk"), "scores");
  EXPECT_EQ(Slurp(root + "/shared/Absolute.txt"), "absolute");
  for (const char* link : {"/Musics/Setting.txt", "/Musics/Again.txt", "/Musics/Dangling.txt"}) {
    EXPECT_TRUE(S_ISLNK(StatOf(root + link).st_mode)) << link;
  }
  EXPECT_EQ(Names(root + "/shared"), (std::vector<std::string>{"Absolute.txt", "Setting.txt"}));
  EXPECT_EQ(Names(root + "/Musics"),
            (std::vector<std::string>{"Again.txt", "Alias", "Comet", "Dangling.txt", "Made.txt",
                                      "Setting.txt"}));
}

struct OutsideLinkCase {
  const char* name;     // what is saved, in the working folder
  const char* link;     // the link made on the way
  const char* target;   // what it points to; "@" stands for the folder outside
  const char* created;  // a file in the folder outside that a followed save would make
};

// A song pack or an editor folder from a stranger may hold links to anywhere: a save through one
// that leads out of the working folder, or to nowhere, writes nothing and names the link.
TEST(WriteFileAtomic, ALinkLeadingOutOfTheWorkingFolderIsRefusedAndNamed) {
  const std::string root = MakeTree();
  const std::string game = root + "/game";
  const std::string outside = root + "/home";
  ::mkdir(game.c_str(), 0755);
  ::mkdir((game + "/Musics").c_str(), 0755);
  ::mkdir((game + "/Musics/Song").c_str(), 0755);
  ::mkdir(outside.c_str(), 0755);
  Put(outside + "/.bashrc", "the user's own");
  // clang-format off
  const OutsideLinkCase cases[] = {
      {"Musics/Song/rankdate.rnk", "Musics/Song/rankdate.rnk", "../../../home/.bashrc", ""},
      {"Level0.txt.bak", "Level0.txt.bak", "@/.bashrc", ""},
      {"Setting.txt", "Setting.txt", "../home/made-by-a-save", "made-by-a-save"},
      {"config0.txt", "config0.txt", "@/made-too", "made-too"},
      {"Level0.recover.txt", "Level0.recover.txt", "@/no/such/folder/x", ""},
      {"Musics/Song/Setting.txt", "Musics/Song/Setting.txt", "../../../home/.bashrc", ""},
      // A linked folder on the way.
      {"Musics/Away/rankdate.rnk", "Musics/Away", "@", "rankdate.rnk"},
      {"Musics\\Away\\.bashrc", "Musics/Away", "@", ""},
      // A link that leaves and one that comes back in through it.
      {"Level1.txt", "Level1.txt", "Musics/Away/.bashrc", ""},
  };
  // clang-format on
  for (const OutsideLinkCase& c : cases) {
    std::string target = c.target;
    if (target[0] == '@') target = outside + target.substr(1);
    const std::string link = game + "/" + c.link;
    struct stat made;
    if (::lstat(link.c_str(), &made) == 0) continue;  // made for an earlier case
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << c.link;
  }
  const WorkIn here(game);
  for (const OutsideLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(kit::WriteFileAtomic(c.name, "the program's bytes"));
    std::FILE* opened = kit::OpenFile(c.name, "wb");
    EXPECT_EQ(opened, nullptr);
    if (opened) std::fclose(opened);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::string("the link ") + c.link), std::string::npos) << said;
    EXPECT_TRUE(S_ISLNK(StatOf(game + "/" + c.link).st_mode));
    if (c.created[0]) {
      EXPECT_NE(::access((outside + "/" + c.created).c_str(), F_OK), 0);
    }
  }
  EXPECT_EQ(Slurp(outside + "/.bashrc"), "the user's own");
  EXPECT_EQ(Names(outside), std::vector<std::string>{".bashrc"});
}

TEST(RemoveFile, TakesALinkAwayButNeverAFileThroughALinkedFolderOutside) {
  const std::string root = MakeTree();
  const std::string game = root + "/game";
  const std::string outside = root + "/home";
  ::mkdir(game.c_str(), 0755);
  ::mkdir(outside.c_str(), 0755);
  Put(outside + "/Level0.recover.txt", "the user's own");
  ASSERT_EQ(::symlink(outside.c_str(), (game + "/Away").c_str()), 0);
  ASSERT_EQ(
      ::symlink((outside + "/Level0.recover.txt").c_str(), (game + "/Level0.recover.txt").c_str()),
      0);
  const WorkIn here(game);

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(kit::RemoveFile("Away/Level0.recover.txt"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("the link Away"), std::string::npos);
  EXPECT_TRUE(kit::RemoveFile("Level0.recover.txt"));

  EXPECT_EQ(Slurp(outside + "/Level0.recover.txt"), "the user's own");
  EXPECT_EQ(Names(game), std::vector<std::string>{"Away"});
}

TEST(WriteFileAtomic, KeepsTheModeOfTheFileItReplaces) {
  const std::string root = MakeTree();
  for (mode_t mode : {0600, 0640, 0664, 0755}) {
    SCOPED_TRACE(mode);
    const std::string path = root + "/Setting.txt";
    Put(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(kit::WriteFileAtomic(path.c_str(), "new"));
    EXPECT_EQ(Slurp(path), "new");
    EXPECT_EQ(StatOf(path).st_mode & 07777, mode);
  }
  ASSERT_TRUE(kit::WriteFileAtomic((root + "/New.txt").c_str(), "new"));
  EXPECT_EQ(StatOf(root + "/New.txt").st_mode & 07777, 0644u);
}

TEST(WriteFileAtomic, APipeOrAFolderUnderTheNameIsNotReplaced) {
  const std::string root = MakeTree();
  const KindCase cases[] = {{"pipe", Kind::Pipe}, {"folder", Kind::Folder}};
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + "/" + c.name + ".txt";
    MakeKind(path, c.kind);
    const mode_t kind = StatOf(path).st_mode & S_IFMT;
    EXPECT_FALSE(kit::WriteFileAtomic(path.c_str(), "x"));
    EXPECT_EQ(StatOf(path).st_mode & S_IFMT, kind);
  }
  EXPECT_EQ(Names(root), (std::vector<std::string>{"Musics", "folder.txt", "pipe.txt"}));
}

struct LeftoverCase {
  const char* name;
  bool removed;
};

TEST(WriteFileAtomic, RemovesTheLeftoversOfCutShortSavesOfItsTargetOnly) {
  const std::string root = MakeTree();
  const LeftoverCase cases[] = {
      {"Level1.txt.tmpAb3dE9", true},  // a save of this target that was cut short
      {"Level1.txt.tmp000000", true},
      {"Level1.txt.tmpLive01", false},  // a save running now: it holds its lock
      {"Level2.txt.tmpAb3dE9", false},  // another target's
      {"Level1.txt.tmpAb3dE", false},   // not the temporary name's form
      {"Level1.txt.tmpAb3dE!", false},
      {"Level1.txt.tmpAb3dE99", false},
      {"xLevel1.txt.tmpAb3dE9", false},
      {"Level1.txt.tmpFolder", false},  // a folder
  };
  for (const LeftoverCase& c : cases) {
    if (std::string(c.name).find("Folder") != std::string::npos) {
      ::mkdir((root + "/" + c.name).c_str(), 0755);
    } else {
      Put(root + "/" + c.name, "half a sa");
    }
  }
  const int live = ::open((root + "/Level1.txt.tmpLive01").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  ASSERT_TRUE(kit::WriteFileAtomic((root + "/Level1.txt").c_str(), "1\t,1\t,0\r\n"));
  ::close(live);

  for (const LeftoverCase& c : cases) {
    EXPECT_EQ(::access((root + "/" + c.name).c_str(), F_OK) != 0, c.removed) << c.name;
  }
  EXPECT_EQ(Slurp(root + "/Level1.txt"), "1\t,1\t,0\r\n");
}

// The user that the permission cases save as: nobody when the tests run as root (root may write
// anything), the tests' own user otherwise.
constexpr uid_t kNobody = 65534;
constexpr int kCannotAct = 77;
constexpr gid_t kSameGroup = static_cast<gid_t>(-1);

uid_t Actor() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

// Saves in a child process that acts as Actor(): 1 saved, 0 failed, kCannotAct when the child
// cannot become that user or reach the folder.
int SaveAsActor(const std::string& folder, const std::string& path, const std::string& bytes) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(kCannotAct);
    }
    if (::access(folder.c_str(), X_OK) != 0) ::_exit(kCannotAct);
    ::_exit(kit::WriteFileAtomic(path.c_str(), bytes) ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct PermissionCase {
  const char* name;
  mode_t folderMode;
  bool folderOfActor;  // else root's: the case needs root to be made
  mode_t fileMode;     // 0: there is no file yet
  bool fileOfActor;
  bool saved;
};

TEST(WriteFileAtomic, AFileTheUserMayNotWriteIsKeptAndAFolderWithoutRoomIsWrittenInPlace) {
  const std::string root = MakeTree();
  const PermissionCase cases[] = {
      {"read-only file", 0755, true, 0444, true, false},
      {"read-only file in a read-only folder", 0555, true, 0444, true, false},
      {"writable file in a read-only folder", 0555, true, 0640, true, true},
      {"new file in a read-only folder", 0555, true, 0, true, false},
      {"another's writable file in a shared sticky folder", 01777, false, 0666, false, true},
  };
  const bool asRoot = ::geteuid() == 0;
  int made = 0;
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!asRoot && (!c.folderOfActor || !c.fileOfActor)) {
      std::printf("[ SKIPPED  ] %s: only root can make another user's file\n", c.name);
      continue;
    }
    const std::string folder = root + "/perm" + std::to_string(++made);
    const std::string path = folder + "/Level1.txt";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    if (c.fileMode != 0) {
      Put(path, "old level, longer than the new one");
      ASSERT_EQ(::chown(path.c_str(), c.fileOfActor ? Actor() : 0, kSameGroup), 0);
      ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    }
    ASSERT_EQ(::chown(folder.c_str(), c.folderOfActor ? Actor() : 0, kSameGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const struct stat before = StatOf(path);

    const int result = SaveAsActor(folder, path, "new level");
    ::chmod(folder.c_str(), 0755);
    if (result == kCannotAct) GTEST_SKIP() << "cannot save as an ordinary user here";
    EXPECT_EQ(result, c.saved ? 1 : 0);
    if (c.fileMode == 0) {
      EXPECT_EQ(Names(folder), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(Slurp(path), c.saved ? "new level" : "old level, longer than the new one");
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Level1.txt"});
  }
}

TEST(ListFolder, SortedByNameWithKindAndEmptyWhenMissing) {
  std::string root = MakeTree();
  std::FILE* f = std::fopen((root + "/Musics/Alpha.txt").c_str(), "wb");
  std::fclose(f);
  std::vector<kit::DirEntry> entries = kit::ListFolder((root + "\\musics").c_str());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Alpha.txt");
  EXPECT_FALSE(entries[0].isDir);
  EXPECT_EQ(entries[1].name, "Comet");
  EXPECT_TRUE(entries[1].isDir);
  EXPECT_TRUE(kit::ListFolder((root + "/missing").c_str()).empty());
}

TEST(TextCodes, Cp932AndUtf8MeetInUtf8) {
  EXPECT_EQ(kit::ToUtf8("\x8b\xc8"), "曲");
  EXPECT_EQ(kit::ToUtf8("曲"), "曲");
  EXPECT_EQ(kit::ToUtf8("plain"), "plain");
  EXPECT_EQ(kit::ToCp932("曲A"),
            "\x8b\xc8"
            "A");
  EXPECT_EQ(kit::ToCp932("☃"), "?");
  // A lead byte with nothing after it is not a character.
  EXPECT_EQ(kit::ToUtf8("A\x81"), "A\xEF\xBF\xBD");
}

}  // namespace
