#include "app/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/independent_listing.h"
#include "app/json_output.h"
#include "app/listing.h"
#include "app/settings.h"
#include "app/texts.h"
#include "app/window_fixture.h"
#include "calendar/calendar.h"
#include "schedule/check.h"
#include "schedule/schedule_file.h"
#include "schedule/schedule_file_fixture.h"
#include "terminal/fake_terminal.h"
#include "terminal/files.h"
#include "terminal/system.h"
#include "text/encoding.h"

namespace pirsut {
namespace {

using WindowTest = ScheduleFileTest;

// A schedule of every kind of line: fixed and period records, "p", the removal column, lines
// that name no day, birthdays, 29 February, long lines, lines across the 64 KiB block edges,
// and a day with so many entries that it overflows any buffer many times.
std::string mixedSchedule() {
  std::string bytes;
  bytes += "12/31 new year's eve\n01/01 new year\n01/01 10:00-12:00,off\n";
  bytes += "*1/05 odd months\n*2/05 even months\n*3/28 every third\n*0/05 never\n";
  bytes += "p12/25 behind a p\npp12/25 two p\nP12/25 capital p\n";
  bytes += "02/29 leap day\n02/28 before it\n03/01 after it\n";
  bytes += "12/24 \x95\xea\x82\xcc\x92\x61\x90\xb6\x93\xfa\n";  // 母の誕生日: a birthday
  bytes += "12/26 " + std::string(100'000, 'L') + "\n";
  bytes += "13/01 month 13\n12/32 day 32\n1/05 one digit\n12/2";  // then a line of its own
  bytes += "\n";
  while (bytes.size() < ScheduleFile::kBlockSize - 3) bytes += "# filler\n";
  bytes += "12/27 across the first block edge\n";
  for (int i = 0; i < 2000; ++i) bytes += "12/25 entry " + std::to_string(i) + " of many\n";
  while (bytes.size() % ScheduleFile::kBlockSize != ScheduleFile::kBlockSize - 4) bytes += "#\n";
  bytes += "*1/01 across another block edge\n";
  bytes += "01/02 no line end";
  return bytes;
}

const Window kWindows[] = {
    {"across the year's end", {126, 11, 20, 0}, 11, 20, -30, 20},
    {"a leap February", {128, 1, 20, 0}, 1, 20, -5, 15},
    {"a common February", {126, 1, 20, 5}, 1, 20, -5, 15},
    {"birthdays hidden", {126, 11, 20, 0}, 11, 20, 0, 10, true},
    {"more than two years", {126, 11, 20, 0}, 11, 20, -400, 400},
    {"more days than a pass serves", {126, 11, 20, 0}, 11, 20, -700, 700},
    {"one day", {126, 11, 20, 0}, 11, 25, 0, 0},
};

const WindowRoom kRooms[] = {
    {},               // the program's own
    {3, true},        // a buffer of a few bytes: every entry goes to the temporary file
    {200, true},      // buffers that overflow many times
    {0, false},       // no temporary file: passes of a fixed room
    {3, false},       // no room at all, and no temporary file
    {100, true, 30},  // a pass keeps track of few chunks: passes of as many days as they allow
    {3, true, 1},     // and of a single one: a day alone is too much for a pass
    // The file read in parts at once, each line in the part it starts in (a window with the
    // long line reads it in one pass instead):
    {0, true, 0, 0, 3},
    {200, true, 0, 0, 2},      // with buffers that overflow many times
    {100, true, 30, 0, 3},     // and few chunks for each part
    {64, true, 0, 20'000, 7},  // parts of a few blocks each
};

TEST_F(WindowTest, AWindowInOnePassIsItsDaysListedOneByOne) {
  const std::string bytes = mixedSchedule();
  const std::string path = write(bytes);
  for (const Window& window : kWindows) {
    const std::string expected = independent::listing(bytes, TextEncoding::kShiftJis, window);
    EXPECT_EQ(oneByOne(path, window), expected) << window.name;
    for (const WindowRoom& room : kRooms) {
      EXPECT_EQ(visited(path, window, room), expected)
          << window.name << ", buffer " << room.dayBuffer << ", temporary file "
          << room.temporaryFile << ", chunks " << room.chunks << ", parts " << room.parts;
    }
  }
}

// Schedules of every shape a reader can trip over, each with the encoding its lines decide.
struct Schedule {
  const char* name;
  std::string bytes;
  TextEncoding encoding;
};

std::vector<Schedule> schedules() {
  const std::string sun = "\xe6\x97\xa5";  // 日 in UTF-8
  std::vector<Schedule> all;
  all.push_back({"every kind of line", mixedSchedule(), TextEncoding::kShiftJis});
  std::string crlf;
  for (const char* line : {"12/31 eve", "p01/01 new year", "*1/05 odd", "*2/05 even", "02/29 leap",
                           "01/01 10:00-12:00,off", "01/01 10:00-12:0,on", "12/25", "12/2"}) {
    crlf += std::string(line) + "\r\n";
  }
  all.push_back({"CR LF line ends", crlf, TextEncoding::kShiftJis});
  // Byte 6 a character of two bytes: the full-width blank, or the start of the text.
  all.push_back({"two bytes at byte 6",
                 "12/25\x81\x40"
                 "after a wide blank\n12/25\x93\xfa the text from byte 6\n*1/25\x81\x40"
                 "x\n",
                 TextEncoding::kShiftJis});
  std::string periods;
  for (const char period : std::string("0123456789/.:;<*a")) {
    periods += std::string("*") + period + "/28 period " + period + "\n";
    periods += std::string("p*") + period + "/01 behind a p " + period + "\n";
  }
  all.push_back({"every period byte", periods, TextEncoding::kShiftJis});
  using std::string_view_literals::operator""sv;
  std::string zeros{"12/25 a zero\0 ends the text\n12/2\0 no day\n*1/01 \0\n"sv};
  zeros += "12/26 " + std::string(ScheduleFile::kPieceSize + 10, 'z') + '\0' + "gone\n";
  zeros +=
      "12/27 " + std::string(10, 'y') + '\0' + std::string(ScheduleFile::kPieceSize, 'n') + "\n";
  all.push_back({"zero bytes", zeros, TextEncoding::kShiftJis});
  // Lines whose ends fall on either side of the pieces' and the blocks' edges.
  std::string edges;
  for (const std::size_t size : {ScheduleFile::kPieceSize - 1, ScheduleFile::kPieceSize,
                                 ScheduleFile::kPieceSize + 1, 2 * ScheduleFile::kPieceSize}) {
    edges += "12/25 " + std::string(size - 7, 'e') + "\n";
    edges += "*2/25 " + std::string(size - 8, 'c') + "\r\n";
    edges += "12/26 " + std::string(size - 10, 'k') + "\x92\x61\x90\xb6\x93\xfa\n";  // 誕生日
  }
  all.push_back({"lines at the pieces' edges", edges, TextEncoding::kShiftJis});
  std::string utf8 =
      "\xef\xbb\xbf"
      "12/25 after a byte-order mark\n";
  utf8 += "12/25" + sun + "byte 6 a character of three bytes\n";
  utf8 +=
      "12/25\xe3\x80\x80"
      "after a wide blank\n";
  utf8 += "12/25 " + sun + sun + sun + "xx,off: the comma is column 18\n";
  utf8 += "12/25 " + sun + sun + sun + "xxx,on: the comma is column 19\n";
  utf8 += "12/25 \xe8\xaa\x95\xe7\x94\x9f\xe6\x97\xa5 a birthday\n";
  utf8 +=
      "12\xef\xbd\xb1"
      "25 a half-width katakana is one column\n";
  utf8 += "*1/05 \xef\xbd\xb1\xef\xbd\xb1" + sun + " odd months\n";
  utf8 += "12/26 \xff stray bytes \x80\n";
  utf8 += "12/26 " + std::string(ScheduleFile::kPieceSize, 'u') + sun + sun + "\n";
  for (int i = 0; i < 20; ++i) utf8 += "# " + sun + "\n";
  all.push_back({"UTF-8", utf8, TextEncoding::kUtf8});
  // Records from near a block edge on, a line longer than a block, a period byte of every month.
  all.push_back({"near a block edge",
                 std::string(65530, '#') +
                     "\n12/31 new year's eve\n01/01 new year\n*1/01 odd months\n*2/01 even "
                     "months\n*//15 every month\n*3/31 quarter end\np02/28 with a p\n02/29 leap "
                     "day\n01/15 10:00-12:00,removed\n01/15 10:00-12:0,kept\n01/15 " +
                     std::string(60000, 'L') + "\n# a comment\n03/01 no line end",
                 TextEncoding::kShiftJis});
  return all;
}

// Every schedule over windows from a day to eleven years, at year ends, leap Februaries, and
// either side of the days one pass serves, in rooms from the program's own to a few bytes, lists
// what the tests' own listing of its bytes does.
TEST_F(WindowTest, EveryScheduleListsAsItsBytesSay) {
  const Window windows[] = {
      {"one day", {126, 11, 20, 0}, 11, 25, 0, 0},
      {"across the year's end", {126, 11, 20, 0}, 11, 20, -30, 20},
      {"a leap February", {128, 1, 20, 0}, 1, 20, -5, 15},
      {"birthdays hidden, a year", {126, 11, 20, 0}, 11, 20, 0, 365, true},
      {"1024 days", {127, 1, 28, 0}, 1, 28, 0, 1023},
      {"1025 days", {127, 1, 28, 0}, 1, 28, 0, 1024},
      {"4000 days", {126, 11, 20, 0}, 11, 20, -2000, 1999},
      {"one day more than a pass lists", {128, 2, 28, 0}, 2, 28, -4096, 4096},
  };
  // The last three: a room that the entries of a year fill many times; without a temporary file,
  // a pass for each few days; and a room of four blocks, in which a pass serves a day or two.
  const WindowRoom rooms[] = {{},
                              {3, true},
                              {0, false},
                              {100, true, 30},
                              {0, true, 0, 0, 3},
                              {64, true, 0, 4096},
                              {64, false, 0, 4096},
                              {64, false, 0, 256}};
  for (const Schedule& schedule : schedules()) {
    const std::string path = write(schedule.bytes);
    for (const Window& window : windows) {
      const std::string expected = independent::listing(schedule.bytes, schedule.encoding, window);
      for (const WindowRoom& room : rooms) {
        const std::string log = visited(path, window, room);
        EXPECT_TRUE(log == expected)
            << schedule.name << ", " << window.name << ": apart from byte "
            << std::mismatch(log.begin(), log.end(), expected.begin(), expected.end()).first -
                   log.begin()
            << ", buffer " << room.dayBuffer << ", temporary file " << room.temporaryFile
            << ", chunks " << room.chunks << ", parts " << room.parts;
      }
    }
  }
}

// A room of fewer blocks than the window has days with entries: a day that holds none takes one
// that another day's entries leave for the temporary file; with few chunks too, the days from
// one whose entries find no room on are read in a pass of their own.
TEST_F(WindowTest, DaysShareTheRoom) {
  const std::string bytes = mixedSchedule();
  const std::string path = write(bytes);
  const WindowRoom rooms[] = {{200, true, 0, 600}, {40, true, 0, 80}, {60, true, 40, 120}};
  for (const Window& window : kWindows) {
    const std::string expected = independent::listing(bytes, TextEncoding::kShiftJis, window);
    for (const WindowRoom& room : rooms) {
      EXPECT_EQ(visited(path, window, room), expected)
          << window.name << ", block " << room.dayBuffer << ", held " << room.held;
    }
  }
}

// Entries of every length up to a few blocks' size, each made in its day's last block where it
// fits, to its last byte, or else in a block of its own: at every block size, the days hold
// the same as one by one; a record of several days among them is copied to each.
TEST_F(WindowTest, FramesMadeInPlaceAtTheBlocksEdges) {
  std::string bytes;
  for (std::size_t length = 0; length < 40; ++length) {
    bytes += "12/25 " + std::string(length, static_cast<char>('a' + length % 26)) + "\n";
    if (length % 7 == 0) bytes += "*1/21 odd months " + std::to_string(length) + "\n";
    if (length % 5 == 0) bytes += "12/21 " + std::string(length, 'z') + "\n";
  }
  const std::string path = write(bytes);
  const Window window{"block edges", {126, 11, 20, 0}, 11, 20, 0, 40};
  const std::string expected = independent::listing(bytes, TextEncoding::kShiftJis, window);
  for (std::size_t block = 1; block <= 48; ++block) {
    for (const bool temporaryFile : {true, false}) {
      EXPECT_EQ(visited(path, window, {block, temporaryFile}), expected)
          << "block " << block << ", temporary file " << temporaryFile;
    }
  }
}

// Entries around the longest that a frame's one-byte length holds, made in place in the
// program's own room: one of 252 bytes or more takes the longer length.
TEST_F(WindowTest, FramesMadeInPlaceUpToTheLongestOneByteLength) {
  // Each day a short entry first, which takes the day's block, then a long one, made in it.
  std::string bytes;
  for (std::size_t length = 244; length < 256; ++length) {
    const std::string day = "12/" + std::to_string(length - 224) + " ";
    bytes += day;
    bytes += "x\n";
    bytes += day;
    bytes += std::string(length, static_cast<char>('a' + length % 26));
    bytes += '\n';
  }
  const std::string path = write(bytes);
  for (const bool alike : {false, true}) {  // the frame 3 bytes longer, or as long as the text
    Window window{"one-byte lengths", {126, 11, 20, 0}, 11, 20, 0, 11};
    window.formatsAlike = alike;
    const std::string log = visited(path, window, {});
    EXPECT_EQ(log, independent::listing(bytes, TextEncoding::kShiftJis, window)) << alike;
    // A day alone is read in the same way: each entry is looked for whole.
    for (std::size_t length = 244; length < 256; ++length) {
      const std::string text(length, static_cast<char>('a' + length % 26));
      EXPECT_NE(log.find(text + "\n|"), std::string::npos) << alike << ", length " << length;
    }
  }
}

// Many days, each with a few blocks of entries, in a room that holds a few blocks for each:
// the blocks of several days go to the temporary file in one write, each day's a chunk of its
// own, and a pass that keeps track of few chunks takes as many days as they allow.
TEST_F(WindowTest, SeveralDaysGoToTheTemporaryFileAtOnce) {
  std::string bytes;
  for (int round = 0; round < 12; ++round) {
    for (int day = 1; day <= 28; ++day) {
      for (const char* month : {"12", "01"}) {
        bytes += std::string(month) + "/" + (day < 10 ? "0" : "") + std::to_string(day) +
                 " entry " + std::to_string(round) + " of day " + std::to_string(day) + "\n";
      }
    }
  }
  const std::string path = write(bytes);
  const Window window{"many days", {126, 11, 1, 0}, 11, 1, 0, 58};
  const std::string expected = independent::listing(bytes, TextEncoding::kShiftJis, window);
  const WindowRoom rooms[] = {{64, true, 0, std::size_t{64} * 120},
                              {64, true, 0, std::size_t{64} * 40},
                              {100, true, 0, std::size_t{100} * 64},
                              {64, true, 90, std::size_t{64} * 120}};
  for (const WindowRoom& room : rooms) {
    EXPECT_EQ(visited(path, window, room), expected)
        << "block " << room.dayBuffer << ", held " << room.held << ", chunks " << room.chunks;
  }
}

// A period record made in place in its first day's block, when the room is full: the next of
// its days takes the block that the first day's entries leave for the temporary file, and the
// frame still goes whole to that day and the one after.
TEST_F(WindowTest, AFrameOfSeveralDaysOutlivesItsBlock) {
  const std::string bytes = "01/21 a\n05/21 c\n*1/21 " + std::string(26, 'p') + "\n03/21 after\n";
  const std::string path = write(bytes);
  const Window window{"a room of two blocks", {126, 0, 20, 0}, 0, 20, 0, 122};
  const std::string expected = independent::listing(bytes, TextEncoding::kShiftJis, window);
  EXPECT_EQ(visited(path, window, {40, true, 0, 80}), expected);
}

TEST_F(WindowTest, UTF8FilesAlike) {
  std::string bytes = "12/25 \xe6\x97\xa5\n*1/01 \xe6\x9c\x88\n12/25 " + std::string(10'000, 'x') +
                      "\n\xef\xbb\xbf";  // a mark that is not at the start
  // Lines enough that the file is read from the disk at every pass, and so in parts too.
  for (int i = 0; i < 5000; ++i) bytes += "12/26 \xe9\x95\xb7 " + std::to_string(i) + "\n";
  const std::string path = write("\xef\xbb\xbf" + bytes);
  const Window window{"UTF-8", {126, 11, 20, 0}, 11, 20, 0, 20};
  const std::string expected =
      independent::listing("\xef\xbb\xbf" + bytes, TextEncoding::kUtf8, window);
  EXPECT_NE(expected.find("<u>\xe6\x97\xa5\n"), std::string::npos);
  for (const WindowRoom& room : kRooms) {
    EXPECT_EQ(visited(path, window, room), expected) << room.dayBuffer << room.temporaryFile;
  }
}

// An entry is made once, whichever and however many days it falls on.
TEST_F(WindowTest, EachEntryIsFormattedOnce) {
  const std::string path = write("*1/05 odd\n12/25 christmas\n01/01 new year\n06/01 other\n");
  const Window window{"", {126, 11, 20, 0}, 11, 20, -400, 400};
  for (const WindowRoom& room : {WindowRoom{}, WindowRoom{3, true}}) {
    std::size_t formatted = 0;
    const std::string log = visited(path, window, room, &formatted);
    EXPECT_EQ(formatted, 4u);
    EXPECT_GT(log.size(), 400u);
  }
}

// A line longer than a piece comes whole, in pieces, in its place among the entries of every day
// it falls on; one with the
// birthday word anywhere (here far behind its first piece, and across two pieces) is left out
// where birthdays are.
TEST_F(WindowTest, LinesLongerThanAPieceComeWhole) {
  const std::string word = "\x92\x61\x90\xb6\x93\xfa";  // 誕生日
  const std::string longText = "long " + std::string(200'000, 'L') + " end\n";
  const std::string far = "far " + std::string(150'000, 'F') + word + "\n";
  // The line's first piece ends with the word's first character.
  const std::string across = std::string(ScheduleFile::kPieceSize - 8, 'A') + word + "\n";
  const std::string path = write("12/25 before\n12/25 " + longText + "*2/25 " + far + "12/25 " +
                                 across + "12/25 short\n");
  const Window shown{"", {126, 11, 20, 0}, 11, 25, 0, 0};
  Window hidden = shown;
  hidden.hideBirthdays = true;
  const std::string allShown = "day 12/25 (0)\n<s>before\n|<s>" + longText + "|<s>" + far + "|<s>" +
                               across + "|<s>short\n|end\n";
  const std::string birthdaysHidden =
      "day 12/25 (0)\n<s>before\n|<s>" + longText + "|<s>short\n|end\n";
  for (const WindowRoom& room : kRooms) {
    EXPECT_EQ(visited(path, shown, room), allShown) << room.dayBuffer << room.temporaryFile;
    EXPECT_EQ(visited(path, hidden, room), birthdaysHidden) << room.dayBuffer << room.temporaryFile;
  }
}

// What the listing (without its title line) or --json writes of `window` with `room`, to a
// terminal or not.
std::string written(const std::string& path, const Window& window, const WindowRoom& room,
                    bool json, bool terminal = true) {
  fake::reset().outputIsTerminal = terminal;
  ScheduleFile file;
  EXPECT_TRUE(file.open(path));
  RunSettings settings = settingsOf(window);
  settings.pagingOff = true;
  std::string failure;
  const bool read = json ? writeJsonWindow(settings, window.today, file, failure, room)
                         : writeListing(settings, window.today, file, failure, room);
  EXPECT_TRUE(read) << failure;
  std::string output = fake::terminal().output;
  if (!json) output.erase(0, texts::kTitleLine.bytes.size());
  return output;
}

// The listing and --json keep an entry without what every entry is shown with, and put that
// back as they write it; the pieces of a line longer than a piece keep it, and come out whole.
// Whatever the room, even with every entry in the temporary file and pieces across the edges
// of its parts, the window writes what its days one by one write; output that is no terminal,
// whose lines go out a day at a time, gets the same bytes.
TEST_F(WindowTest, TheListingAndJsonWriteWhatTheirDaysOneByOneWrite) {
  const std::string longText = "long " + std::string(150'000, 'L') + " end";
  std::string bytes =
      "12/25 before\n12/25 " + longText + "\n*1/25 odd\n12/25 \x1b[31mred\x1b[m\r\n";
  bytes += "12/25 " + std::string(ScheduleFile::kPieceSize - 7, 'A') + "\x1b[3";  // an escape
  bytes += "1mcut\n12/26 " + std::string(300, 'M') + "\n";  // a whole entry of a long frame
  for (int i = 0; i < 300; ++i) bytes += "12/26 many " + std::to_string(i) + "\n";
  // A day of many entries of every length around the longest whose length takes one byte,
  // among them whole lines and the pieces of one, more than a part of the temporary file holds.
  for (int i = 0; i < 3000; ++i) {
    bytes += "12/27 " +
             std::string(static_cast<std::size_t>(i % 256), static_cast<char>('a' + i % 26)) + "\n";
    if (i == 1500) bytes += "12/27 " + longText + "\n";
  }
  bytes += "12/24 last, no line end";
  const std::string path = write(bytes);
  const Window window{"", {126, 11, 20, 0}, 11, 20, 0, 10};
  const WindowRoom rooms[] = {{},         {3, true},       {200, true},
                              {0, false}, {100, true, 30}, {300, true, 0, 900}};
  for (const bool json : {false, true}) {
    std::string expected;
    for (int offset = window.start; offset <= window.end; ++offset) {
      Window day = window;
      day.start = day.end = offset;
      expected += written(path, day, {}, json);
    }
    const std::string longShown =
        json ? "\"" + longText + "\"" : "        \x1b[37m" + longText + "\n\x1b[m";
    EXPECT_NE(expected.find(longShown), std::string::npos) << json;
    const std::string red =
        json ? "\"\\u001b[31mred\\u001b[m\"" : "        \x1b[37m\x1b[31mred\x1b[m\r\n\x1b[m";
    EXPECT_NE(expected.find(red), std::string::npos) << json;
    for (const WindowRoom& room : rooms) {
      for (const bool terminal : {true, false}) {
        EXPECT_EQ(written(path, window, room, json, terminal), expected)
            << json << ", block " << room.dayBuffer << ", held " << room.held << ", terminal "
            << terminal;
      }
    }
  }
}

// A sink that keeps nothing: the check's counts are the figures wanted.
class NoFindings final : public CheckSink {
 public:
  void finding(const CheckFinding& /*finding*/) override {}
  void textPiece(std::string_view /*piece*/) override {}
  void lineDone() override {}
};

// The listing passes over the lines that can never show, and, where a person reads standard
// error, says there how many, as many as the check counts, however the window's days are read:
// each line is counted once, whatever the passes, parts and runs of days. Nothing is said to
// standard error that is not a terminal.
TEST_F(WindowTest, TheListingSaysHowManyLinesNeverShowWhereStandardErrorIsATerminal) {
  const std::string path = write(mixedSchedule());
  ScheduleFile checked;
  ASSERT_TRUE(checked.open(path, StreamPasses::kAny));
  NoFindings sink;
  const std::size_t neverShown = checkSchedule(checked, sink).neverShown;
  ASSERT_GT(neverShown, 1u);
  const std::string hint = "pirsut: " + std::to_string(neverShown) + " lines of " + path +
                           " can never show; pirsut --check tells why\n";
  for (const Window& window : kWindows) {
    for (const WindowRoom& room : kRooms) {
      for (const bool terminal : {true, false}) {
        fake::reset().errorIsTerminal = terminal;
        ScheduleFile file;
        ASSERT_TRUE(file.open(path));
        RunSettings settings = settingsOf(window);
        settings.pagingOff = true;
        std::string failure;
        EXPECT_TRUE(writeListing(settings, window.today, file, failure, room)) << failure;
        EXPECT_EQ(fake::terminal().errors, terminal ? hint : "")
            << window.name << ", buffer " << room.dayBuffer << ", temporary file "
            << room.temporaryFile << ", chunks " << room.chunks << ", parts " << room.parts;
      }
    }
  }
}

// Christmas Day alone, seen from Sunday 20 December 2026.
const Window kChristmas{"Christmas", {126, 11, 20, 0}, 11, 25, 0, 0};

// A pass during which the file is written to (here as its first entry is found, in place, with a
// version of another size) is read again, so that no listed day mixes two versions; a file that
// is written to during every try is listed as read last, which the run says once.
TEST_F(WindowTest, APassDuringWhichTheFileIsWrittenToIsReadAgain) {
  const auto version = [](const std::string& name) {
    std::string bytes = "12/25 " + name + " first\n";
    while (bytes.size() < 3 * ScheduleFile::kBlockSize) bytes += "# filler of " + name + "\n";
    return bytes + "12/25 " + name + " last\n";
  };
  const struct {
    int mostWrites;
    std::string log;  // of the last pass
    int writes;
    bool saysSo;
  } cases[] = {
      {1, "day 12/25 (0)\n<s>version 1 first\n|<s>version 1 last\n|end\n", 1, false},
      // Four passes, each written to as both its entries are found.
      {100, "day 12/25 (0)\n<s>version 6 first\n|<s>version 7 last\n|end\n", 8, true},
  };
  for (const auto& c : cases) {
    for (const EncodingVoteAt voteAt : {EncodingVoteAt::kOpen, EncodingVoteAt::kFirstPass}) {
      const std::string path = write(version("version 0"));
      fake::reset();
      ScheduleFile file;
      ASSERT_TRUE(file.open(path, StreamPasses::kAny, voteAt));
      const RunSettings settings = settingsOf(kChristmas);
      RecordingVisitor visitor;
      int writes = 0;
      visitor.onFormat = [&] {
        if (writes == c.mostWrites) return;
        ++writes;
        // Each version longer than the one before, written over it from its start.
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
            << version("version " + std::to_string(writes));
      };
      std::string failure;
      ASSERT_TRUE(visitWindow(settings, {126, 11, 20, 0}, file, visitor, visitor, failure))
          << failure;
      const std::string log = visitor.log;
      EXPECT_EQ(log.substr(log.size() - std::min(log.size(), c.log.size())), c.log) << c.mostWrites;
      EXPECT_EQ(writes, c.writes);
      const std::string said = "pirsut: " + path + " kept changing";
      EXPECT_EQ(fake::terminal().errors.find(said) != std::string::npos, c.saysSo);
      EXPECT_EQ(fake::terminal().errors.find(said, 1), std::string::npos) << "said once";
    }
  }
}

// A version written during the pass is read again, its encoding decided again: a file of
// Shift_JIS written over with one of UTF-8 as its last line is read, and the other way round.
TEST_F(WindowTest, AFileReadAgainHasItsEncodingDecidedAgain) {
  const auto version = [](TextEncoding encoding) {
    const std::string word = encoding == TextEncoding::kUtf8 ? "\xe6\x97\xa5" : "\x93\xfa";
    std::string bytes = "12/25 " + word + " first\n";
    while (bytes.size() < 3 * ScheduleFile::kBlockSize) bytes += "06/01 " + word + "\n";
    return bytes + "12/25 " + word + " last\n";
  };
  for (const TextEncoding from : {TextEncoding::kShiftJis, TextEncoding::kUtf8}) {
    const TextEncoding to =
        from == TextEncoding::kUtf8 ? TextEncoding::kShiftJis : TextEncoding::kUtf8;
    for (const EncodingVoteAt voteAt : {EncodingVoteAt::kOpen, EncodingVoteAt::kFirstPass}) {
      const std::string path = write(version(from));
      fake::reset();
      ScheduleFile file;
      ASSERT_TRUE(file.open(path, StreamPasses::kAny, voteAt));
      EXPECT_EQ(file.encoding(), from);
      RecordingVisitor visitor;
      int formats = 0;
      visitor.onFormat = [&] {  // as the last entry is found, the lines before all read
        if (++formats == 2) std::ofstream(path, std::ios::binary) << version(to);
      };
      std::string failure;
      ASSERT_TRUE(
          visitWindow(settingsOf(kChristmas), kChristmas.today, file, visitor, visitor, failure))
          << failure;
      EXPECT_EQ(visitor.log, independent::listing(version(to), to, kChristmas));
      EXPECT_EQ(file.encoding(), to);
    }
  }
}

// What is read again, and when: a version loaded within the settle time of its change only after
// the file has stood still for it; a file renamed over the one being read never (the open one's
// time of change says that it lost its name, and it is read again, as it was); an open file
// written to, and renamed over too, from the open file, which those who write to the path no
// longer reach.
TEST_F(WindowTest, WhatIsReadAgainAndWhen) {
  const auto version = [](const std::string& name) {
    std::string bytes = "12/25 " + name + " first\n";
    while (bytes.size() < 3 * ScheduleFile::kBlockSize) bytes += "# filler of " + name + "\n";
    return bytes + "12/25 " + name + " last\n";
  };
  const auto listed = [](const std::string& name) {
    return "day 12/25 (0)\n<s>" + name + " first\n|<s>" + name + " last\n|end\n";
  };
  enum class Change : std::uint8_t { kNone, kRenamedOver, kWrittenAndRenamedOver };
  const struct {
    const char* name;
    bool loadedJustAfterChange;
    Change change;  // as the first entry of the first pass is found
    std::string log;
    std::size_t formatted;
    std::int64_t paused;
  } cases[] = {
      {"loaded just after its change", true, Change::kNone, listed("old"), 4,
       ScheduleFile::kSettleTime - 10'000},
      {"renamed over", false, Change::kRenamedOver, listed("old"), 4, 0},
      {"written to and renamed over", false, Change::kWrittenAndRenamedOver, listed("in place"), 4,
       0},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    if (c.change != Change::kNone) continue;  // an open file is not renamed over there
#endif
    const std::string path = write(version("old"));
    fake::reset();
    ScheduleFile file;
    if (c.loadedJustAfterChange) {
      const FileIdentity written = pathIdentity(path);
      const std::int64_t nanoseconds = written.changedNanoseconds + 10'000'000;
      fake::terminal().clock = written.changedSeconds + nanoseconds / 1'000'000'000;
      fake::terminal().clockNanoseconds = nanoseconds % 1'000'000'000;
      file.judgeTimesBy(&readPreciseClock);
    }
    ASSERT_TRUE(file.open(path));
    const RunSettings settings = settingsOf(kChristmas);
    RecordingVisitor visitor;
    bool changed = false;
    visitor.onFormat = [&] {
      if (changed || c.change == Change::kNone) return;
      changed = true;
      if (c.change == Change::kWrittenAndRenamedOver) {
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << version("in place");
      }
      const std::string other = (dir_ / "other.dat").string();
      std::ofstream(other, std::ios::binary) << version("renamed");
      std::filesystem::rename(other, path);
    };
    std::string failure;
    ASSERT_TRUE(visitWindow(settings, {126, 11, 20, 0}, file, visitor, visitor, failure))
        << failure;
    const std::string log = visitor.log;
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), c.log.size())), c.log) << c.name;
    EXPECT_EQ(visitor.formatted.load(), c.formatted) << c.name;
    EXPECT_EQ(fake::terminal().paused, c.paused) << c.name;
    EXPECT_EQ(fake::terminal().errors, "") << c.name;
  }
}

// A day whose entries alone fill more than a pass can hold, where no temporary file may be
// made, goes out as it is read and cannot be read again: a write meanwhile is said, once.
TEST_F(WindowTest, ADayListedAsItIsReadSaysThatTheFileChanged) {
  const std::string longText = std::string(2 * ScheduleFile::kPieceSize, 'L') + "\n";
  const auto version = [&](char mark) {
    std::string bytes = "12/25 " + longText;
    for (int i = 0; i < 3; ++i) bytes += std::string("12/25 short ") + mark + "\n";
    return bytes;
  };
  for (const bool written : {false, true}) {
    const std::string path = write(version('a'));
    fake::reset();
    ScheduleFile file;
    ASSERT_TRUE(file.open(path));
    const RunSettings settings = settingsOf(kChristmas);
    RecordingVisitor visitor;
    visitor.onFormat = [&] {
      if (written) {
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << version('b');
      }
    };
    std::string failure;
    ASSERT_TRUE(visitWindow(settings, {126, 11, 20, 0}, file, visitor, visitor, failure,
                            WindowRoom{0, false, 0}))
        << failure;
    EXPECT_NE(visitor.log.find("|<s>short a\n|"), std::string::npos) << written;
    const std::string said = "pirsut: " + path + " kept changing";
    EXPECT_EQ(fake::terminal().errors.find(said) != std::string::npos, written);
    EXPECT_EQ(fake::terminal().errors.find(said, 1), std::string::npos) << "said once";
  }
}

// The encoding of a file is the vote's over every line, a byte-order mark counted with the
// first: a file read from the disk is read in the encoding that the lines of its first block vote
// for, and counted as it is read (in parts, each part the lines that start in it); where the
// whole file votes otherwise, it is read again in that encoding, and otherwise once. A file held
// in memory is decided before it is read.
TEST_F(WindowTest, AFileIsReadAgainOnlyWhereItsLinesVoteOtherwiseThanItsFirstBlock) {
  const std::string mark = "\xef\xbb\xbf";
  // `count` lines of either encoding, five that Christmas shows, the rest on a day not listed.
  const auto lines = [](TextEncoding encoding, int count, const std::string& name) {
    const std::string word = encoding == TextEncoding::kUtf8 ? "\xe6\x97\xa5" : "\x93\xfa";
    std::string text;
    for (int i = 0; i < 5; ++i)
      text.append("12/25 ").append(word + " ").append(name + std::to_string(i) + "\n");
    for (int i = 5; i < count; ++i)
      text.append("06/01 ").append(word).append(std::to_string(i) + "\n");
    return text;
  };
  // Lines of about 13 bytes: more than a block, and more than the size read in parts.
  constexpr int kSmall = 15'000;
  constexpr int kLarge = 120'000;
  const TextEncoding sj = TextEncoding::kShiftJis;
  const TextEncoding u8 = TextEncoding::kUtf8;
  const struct {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    bool readAgain;
  } cases[] = {
      {"Shift_JIS first, UTF-8 most", lines(sj, kSmall, "s") + lines(u8, 2 * kSmall, "u"), u8,
       true},
      {"UTF-8 first, Shift_JIS most", lines(u8, kSmall, "u") + lines(sj, 2 * kSmall, "s"), sj,
       true},
      {"a large file, Shift_JIS first, UTF-8 most",
       lines(sj, kLarge, "s") + lines(u8, 2 * kLarge, "u"), u8, true},
      {"a large file, UTF-8 first, Shift_JIS most",
       lines(u8, kLarge, "u") + lines(sj, 2 * kLarge, "s"), sj, true},
      {"UTF-8 first and most", lines(u8, kSmall, "u") + lines(sj, kSmall / 2, "s"), u8, false},
      {"a large file, Shift_JIS first and most", lines(sj, kLarge, "s") + lines(u8, kLarge, "u"),
       sj, false},
      // As many lines of each: the mark makes the first line one of UTF-8, which tips the vote.
      {"a mark, Shift_JIS first, tied",
       mark + "# a\n" + lines(sj, kSmall, "s") + lines(u8, kSmall, "u"), u8, true},
      {"a mark, UTF-8 first, tied",
       mark + "# a\n" + lines(u8, kSmall, "u") + lines(sj, kSmall, "s"), u8, false},
      {"a large file, a mark, Shift_JIS first, tied",
       mark + "# a\n" + lines(sj, kLarge, "s") + lines(u8, kLarge, "u"), u8, true},
      {"a large file, a mark, UTF-8 first, tied",
       mark + "# a\n" + lines(u8, kLarge, "u") + lines(sj, kLarge, "s"), u8, false},
      {"held in memory, Shift_JIS first, UTF-8 most", lines(sj, 1000, "s") + lines(u8, 2000, "u"),
       u8, false},
  };
  const WindowRoom rooms[] = {{}, {0, true, 0, 0, 1}, {0, true, 0, 0, 3}, {0, false}};
  const Window window{"Christmas", {126, 11, 20, 0}, 11, 25, 0, 0};
  for (const auto& c : cases) {
    const bool large = c.bytes.size() >= ScheduleFile::kVoteInPartsFrom;
    const bool inMemory = c.bytes.size() <= ScheduleFile::kBlockSize;
    ASSERT_EQ(large, std::string_view{c.name}.starts_with("a large")) << c.name;
    ASSERT_EQ(inMemory, std::string_view{c.name}.starts_with("held")) << c.name;
    const std::string path = write(c.bytes);
    const std::string expected = independent::listing(c.bytes, c.encoding, window);
    ASSERT_NE(expected.find(c.encoding == u8 ? "<u>" : "<s>"), std::string::npos) << c.name;
    for (const WindowRoom& room : rooms) {
      std::size_t formatted = 0;
      EXPECT_EQ(visited(path, window, room, &formatted), expected) << c.name << ", " << room.parts;
      EXPECT_EQ(formatted, (c.readAgain ? 2 : 1) * 10) << c.name << ", parts " << room.parts;
    }
  }
}

}  // namespace
// The sink tells at the end of each day, and after what stands above the first, whether it
// waited for a key; a file changed on the disk is read again after a wait alone, for the days
// after it (before the first, where the wait was above it).
TEST_F(WindowTest, TheKeyWaitThatTheSinkTellsReadsAChangedFileAgain) {
  const auto version = [](const std::string& name) {
    return "12/25 " + name + " 25\n12/26 " + name + " 26\n12/27 " + name + " 27\n";
  };
  // Writes down the days and their entries; after day `waitAfter` (0: above the first) writes
  // a new version over the file and tells `told`.
  struct KeyWaitSink final : DaySink {
    void entryPiece(std::string_view, TextEncoding) override {}
    void beginDay(const DayKey& key) override { log += "day " + std::to_string(key.day) + ":"; }
    void entry(std::string_view shown, TextEncoding) override { log += shown; }
    Shown endDay() override { return ++days == waitAfter ? change() : Shown::kWentOn; }
    std::uint16_t monthsToMark() const override { return waitAfter == 0 ? 0xfff : 0; }
    Shown entryDaysRead(const EntryDays&) override { return change(); }
    Shown change() {
      std::fstream(path, std::ios::binary | std::ios::in | std::ios::out) << newVersion;
      return told;
    }
    std::string path;
    std::string newVersion;
    int waitAfter = 0;
    Shown told = Shown::kWentOn;
    int days = 0;
    std::string log;
  };
  const struct {
    int waitAfter;
    Shown told;
    const char* log;
  } cases[] = {
      {1, Shown::kAfterKeyWait, "day 25:<s>old 25\nday 26:<s>newer 26\nday 27:<s>newer 27\n"},
      {2, Shown::kAfterKeyWait, "day 25:<s>old 25\nday 26:<s>old 26\nday 27:<s>newer 27\n"},
      {1, Shown::kWentOn, "day 25:<s>old 25\nday 26:<s>old 26\nday 27:<s>old 27\n"},
      {0, Shown::kAfterKeyWait, "day 25:<s>newer 25\nday 26:<s>newer 26\nday 27:<s>newer 27\n"},
      {0, Shown::kWentOn, "day 25:<s>old 25\nday 26:<s>old 26\nday 27:<s>old 27\n"},
  };
  for (const auto& c : cases) {
    const std::string path = write(version("old"));
    fake::reset();
    ScheduleFile file;
    ASSERT_TRUE(file.open(path));
    RunSettings settings = settingsOf(kChristmas);
    settings.endOffset = 2;
    const RecordingVisitor formatter;
    KeyWaitSink sink;
    sink.path = path;
    sink.newVersion = version("newer");  // longer: its size tells it
    sink.waitAfter = c.waitAfter;
    sink.told = c.told;
    std::string failure;
    ASSERT_TRUE(visitWindow(settings, {126, 11, 20, 0}, file, formatter, sink, failure)) << failure;
    EXPECT_EQ(sink.log, c.log) << c.waitAfter << " " << static_cast<int>(c.told);
  }
}

}  // namespace pirsut
