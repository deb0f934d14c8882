// kit_folder_fixture.h -- a test with the kit started on the scripted driver and a scratch folder
// of its own for the files it writes, both gone after it
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "kit.h"

class ScriptedKitFolder : public ::testing::Test {
 protected:
  // The folder is /tmp/<prefix>_XXXXXX.
  explicit ScriptedKitFolder(const char* prefix) : prefix_(prefix) {}
  void SetUp() override {
    std::string pattern = "/tmp/" + prefix_ + "_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    ASSERT_TRUE(kit::Init());
  }
  void TearDown() override {
    kit::Shutdown();
    std::filesystem::remove_all(folder_);
  }
  std::string folder_;

 private:
  std::string prefix_;
};
