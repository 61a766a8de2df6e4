// The listing's tests that need Linux: a FIFO whose reader is closed behind the program's back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/listing_fixture.h"

namespace pirsut {
namespace {

// Closes, behind the program's back, the descriptor that reads the FIFO `path`: its own close
// then finds it gone. False when no such descriptor is open.
bool closeReaderOf(const std::filesystem::path& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (error || target != path) continue;
    const int descriptor = std::stoi(entry.path().filename().string());
    if ((fcntl(descriptor, F_GETFL) & O_ACCMODE) != O_RDONLY) continue;
    return ::close(descriptor) == 0;
  }
  return false;
}

// Closing a file open for reading practically never fails on Linux, so the test makes it fail:
// once the program has read the file (held in memory, it is not read again), its descriptor is
// closed behind its back as the first byte of output is written. The program's close then fails
// (EBADF), after a listing or a check that is otherwise whole.
TEST_F(ListingTest, ClosingTheScheduleFileFailsWithStatus255) {
  const struct {
    std::vector<std::string> words;
    std::string schedule;
    std::string output;
  } cases[] = {
      {{"/S0", "/E0", "/M"},
       "12/20 a\n",
       kTitle + dateLineOf(2026, 12, 20, "\x1b[31m\x93\xfa") + kEntry + "a\n\x1b[m" + kSeparator},
      {{"--check"},
       "7/03 a\n",
       "1\x8d\x73\x96\xda \x95\x5c\x8e\xa6\x82\xb3\x82\xea\x82\xc8\x82\xa2: "},
  };
  for (const auto& c : cases) {
    fake::reset();
    const std::filesystem::path path = writeSchedule(c.schedule);
    fake::terminal().environment["PIRSUT"] = path.string();
    bool closedBehind = false;
    fake::terminal().onWrite = [&] {
      if (!closedBehind) closedBehind = closeReaderOf(path);
    };
    const int status = run("", c.words);
    ASSERT_TRUE(closedBehind);
    EXPECT_EQ(status, -1) << c.words[0];
    EXPECT_EQ(output().substr(0, c.output.size()), c.output) << c.words[0];
  }
}

// A read that fails on the way (here: the FIFO's descriptor is closed behind the program's back
// while it waits for more) is no end of the file: the run ends with status 1 and the reason on
// standard error, before anything is listed.
TEST_F(ListingTest, AReadThatFailsOnTheWayEndsTheRun) {
  const std::filesystem::path fifo = dir_ / "schedule.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"/S0", "/E0", "/M"}, {"--check"}, {"--json"}, {"--ics"}}) {
    fake::reset().environment["PIRSUT"] = fifo.string();
    bool closedBehind = false;
    std::thread writer([&] {
      // Opened as soon as the program has opened the FIFO for reading; a run that never does
      // leaves the writer waiting no longer than a few seconds.
      int descriptor = -1;
      for (int tries = 0; descriptor < 0 && tries < 5000; ++tries) {
        descriptor = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (descriptor < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (descriptor < 0) return;
      const std::string_view bytes = "12/20 a\n";
      if (::write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
        int unread = 1;
        while (ioctl(descriptor, FIONREAD, &unread) == 0 && unread > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        closedBehind = closeReaderOf(fifo);
      }
      ::close(descriptor);
    });
    const int status = run("", words);
    writer.join();
    ASSERT_TRUE(closedBehind);
    EXPECT_EQ(status, 1) << words[0];
    EXPECT_EQ(output(), "") << words[0];
    EXPECT_EQ(fake::terminal().errors,
              "pirsut: cannot read " + fifo.string() + ": Bad file descriptor\n")
        << words[0];
  }
}

}  // namespace
}  // namespace pirsut
