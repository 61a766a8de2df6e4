// The schedule file's tests that need POSIX: a file without read permission, and a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "schedule/schedule_file.h"
#include "schedule/schedule_file_fixture.h"

namespace pirsut {
namespace {

// The effective user and group of the process, `user`'s while this lives (root's own are put
// back after it): so a test that root runs sees what the mode of a file lets an ordinary user do.
class ActingAs {
 public:
  explicit ActingAs(const passwd& user) {
    acting_ = setegid(user.pw_gid) == 0 && seteuid(user.pw_uid) == 0;
  }
  ActingAs(const ActingAs&) = delete;
  ActingAs& operator=(const ActingAs&) = delete;
  ~ActingAs() {
    static_cast<void>(seteuid(0));
    static_cast<void>(setegid(0));
  }
  bool acting() const { return acting_; }

 private:
  bool acting_ = false;
};

// Refused for a user whom the mode does not let read it, and said so in the system's words. Root
// reads whatever the mode says, so as root the file is opened as the user nobody; where no
// ordinary user can be had, the test fails rather than pass without having looked.
TEST_F(ScheduleFileTest, FileWithoutReadPermissionIsRefused) {
  const std::filesystem::path readable = write("07/03 x\n");
  const std::filesystem::path locked = dir_ / "locked.dat";
  std::filesystem::copy_file(readable, locked);
  chmod(readable.c_str(), 0644);
  chmod(locked.c_str(), 0);
  chmod(dir_.c_str(), 0755);
  const auto opens = [](const std::filesystem::path& path, std::string& failure) {
    ScheduleFile file;
    const bool opened = file.open(path.string());
    failure = file.failure();
    return opened;
  };
  std::optional<ActingAs> acting;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "running as root and there is no user nobody to open it as";
    ASSERT_NE(nobody->pw_uid, 0U);
    acting.emplace(*nobody);
    ASSERT_TRUE(acting->acting()) << "running as root and cannot act as the user nobody";
  } else {
    ASSERT_NE(access(locked.c_str(), R_OK), 0)
        << "this user may read a file of mode 000 and cannot act as another user";
  }
  std::string readableFailure;
  std::string lockedFailure;
  const bool readableOpened = opens(readable, readableFailure);
  const bool lockedOpened = opens(locked, lockedFailure);
  acting.reset();
  // The same user opens a file it may read: the refusal below is the mode's alone.
  EXPECT_TRUE(readableOpened) << readableFailure;
  EXPECT_FALSE(lockedOpened);
  EXPECT_EQ(lockedFailure, "Permission denied");
}

// A pipe cannot be rewound: its bytes are kept, in memory or, past the memory's limit, in a
// temporary file, and every pass reads the same lines.
TEST_F(ScheduleFileTest, FileThatCannotBeRewoundIsReadOnceAndKept) {
  const std::string big(ScheduleFile::kMemoryLimit + 100'000, 'c');
  for (const std::string& middle : {std::string(200'000, 'b'), big}) {
    const std::string fifo = (dir_ / "fifo").string();
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes = "07/03 a\n" + middle + "\n07/03 \xe6\x97\xa5";
    const pid_t writer = fork();
    if (writer == 0) {
      std::ofstream(fifo, std::ios::binary) << bytes;
      _exit(0);
    }
    ScheduleFile file;
    const bool opened = file.open(fifo);
    if (!opened) kill(writer, SIGKILL);  // it would wait for a reader for ever
    waitpid(writer, nullptr, 0);
    ASSERT_TRUE(opened);
    EXPECT_EQ(file.encoding(), TextEncoding::kUtf8);
    const std::vector<std::string> expected{"07/03 a\n", middle + "\n", "07/03 \xe6\x97\xa5"};
    for (int pass = 0; pass < 3; ++pass) {
      EXPECT_TRUE(lines(file) == expected) << "pass " << pass << ", " << middle.size() << " bytes";
      file.startPass();
    }
  }
}

// An editor that saves by renaming a new file over the old one: the open file is as it was,
// of the same size and time even, and only the path tells that it names another file now.
TEST_F(ScheduleFileTest, AFileRenamedOverThePathIsSeen) {
  for (const std::size_t size : {std::size_t{10}, ScheduleFile::kBlockSize * 3}) {
    const std::string path = write(std::string(size, '#') + "\n07/03 old\n");
    ScheduleFile file;
    ASSERT_TRUE(file.open(path));
    const std::string other = (dir_ / "other.dat").string();
    std::ofstream(other, std::ios::binary) << std::string(size, '#') << "\n07/03 new\n";
    std::filesystem::last_write_time(other, std::filesystem::last_write_time(path));
    std::filesystem::rename(other, path);
    EXPECT_TRUE(file.changedOnDisk()) << size;
    ASSERT_TRUE(file.reload());
    EXPECT_FALSE(file.changedOnDisk());
    EXPECT_EQ(lines(file).back(), "07/03 new\n") << size;
  }
}

// Times of change far in the future (here in 2286 and 2287, past what nanoseconds since 1970
// fit in 64 bits) are compared as they are, to the nanosecond.
TEST_F(ScheduleFileTest, TimesAfter2262AreCompared) {
  const std::string path = write("07/03 a\n");
  const timespec late[2] = {{10'000'000'000, 5}, {10'000'000'000, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), late, 0), 0);
  ScheduleFile file;
  ASSERT_TRUE(file.open(path));
  EXPECT_FALSE(file.changedOnDisk());
  const timespec later[2] = {{10'000'000'000, 6}, {10'000'000'000, 6}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_TRUE(file.changedOnDisk());
  ASSERT_TRUE(file.reload());
  const timespec year2287[2] = {{10'000'000'000 + 31'556'952, 6}, {10'000'000'000 + 31'556'952, 6}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), year2287, 0), 0);
  EXPECT_TRUE(file.changedOnDisk());
}

// A program that writes the file and then sets its time of modification back (as copies that
// keep times do) still changes its time of change, which no program can set.
TEST_F(ScheduleFileTest, AWriteWhoseTimeIsSetBackIsSeen) {
  for (const std::size_t size : {std::size_t{10}, ScheduleFile::kBlockSize * 3}) {
    const std::string path = write(std::string(size, '#') + "\n07/03 old\n");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ScheduleFile file;
    ASSERT_TRUE(file.open(path));
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
        << std::string(size, '#') << "\n07/03 new\n";
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_TRUE(file.rewrittenSinceLoad()) << size;
    EXPECT_TRUE(file.changedOnDisk()) << size;
  }
}

FileTime testClock;
FileTime readTestClock() { return testClock; }

// With a clock, a version loaded within the settle time of the file's last change is not
// trusted, however still the file stands afterwards; without one, only a change tells.
TEST_F(ScheduleFileTest, AFileLoadedSoonAfterItsChangeIsNotTrusted) {
  const std::string path = write(std::string(ScheduleFile::kBlockSize * 3, '#') + "\n07/03 a\n");
  const FileIdentity written = pathIdentity(path);
  const FileTime changed{written.changedSeconds, written.changedNanoseconds};
  const struct {
    bool clock;
    std::int64_t after;  // microseconds from the change to the load
    bool trusted;
  } cases[] = {{true, 10'000, false},
               {true, 99'000, false},
               {true, 100'000, true},
               {true, 3'600'000'000, true},
               {false, 10'000, true}};
  for (const auto& c : cases) {
    const std::int64_t nanoseconds = changed.nanoseconds + c.after * 1000;
    testClock = {changed.seconds + nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
    ScheduleFile file;
    if (c.clock) file.judgeTimesBy(&readTestClock);
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(file.rewrittenSinceLoad(), !c.trusted) << c.after;
    EXPECT_EQ(file.unsettledFor(), c.trusted ? 0 : ScheduleFile::kSettleTime - c.after) << c.after;
    // Loaded again once it stands still, it is trusted.
    testClock.seconds += 1;
    ASSERT_TRUE(file.loadAgain());
    EXPECT_FALSE(file.rewrittenSinceLoad()) << c.after;
    EXPECT_EQ(file.unsettledFor(), 0) << c.after;
  }
}

// Moves the test clock on by `microseconds`.
void advanceTestClock(std::int64_t microseconds) {
  const std::int64_t nanoseconds = testClock.nanoseconds + microseconds * 1000;
  testClock = {testClock.seconds + nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
}

// A change that this reader sees itself counts from when it saw it, whatever the file's times
// say: a file cut short has its new size before the system stamps its times (only once the cut
// has ended, on some file systems), and it is trusted only once it has been seen to stand still.
// An empty file, which may be one cut to nothing with its times not stamped yet, is trusted so
// too.
TEST_F(ScheduleFileTest, AChangeSeenCountsFromWhenItWasSeen) {
  for (const bool empty : {false, true}) {
    const std::string path = write(empty ? "" : std::string(ScheduleFile::kBlockSize * 3, '#'));
    // Times an hour back: only what the reader sees itself tells the change below.
    const FileIdentity written = pathIdentity(path);
    testClock = {written.changedSeconds + 3600, written.changedNanoseconds};
    ScheduleFile file;
    file.judgeTimesBy(&readTestClock);
    ASSERT_TRUE(file.open(path));
    if (empty) {
      EXPECT_TRUE(file.rewrittenSinceLoad());
      EXPECT_EQ(file.unsettledFor(), ScheduleFile::kSettleTime);
    } else {
      EXPECT_FALSE(file.rewrittenSinceLoad());
      EXPECT_EQ(file.unsettledFor(), 0);
      ASSERT_EQ(truncate(path.c_str(), 100), 0);  // the file's own times an hour back still
      EXPECT_TRUE(file.rewrittenSinceLoad());
      EXPECT_EQ(file.unsettledFor(), ScheduleFile::kSettleTime);
    }
    advanceTestClock(40'000);
    EXPECT_EQ(file.unsettledFor(), ScheduleFile::kSettleTime - 40'000) << empty;
    ASSERT_TRUE(file.loadAgain());  // too soon after the change seen
    EXPECT_TRUE(file.rewrittenSinceLoad()) << empty;
    advanceTestClock(ScheduleFile::kSettleTime - 40'000);
    EXPECT_EQ(file.unsettledFor(), 0) << empty;
    ASSERT_TRUE(file.loadAgain());
    EXPECT_FALSE(file.rewrittenSinceLoad()) << empty;
  }
}

#ifdef FALLOC_FL_KEEP_SIZE
// A file of no bytes that still holds blocks looks like one being cut to nothing, whose times
// are not stamped yet (here the blocks are kept by fallocate): it is not trusted while so.
TEST_F(ScheduleFileTest, AnEmptyFileThatHoldsBlocksIsNotStill) {
  const std::string path = write("");
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  const int kept = fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, 1 << 20);
  const int error = errno;
  ::close(descriptor);
  if (kept != 0 && error == EOPNOTSUPP) GTEST_SKIP() << "no fallocate on this file system";
  ASSERT_EQ(kept, 0) << std::strerror(error);
  EXPECT_TRUE(pathIdentity(path).cutUnderWay);
  const FileIdentity written = pathIdentity(path);
  testClock = {written.changedSeconds + 3600, written.changedNanoseconds};
  ScheduleFile file;
  file.judgeTimesBy(&readTestClock);
  ASSERT_TRUE(file.open(path));
  advanceTestClock(ScheduleFile::kSettleTime);  // past the wait for an empty file
  EXPECT_EQ(file.unsettledFor(), ScheduleFile::kSettleTime);
  ASSERT_TRUE(file.loadAgain());
  EXPECT_TRUE(file.rewrittenSinceLoad());
}
#endif

}  // namespace
}  // namespace pirsut
