// The fixture of the schedule file's tests: a folder of its own for the files they write.
#ifndef PIRSUT_SCHEDULE_SCHEDULE_FILE_FIXTURE_H_
#define PIRSUT_SCHEDULE_SCHEDULE_FILE_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/schedule_file.h"

namespace pirsut {

// Makes a folder before each test and deletes it afterwards, writes a test's bytes there, and
// gathers a reader's remaining lines for comparison.
class ScheduleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once out of each other's folder.
    dir_ =
        std::filesystem::temp_directory_path() / ("pirsut_files_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& bytes) {
    std::string path = (dir_ / "schedule.dat").string();
    // The unnamed stream closes as this statement ends, so the bytes are written out before a test
    // opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::vector<std::string> lines(ScheduleFile& file) {
    std::vector<std::string> result;
    std::string_view line;
    while (file.nextLine(line)) {
      // Copied first, since the view holds only until the next call, and appendRest reads on.
      result.emplace_back(line);
      file.appendRest(result.back());
    }
    return result;
  }

  std::filesystem::path dir_;
};

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_SCHEDULE_FILE_FIXTURE_H_
