#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "terminal/own_folder.h"

namespace pirsut {
namespace {

namespace fs = std::filesystem;

// A folder with the program's file in real/, a folder link/ that leads there, and a file
// bin/pirsut that is a symbolic link to it; the current folder is that folder meanwhile.
class OwnFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pirsut_own_folder_test_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "real");
    fs::create_directories(dir_ / "bin");
    std::ofstream{dir_ / "real/pirsut"} << "program";
    fs::create_directory_symlink("real", dir_ / "link");
    fs::create_symlink("../real/pirsut", dir_ / "bin/pirsut");
    before_ = fs::current_path();
    fs::current_path(dir_);
    real_ = fs::canonical(dir_ / "real").string() + "/";
  }
  void TearDown() override {
    fs::current_path(before_);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  fs::path before_;
  std::string real_;  // the folder that holds the file, as the system names it
};

TEST_F(OwnFolderTest, ReportedPathIsFollowedToTheFolderThatHoldsTheFile) {
  const std::string dir = dir_.string();
  for (const std::string& reported :
       {dir + "/real/pirsut", dir + "/link/pirsut", dir + "/bin/pirsut",
        dir + "/bin/../link/./pirsut", std::string{"real/pirsut"}, std::string{"./bin/pirsut"}}) {
    EXPECT_EQ(folderOfProgramFile(reported, "elsewhere/pirsut"), real_) << reported;
  }
}

TEST_F(OwnFolderTest, ReportedPathOfAFileThatHasGoneIsTakenAsItIs) {
  EXPECT_EQ(folderOfProgramFile("/no/such/folder/pirsut", "elsewhere/pirsut"), "/no/such/folder/");
  EXPECT_EQ(folderOfProgramFile(dir_.string() + "/link/gone", nullptr), dir_.string() + "/link/");
}

TEST_F(OwnFolderTest, WithoutAReportedPathTheFolderComesFromTheStartingName) {
  EXPECT_EQ(folderOfProgramFile("", "link/pirsut"), "link/");  // not followed
  EXPECT_EQ(folderOfProgramFile("", "/usr/local/bin/pirsut"), "/usr/local/bin/");
  EXPECT_EQ(folderOfProgramFile("", "pirsut"), "");  // the current folder
  EXPECT_EQ(folderOfProgramFile("", nullptr), "");
}

}  // namespace
}  // namespace pirsut
