// kit_file_times_test.cpp -- when a file was last written, and removing files
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "kit.h"

namespace {

namespace fs = std::filesystem;

class FileTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kit_file_times_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const char* name) const { return folder_ + "/" + name; }
  std::string folder_;
};

TEST_F(FileTimes, AFileWrittenLaterReadsNewerAndAMissingOneHasNoTime) {
  ASSERT_TRUE(kit::WriteFileAtomic(Path("old.txt").c_str(), "a"));
  ASSERT_TRUE(kit::WriteFileAtomic(Path("new.txt").c_str(), "b"));
  // Set the times apart by hand: two writes in a row may share a clock tick.
  const struct timespec older[2] = {{1000, 0}, {1000, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path("old.txt").c_str(), older, 0), 0);
  std::int64_t oldTime = 0, newTime = 0, missing = 7;
  ASSERT_TRUE(kit::GetFileTime(Path("old.txt").c_str(), &oldTime));
  ASSERT_TRUE(kit::GetFileTime(Path("new.txt").c_str(), &newTime));
  EXPECT_EQ(oldTime, 1000000000500);
  EXPECT_GT(newTime, oldTime);
  EXPECT_FALSE(kit::GetFileTime(Path("gone.txt").c_str(), &missing));
  EXPECT_EQ(missing, 7);
  // Found whatever the letter case, as every data path is.
  std::int64_t upper = 0;
  EXPECT_TRUE(kit::GetFileTime(Path("OLD.TXT").c_str(), &upper));
  EXPECT_EQ(upper, oldTime);
}

TEST_F(FileTimes, RemoveFileTakesAFileAwayOnceAndLeavesFoldersAlone) {
  ASSERT_TRUE(kit::WriteFileAtomic(Path("a.txt").c_str(), "a"));
  fs::create_directory(Path("dir"));
  EXPECT_TRUE(kit::RemoveFile(Path("a.txt").c_str()));
  EXPECT_FALSE(fs::exists(Path("a.txt")));
  EXPECT_FALSE(kit::RemoveFile(Path("a.txt").c_str()));
  EXPECT_FALSE(kit::RemoveFile(Path("dir").c_str()));
  EXPECT_TRUE(fs::is_directory(Path("dir")));
  EXPECT_FALSE(kit::RemoveFile(""));
}

}  // namespace
