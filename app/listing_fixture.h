// The fixture of the listing's tests: the fake terminal, a folder of their own for the schedule
// files they write, and the lines the listing is made of.
#ifndef PIRSUT_APP_LISTING_FIXTURE_H_
#define PIRSUT_APP_LISTING_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/listing.h"
#include "app/run.h"
#include "app/texts.h"
#include "terminal/fake_terminal.h"

namespace pirsut {

inline const std::string kTitle{texts::kTitleLine.bytes};
inline const std::string kSeparator{texts::kSeparatorLine.bytes};
inline const std::string kEntry = "        \x1b[37m";  // what comes before an entry's text

// 35 blanks, year, month and day as printf's "%4d年%2d月%2d日", the weekday and a reset.
inline std::string dateLineOf(int year, int month, int day, std::string_view weekday) {
  char numbers[3][16];
  std::snprintf(numbers[0], sizeof numbers[0], "%4d", year);
  std::snprintf(numbers[1], sizeof numbers[1], "%2d", month);
  std::snprintf(numbers[2], sizeof numbers[2], "%2d", day);
  return std::string(35, ' ') + numbers[0] + "\x94\x4e" + numbers[1] + "\x8c\x8e" + numbers[2] +
         "\x93\xfa" + "  " + std::string{weekday} + "\x97\x6a\x93\xfa" + "\x1b[m\n";
}

class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    dir_ = std::filesystem::temp_directory_path() /
           ("pirsut_listing_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string writeSchedule(const std::string& bytes, const char* name = "schedule.dat") {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Runs with the fake terminal's Today and "PIRSUT" naming `schedule`, unless a test has set
  // "PIRSUT" already; returns the status.
  int run(const std::string& schedule, std::vector<std::string> words = {}) {
    auto& environment = fake::terminal().environment;
    if (environment.count("PIRSUT") == 0) environment["PIRSUT"] = writeSchedule(schedule);
    RunInputs inputs;
    inputs.today = fake::terminal().today;
    inputs.programDirectory = fake::terminal().programDirectory;
    inputs.scheduleVariable = environment["PIRSUT"];
    inputs.words = std::move(words);
    inputs.clock = fake::terminal().clock;
    try {
      runPirsut(inputs);
    } catch (const fake::RunEnded& end) {
      return end.status;
    }
    return -100;
  }

  const std::string& output() const { return fake::terminal().output; }

  std::filesystem::path dir_;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_LISTING_FIXTURE_H_
