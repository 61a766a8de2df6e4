/*
 * Checks that lines come back from a file on disk byte for byte, that a pass after a rewind gives
 * the same lines, and that paths which cannot be read are refused. The tests write their bytes to
 * one file in a folder named for the process and collect the lines through the fixture's helpers.
 * The folder is removed after each test, so none sees what another wrote.
 */
#include "terminal/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pirsut {
namespace {

class ScheduleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pirsut_files_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& bytes) {
    std::string path = (dir_ / "schedule.dat").string();
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // the caller opens the path. A second call replaces the content.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::vector<std::string> lines(ScheduleFile& file) {
    std::vector<std::string> result;
    std::string_view line;
    while (file.nextLine(line)) result.emplace_back(line);
    return result;
  }

  std::filesystem::path dir_;
};

TEST_F(ScheduleFileTest, ReadsEveryLineWholeAndAsStored) {
  const std::string longLine = std::string(1'000'000, 'x') + "\n";
  const std::string acrossBlocks = std::string(65530, 'y') + "\r\n";  // ends past 64 KiB
  // The lengths 7 and 4 are given because a string made from a bare literal would stop at the zero
  // byte, after "a".
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n\n", {"\n", "\n"}},
      {"07/03 a\r\n07/04 b\r\n", {"07/03 a\r\n", "07/04 b\r\n"}},
      {"07/03 a\n07/04 b", {"07/03 a\n", "07/04 b"}},
      {std::string("a\0b\n\x1a\nc", 7), {std::string("a\0b\n", 4), "\x1a\n", "c"}},
      {"a\rb\rc\n", {"a\rb\rc\n"}},
      {longLine + "z\n", {longLine, "z\n"}},
      {"a\n" + acrossBlocks + "b\n", {"a\n", acrossBlocks, "b\n"}},
  };
  for (const auto& c : cases) {
    ScheduleFile file;
    ASSERT_TRUE(file.open(write(c.bytes)));
    EXPECT_EQ(lines(file), c.lines);
    EXPECT_EQ(file.close(), 0);
  }
}

TEST_F(ScheduleFileTest, RewindReadsTheWholeFileAgain) {
  ScheduleFile file;
  ASSERT_TRUE(file.open(write("a\n" + std::string(200'000, 'b') + "\nc")));
  const std::vector<std::string> first = lines(file);
  // "a\n", the 200,000 b's with their newline, and "c", which has none.
  EXPECT_EQ(first.size(), 3u);
  file.rewind();
  EXPECT_EQ(lines(file), first);
  std::string_view line;
  ASSERT_FALSE(file.nextLine(line));
  file.rewind();
  ASSERT_TRUE(file.nextLine(line));  // half a pass, then back to the start
  file.rewind();
  EXPECT_EQ(lines(file), first);
}

TEST_F(ScheduleFileTest, WhatCannotBeOpenedOrReadIsRefused) {
  ScheduleFile file;
  EXPECT_FALSE(file.open(""));
  EXPECT_FALSE(file.open((dir_ / "missing.dat").string()));
  EXPECT_FALSE(file.open((dir_ / "no" / "such" / "dir.dat").string()));
  EXPECT_FALSE(file.open(dir_.string()));  // a directory
  if (geteuid() != 0) {  // root reads whatever the mode says
    const std::string locked = write("07/03 x\n");
    // Deleting needs rights on the folder, not on the file, so TearDown can still remove it.
    chmod(locked.c_str(), 0);
    EXPECT_FALSE(file.open(locked));
  }
}

}  // namespace
}  // namespace pirsut
