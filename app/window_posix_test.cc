// The window's tests that need POSIX: a schedule that comes down a FIFO, read once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/independent_listing.h"
#include "app/window.h"
#include "app/window_fixture.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_file_fixture.h"

namespace pirsut {
namespace {

using WindowStreamTest = ScheduleFileTest;

// Lines that read differently as Shift_JIS and as UTF-8, among lines that read alike.
std::string twoReadings() {
  const std::string sun = "\xe6\x97\xa5";  // 日 in UTF-8
  std::string bytes =
      "\xef\xbb\xbf"
      "12/25 after a byte-order mark: a record in UTF-8 alone\n";
  // A half-width katakana at byte 6: dropped as UTF-8, the start of a character as Shift_JIS.
  bytes +=
      "12/25\xef\xbd\xb1"
      "entry text where the readings start it apart\n";
  // The "," is byte 18 of the bytes, column 15 of the UTF-8 reading's Shift_JIS form.
  bytes += "12/25 " + sun + sun + sun + "xx,switched off as Shift_JIS\n";
  bytes += "12/25 \xe8\xaa\x95\xe7\x94\x9f\xe6\x97\xa5 a birthday in UTF-8\n";
  bytes += "12/25 \x92\x61\x90\xb6\x93\xfa a birthday in Shift_JIS\n";
  bytes += "12/26 the same in both\n*1/05 odd months\n01/01 new year\n";
  // A half-width katakana, one column of the Shift_JIS form: a day field only in UTF-8.
  bytes +=
      "12\xef\xbd\xb1"
      "25 the day field after a character of three bytes\n";
  // Longer than a piece: cut as Shift_JIS by the file, the UTF-8 reading cuts it again.
  std::string longLine = "12/25 long ";
  while (longLine.size() < 3 * ScheduleFile::kPieceSize) longLine += sun + "\xe3\x81\x82" + "a";
  bytes += longLine + " end\n";
  bytes += "12/25" + sun + std::string(ScheduleFile::kPieceSize, 'h') + " long, apart\n";
  return bytes;
}

// Lines valid in one encoding near the start, and more of the other past the memory's limit: the
// vote turns only at the end of the stream.
std::string schedule(bool utf8Wins) {
  const std::string utf8Line = "# \xe6\x97\xa5\n";
  const std::string shiftJisLine = "# \x93\xfa\n";
  std::string bytes = twoReadings();
  for (int i = 0; i < 40; ++i) bytes += utf8Wins ? shiftJisLine : utf8Line;
  while (bytes.size() < ScheduleFile::kMemoryLimit + 300'000) bytes += "12/20 filler\n";
  for (int i = 0; i < 50; ++i) bytes += utf8Wins ? utf8Line : shiftJisLine;
  return bytes + "12/27 the last line";
}

// The visit of `window` over `bytes` written down a FIFO.
std::string visitedFromPipe(const std::filesystem::path& dir, const std::string& bytes,
                            const Window& window, const WindowRoom& room) {
  const std::string fifo = (dir / "fifo").string();
  std::filesystem::remove(fifo);
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    std::ofstream(fifo, std::ios::binary) << bytes;
    _exit(0);
  }
  std::string log = visited(fifo, window, room, nullptr, StreamPasses::kOne);
  kill(writer, SIGKILL);  // a run that stopped reading would leave it waiting
  waitpid(writer, nullptr, 0);
  return log;
}

// A stream longer than memory holds, read once with its encoding decided at its end, lists as
// the same bytes in a file do, whichever way the vote ends; so does one held for more passes (a
// window longer than a pass, no temporary file).
TEST_F(WindowStreamTest, AStreamReadOnceIsListedAsTheFileIs) {
  const Window windows[] = {
      {"the days of the lines", {126, 11, 20, 0}, 11, 20, 0, 10},
      {"birthdays hidden", {126, 11, 20, 0}, 11, 20, 0, 10, true},
      {"more days than a pass serves", {126, 11, 20, 0}, 11, 20, -700, 700},
      {"1024 days", {126, 11, 20, 0}, 11, 20, 0, 1023},
      {"1025 days", {126, 11, 20, 0}, 11, 20, 0, 1024},
      {"the most days one pass lists, read once", {126, 11, 20, 0}, 11, 20, 0, 8191},
      {"a day more: held for a second pass", {128, 1, 28, 0}, 1, 28, -4096, 4096},
  };
  // The last: a room that a year's entries fill many times, so that a stream held for a long
  // window is read in passes of a year's days.
  const WindowRoom rooms[] = {{}, {3, true}, {200, true, 30}, {0, false}, {64, true, 0, 4096}};
  for (const bool utf8Wins : {true, false}) {
    const std::string bytes = schedule(utf8Wins);
    const std::string path = write(bytes);
    for (Window window : windows) {
      for (const bool alike : {false, true}) {
        window.formatsAlike = alike;
        const std::string expected = independent::listing(
            bytes, utf8Wins ? TextEncoding::kUtf8 : TextEncoding::kShiftJis, window);
        EXPECT_TRUE(visited(path, window, {}) == expected) << window.name;
        // The readings do differ.
        EXPECT_EQ(expected.find("\xbd\xb1"
                                "entry text") == std::string::npos,
                  utf8Wins);
        EXPECT_EQ(expected.find("byte-order mark") != std::string::npos, utf8Wins) << window.name;
        EXPECT_EQ(expected.find("after a character of three") != std::string::npos, utf8Wins);
        for (const WindowRoom& room : rooms) {
          // Where they part, not their difference: the logs hold lines of 200 kB.
          const std::string log = visitedFromPipe(dir_, bytes, window, room);
          EXPECT_TRUE(log == expected)
              << "apart from byte "
              << std::mismatch(log.begin(), log.end(), expected.begin(), expected.end()).first -
                     log.begin()
              << ": " << window.name << (utf8Wins ? ", UTF-8" : ", Shift_JIS") << ", buffer "
              << room.dayBuffer << ", temporary file " << room.temporaryFile
              << (alike ? ", formatted alike" : "");
        }
      }
    }
  }
}

// Opened to be read once, a stream longer than memory holds leaves its encoding open until its
// one pass has read it to the end; a shorter one is decided as it is opened.
TEST_F(WindowStreamTest, TheEncodingOfALongStreamIsDecidedAtItsEnd) {
  // Three lines longer than a piece, of UTF-8, outvote two short ones that are not.
  std::string longLines = "# \x93\xfa\n# \x93\xfa\n";
  while (longLines.size() < ScheduleFile::kMemoryLimit) longLines += "# ascii filler\n";
  for (int i = 0; i < 3; ++i) {
    std::string line = "12/25 ";
    while (line.size() < 3 * ScheduleFile::kPieceSize) line += "\xe6\x97\xa5";
    longLines += line + "\n";
  }
  const struct {
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {{schedule(true), TextEncoding::kUtf8},
               {schedule(false), TextEncoding::kShiftJis},
               {longLines, TextEncoding::kUtf8}};
  for (const auto& c : cases) {
    const std::string& bytes = c.bytes;
    const std::string fifo = (dir_ / "fifo").string();
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
      std::ofstream(fifo, std::ios::binary) << bytes;
      _exit(0);
    }
    ScheduleFile file;
    EXPECT_TRUE(file.open(fifo, StreamPasses::kOne));
    EXPECT_TRUE(file.encodingOpen());
    file.startOnlyPass();
    std::string_view line;
    std::size_t lines = 0;
    while (file.nextLine(line)) {
      EXPECT_TRUE(file.encodingOpen());
      ++lines;
    }
    EXPECT_FALSE(file.readFailed());
    EXPECT_FALSE(file.encodingOpen());
    EXPECT_EQ(file.encoding(), c.encoding) << bytes.size() << " bytes";
    EXPECT_GT(lines, 1000u);
    // Nothing is left for a second pass.
    file.startPass();
    EXPECT_FALSE(file.nextLine(line));
    EXPECT_TRUE(file.readFailed());
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
  }
}

}  // namespace
}  // namespace pirsut
