// kit_files_test.cpp -- paths in the data files' form, CR LF text, atomic writes, listings
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "kit.h"

namespace {

std::string MakeTree() {
  static int counter = 0;
  std::string root = ::testing::TempDir() + "kitfiles" + std::to_string(++counter);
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
  EXPECT_EQ(kit::ToCp932("曲A"), "\x8b\xc8" "A");
  EXPECT_EQ(kit::ToCp932("☃"), "?");
  // A lead byte with nothing after it is not a character.
  EXPECT_EQ(kit::ToUtf8("A\x81"), "A\xEF\xBF\xBD");
}

}  // namespace
