#include "schedule/schedule_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "schedule/encoding_vote.h"
#include "schedule/schedule_file_fixture.h"
#include "terminal/open_failure_words.h"

namespace pirsut {
namespace {

TEST_F(ScheduleFileTest, ReadsEveryLineWholeAndAsStored) {
  const std::string longLine = std::string(1'000'000, 'x') + "\n";
  const std::string acrossBlocks = std::string(65530, 'y') + "\r\n";  // ends past 64 KiB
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

// A line longer than a piece comes in pieces that make it whole, none of which ends between the
// carriage return and the line feed of its line end, whatever the bytes before them.
TEST_F(ScheduleFileTest, NoPieceEndsWithinALineEnd) {
  constexpr std::size_t kPiece = ScheduleFile::kPieceSize;
  const std::string cases[] = {
      std::string(kPiece, '\r') + "\n",
      std::string(kPiece - 1, '\r') + "\n",
      std::string(kPiece + 1, '\r') + "\n",
      std::string(kPiece - 1, 'x') + "\r\n",
      "07/03 " + std::string(kPiece - 6, '\r') + "\n",
  };
  for (const std::string& line : cases) {
    ScheduleFile file;
    ASSERT_TRUE(file.open(write(line + "z\n")));
    std::string_view piece;
    ASSERT_TRUE(file.nextLine(piece));
    std::string gathered{piece};
    while (file.lineGoesOn()) {
      const bool endsInCarriageReturn = gathered.back() == '\r';
      if (!file.nextPiece(piece)) break;
      EXPECT_FALSE(endsInCarriageReturn && piece.front() == '\n') << gathered.size();
      gathered += piece;
    }
    EXPECT_EQ(gathered, line);
    ASSERT_TRUE(file.nextLine(piece));
    EXPECT_EQ(piece, "z\n");
  }
}

TEST_F(ScheduleFileTest, EveryPassReadsTheWholeFile) {
  ScheduleFile file;
  ASSERT_TRUE(file.open(write("a\n" + std::string(200'000, 'b') + "\nc")));
  const std::vector<std::string> first = lines(file);
  EXPECT_EQ(first.size(), 3u);
  file.startPass();
  EXPECT_EQ(lines(file), first);
  std::string_view line;
  ASSERT_FALSE(file.nextLine(line));
  file.startPass();
  ASSERT_TRUE(file.nextLine(line));  // half a pass, then back to the start
  file.startPass();
  EXPECT_EQ(lines(file), first);
}

// Each refusal says why, in the system's words, for the line on standard error.
TEST_F(ScheduleFileTest, WhatCannotBeOpenedOrReadIsRefused) {
  ScheduleFile file;
  EXPECT_FALSE(file.open(""));
  EXPECT_EQ(file.failure(), noSuchFileWords());
  EXPECT_FALSE(file.open((dir_ / "missing.dat").string()));
  EXPECT_EQ(file.failure(), noSuchFileWords());
  EXPECT_FALSE(file.open((dir_ / "no" / "such" / "dir.dat").string()));
  EXPECT_EQ(file.failure(), noSuchFolderWords());
  EXPECT_FALSE(file.open(dir_.string()));  // a directory
  EXPECT_EQ(file.failure(), aFolderWords());
}

TEST_F(ScheduleFileTest, TellsUtf8FromShiftJis) {
  const std::string acrossBlocks = std::string(65535, 'a') + "\xe6\x97\xa5\n";  // 日 split
  std::string asciiBlock;
  while (asciiBlock.size() <= ScheduleFile::kBlockSize) asciiBlock += "# ascii\n";
  std::string shiftJisThenUtf8 = "07/03 \x93\xfa\n";
  std::string utf8ThenShiftJis = "07/03 \xe6\x97\xa5\n";
  for (int i = 0; i < 20'000; ++i) {
    shiftJisThenUtf8 += i % 2 == 0 ? "# x\n" : "07/03 \xe6\x97\xa5\n";
    utf8ThenShiftJis += i % 2 == 0 ? "# x\n" : "07/03 \x93\xfa\n";
  }
  const struct {
    std::string bytes;
    TextEncoding encoding;
    std::string firstLine;
  } cases[] = {
      {"07/03 \xe6\x97\xa5\n", TextEncoding::kUtf8, "07/03 \xe6\x97\xa5\n"},
      {"\xef\xbb\xbf"
       "07/03 x\n",
       TextEncoding::kUtf8, "07/03 x\n"},  // the mark is skipped
      {"07/03 \x93\xfa\n", TextEncoding::kShiftJis, "07/03 \x93\xfa\n"},
      {"07/03 x\n", TextEncoding::kShiftJis, "07/03 x\n"},  // ASCII alone
      {"\xef\xbb\xbf"
       "07/03 \x93\xfa\n",
       TextEncoding::kShiftJis,  // not UTF-8 after all
       "\xef\xbb\xbf"
       "07/03 \x93\xfa\n"},
      {"07/03 \xe6\x97\xa5\n07/04 \x93\xfa\n", TextEncoding::kShiftJis, "07/03 \xe6\x97\xa5\n"},
      {acrossBlocks, TextEncoding::kUtf8, acrossBlocks},
      // Most of the lines that hold a byte above 127 decide; a tie is Shift_JIS.
      {"07/03 \xe6\x97\xa5\n07/04 \xe6\x97\xa5\n07/05 \x93\xfa\n", TextEncoding::kUtf8,
       "07/03 \xe6\x97\xa5\n"},
      {"07/03 \x93\xfa\n07/04 \x93\xfa\n07/05 \xe6\x97\xa5\n", TextEncoding::kShiftJis,
       "07/03 \x93\xfa\n"},
      {"07/03 \xe6\x97\xa5 \xff\n07/04 \xe6\x97\xa5\n07/05 \xe6\x97\xa5\n", TextEncoding::kUtf8,
       "07/03 \xe6\x97\xa5 \xff\n"},  // one stray byte
      // Lines of ASCII alone are not counted.
      {"# a\n# b\n# c\n07/03 \x93\xfa\n07/04 \xe6\x97\xa5\n07/05 \xe6\x97\xa5\n",
       TextEncoding::kUtf8, "# a\n"},
      {"# a\n# b\n# c\n07/04 \xe6\x97\xa5\n07/05 \x93\xfa\n", TextEncoding::kShiftJis, "# a\n"},
      // 母の誕生日 in UTF-8 is also valid Shift_JIS; a valid UTF-8 line counts for UTF-8.
      {"03/14 \xe6\xaf\x8d\xe3\x81\xae\xe8\xaa\x95\xe7\x94\x9f\xe6\x97\xa5\n", TextEncoding::kUtf8,
       "03/14 \xe6\xaf\x8d\xe3\x81\xae\xe8\xaa\x95\xe7\x94\x9f\xe6\x97\xa5\n"},
      // The byte-order mark's line counts like any other, and is skipped only in a UTF-8 file.
      {"\xef\xbb\xbf# plan\n07/03 \x93\xfa\n07/04 \x93\xfa\n", TextEncoding::kShiftJis,
       "\xef\xbb\xbf# plan\n"},
      {"\xef\xbb\xbf# plan\n07/03 \x93\xfa\n", TextEncoding::kShiftJis, "\xef\xbb\xbf# plan\n"},
      // A Shift_JIS line in the first block is outvoted by the UTF-8 lines of the blocks after it,
      // and the other way round.
      {shiftJisThenUtf8, TextEncoding::kUtf8, "07/03 \x93\xfa\n"},
      {utf8ThenShiftJis, TextEncoding::kShiftJis, "07/03 \xe6\x97\xa5\n"},
      // The mark counts with its line in a file larger than a block, skipped or not.
      {std::string{kByteOrderMark} + "# plan\n" + asciiBlock +
           "07/03 \x93\xfa\n07/04 \xe6\x97\xa5\n",
       TextEncoding::kUtf8, "# plan\n"},
  };
  for (const auto& c : cases) {
    ScheduleFile file;
    ASSERT_TRUE(file.open(write(c.bytes)));
    EXPECT_EQ(file.encoding(), c.encoding) << c.bytes.substr(0, 20);
    for (int pass = 0; pass < 2; ++pass) {
      file.startPass();
      std::string_view line;
      ASSERT_TRUE(file.nextLine(line));
      std::string whole{line};
      file.appendRest(whole);
      EXPECT_EQ(whole, c.firstLine) << "pass " << pass;
    }
  }
}

// The encoding is decided when the file is opened, before the first pass, whatever the first
// block alone would tell; the first pass still starts at the first line.
// A large file's vote, counted in parts at once, comes out as the vote over its lines one by
// one, the closest there is (as many lines of UTF-8 as not, or one more): with lines that end
// right before a part's edge, start on it, end on it, or run across it and across the reads,
// for two, three and four parts, and a last line without a line feed.
TEST_F(ScheduleFileTest, AVoteInPartsIsTheVoteLineByLine) {
  const std::string utf8Line = "01/01 \xe6\x97\xa5\n";       // 10 bytes, valid UTF-8
  const std::string otherLine = "01/01 \x93\xfa\x93\xfa\n";  // 11 bytes, Shift_JIS
  constexpr std::size_t kSize = std::size_t{7} * 512 * 1024 + 12'345;
  constexpr std::size_t kBalanceLines = 200;  // lines of 11 bytes at the start, to even it
  for (const bool oneMoreUtf8 : {false, true}) {
    for (const bool lastEnded : {false, true}) {
      std::string bytes(kBalanceLines * 11, '#');
      std::vector<std::size_t> edges;
      for (std::size_t parts = 2; parts <= 4; ++parts) {
        for (std::size_t part = 1; part < parts; ++part) edges.push_back(kSize / parts * part);
      }
      std::sort(edges.begin(), edges.end());
      int utf8 = 0;
      int other = 0;
      const auto fillTo = [&](std::size_t at) {  // ASCII lines, which count for neither
        if (bytes.size() + 2 > at) return;
        bytes += std::string(at - bytes.size() - 1, '#') + "\n";
      };
      for (std::size_t i = 0; i < edges.size(); ++i) {
        const std::size_t edge = edges[i];
        switch (i % 3) {
          case 0:  // a line ends right before the edge, and the next starts on it
            fillTo(edge - utf8Line.size());
            bytes += utf8Line + otherLine;
            ++utf8;
            ++other;
            bytes += otherLine;
            ++other;
            break;
          case 1:  // a line whose line feed is the edge's byte
            fillTo(edge + 1 - otherLine.size());
            bytes += otherLine;
            ++other;
            break;
          default:  // a long line across the edge and across the reads
            fillTo(edge - 70'000);
            bytes += "01/01 \xe6\x97\xa5" + std::string(140'000, 'u') + "\xe6\x97\xa5\n";
            ++utf8;
            break;
        }
      }
      fillTo(kSize - 12);
      const std::string last = lastEnded ? otherLine : otherLine.substr(0, 10);
      bytes += last;
      ++other;
      bytes += std::string(kSize - bytes.size(), '#');  // the last line goes on in ASCII
      if (lastEnded) bytes.back() = '\n';
      // The lines at the start even the count, or leave one more of UTF-8.
      std::string balance;
      const int wanted = oneMoreUtf8 ? 1 : 0;
      for (std::size_t line = 0; line < kBalanceLines; ++line) {
        if (utf8 - other < wanted) {
          balance += utf8Line.substr(0, 9) + "\n" + "\n";  // 11 bytes, still valid
          ++utf8;
        } else if (utf8 - other > wanted) {
          balance += otherLine;
          ++other;
        } else {
          balance += "# filler.\n\n";
        }
      }
      ASSERT_EQ(utf8 - other, wanted);
      bytes.replace(0, balance.size(), balance);
      ASSERT_EQ(bytes.size(), kSize);
      // What the rule makes of the lines one by one.
      EncodingVote byLines{0};
      for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t feed = bytes.find('\n', at);
        const std::size_t end = feed == std::string::npos ? bytes.size() : feed + 1;
        byLines.count(std::string_view{bytes}.substr(at, end - at));
        at = end;
      }
      const TextEncoding expected = oneMoreUtf8 ? TextEncoding::kUtf8 : TextEncoding::kShiftJis;
      ASSERT_EQ(byLines.outcome(), expected);
      const std::string path = write(bytes);
      ScheduleFile file;
      ASSERT_TRUE(file.open(path));
      EXPECT_EQ(file.encoding(), expected)
          << "one more UTF-8 line " << oneMoreUtf8 << ", last line ended " << lastEnded;
      // The same vote counted by the passes that read the file: over the whole of it, or over
      // its parts, each the lines that start in it, their votes added.
      for (std::size_t parts = 1; parts <= 4; ++parts) {
        ScheduleFile counted;
        ASSERT_TRUE(counted.open(path, StreamPasses::kAny, EncodingVoteAt::kFirstPass));
        ASSERT_TRUE(counted.encodingAssumed());
        std::string_view line;
        if (parts == 1) {
          counted.startPass();
          while (counted.nextLine(line)) {
          }
        } else {
          std::vector<ScheduleFile> readers(parts);
          EncodingVote vote{0};
          for (std::size_t part = 0; part < parts; ++part) {
            const std::uint64_t to = part + 1 == parts ? std::numeric_limits<std::uint64_t>::max()
                                                       : kSize / parts * (part + 1);
            readers[part].startPartPass(counted, kSize / parts * part, to);
            while (readers[part].nextLine(line)) {
            }
            vote.add(readers[part].partVote());
          }
          counted.endVote(vote);
        }
        EXPECT_FALSE(counted.encodingAssumed());
        EXPECT_EQ(counted.encoding(), expected) << parts << " parts, one more UTF-8 line "
                                                << oneMoreUtf8 << ", last line ended " << lastEnded;
      }
    }
  }
}

TEST_F(ScheduleFileTest, TheEncodingIsDecidedAtOpen) {
  std::string shiftJisFirst;  // a first block of Shift_JIS lines, then more lines of UTF-8
  while (shiftJisFirst.size() < ScheduleFile::kBlockSize) shiftJisFirst += "07/03 \x93\xfa\n";
  const std::size_t shiftJisLines = shiftJisFirst.size() / 9;
  for (std::size_t i = 0; i <= shiftJisLines; ++i) shiftJisFirst += "07/03 \xe6\x97\xa5\n";
  const struct {
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"07/03 \x93\xfa\n07/04 \xe6\x97\xa5\n07/05 \xe6\x97\xa5\n", TextEncoding::kUtf8},
      {shiftJisFirst, TextEncoding::kUtf8},
  };
  for (const auto& c : cases) {
    ScheduleFile file;
    ASSERT_TRUE(file.open(write(c.bytes)));
    EXPECT_EQ(file.encoding(), c.encoding);
    std::string_view line;
    ASSERT_TRUE(file.nextLine(line));
    EXPECT_EQ(line, "07/03 \x93\xfa\n");
    std::size_t count = 1;
    while (file.nextLine(line)) ++count;
    EXPECT_EQ(count, static_cast<std::size_t>(std::count(c.bytes.begin(), c.bytes.end(), '\n')));
    EXPECT_EQ(file.encoding(), c.encoding);
  }
}

// Opened to be voted on by its first pass, a file read from the disk is read in the encoding of
// the lines its first block holds, unless those decide it already; the pass that reads it to its
// end settles it by all its lines, a byte-order mark counted with the first (whichever encoding
// the pass skipped it in), and a load decides it again. A file held in memory is decided at once.
TEST_F(ScheduleFileTest, TheFirstPassSettlesTheEncodingItWasReadIn) {
  const std::string mark = "\xef\xbb\xbf";
  const auto lines = [](const std::string& line, std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += line;
    return bytes;
  };
  const std::string sj = "07/03 \x93\xfa\n";      // 9 bytes
  const std::string u8 = "07/03 \xe6\x97\xa5\n";  // 10 bytes
  const std::size_t block = ScheduleFile::kBlockSize;
  const TextEncoding kSj = TextEncoding::kShiftJis;
  const TextEncoding kU8 = TextEncoding::kUtf8;
  const struct {
    const char* name;
    std::string bytes;
    bool assumed;
    TextEncoding first;  // as opened
    TextEncoding last;   // after the first pass
    std::string firstLine;
  } cases[] = {
      {"held in memory", lines(sj, 100) + lines(u8, 200), false, kU8, kU8, sj},
      {"Shift_JIS first", lines(sj, block / 9 + 1) + lines(u8, block / 8), true, kSj, kU8, sj},
      {"UTF-8 first", lines(u8, block / 10 + 1) + lines(sj, block / 8), true, kU8, kSj, u8},
      {"decided by its first block", lines(u8, block / 10 + 1) + lines(sj, 100), false, kU8, kU8,
       u8},
      // As many lines of each: the mark's line tips the vote.
      {"a mark, Shift_JIS first", mark + "# a\n" + lines(sj, block / 9) + lines(u8, block / 9),
       true, kSj, kU8, mark + "# a\n"},
      {"a mark, UTF-8 first", mark + "# a\n" + lines(u8, block / 9) + lines(sj, block / 9), true,
       kU8, kU8, "# a\n"},
  };
  for (const auto& c : cases) {
    ScheduleFile file;
    ASSERT_TRUE(file.open(write(c.bytes), StreamPasses::kAny, EncodingVoteAt::kFirstPass));
    for (int load = 0; load < 2; ++load) {
      EXPECT_EQ(file.encodingAssumed(), c.assumed) << c.name;
      EXPECT_EQ(file.encoding(), c.first) << c.name;
      std::string_view line;
      ASSERT_TRUE(file.nextLine(line));
      EXPECT_EQ(line, c.firstLine) << c.name;
      std::size_t count = 1;
      while (file.nextLine(line)) ++count;
      EXPECT_EQ(count, static_cast<std::size_t>(std::count(c.bytes.begin(), c.bytes.end(), '\n')));
      EXPECT_FALSE(file.encodingAssumed()) << c.name;
      EXPECT_EQ(file.encoding(), c.last) << c.name;
      // The next pass is read in it, and counts nothing.
      file.startPass();
      ASSERT_TRUE(file.nextLine(line));
      EXPECT_EQ(line, c.last == kU8 && c.bytes.starts_with(mark) ? "# a\n" : c.firstLine);
      ASSERT_TRUE(file.loadAgain());
    }
  }
}

// The file a run reads can be edited while it waits for a key: a pass tells the version it read
// from the one on the disk, and a reload reads the new one, its encoding told again.
TEST_F(ScheduleFileTest, ChangesOnTheDiskAreSeen) {
  for (const std::size_t size : {std::size_t{10}, ScheduleFile::kBlockSize * 3}) {
    const std::string old = std::string(size, '#') + "\n07/03 old\n";
    const std::string path = write(old);
    ScheduleFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_FALSE(file.changedOnDisk());
    EXPECT_EQ(lines(file).back(), "07/03 old\n");
    const std::string edited = std::string(size, '#') + "\n07/03 \xe6\x96\xb0\n";  // 新
    std::ofstream(path, std::ios::binary | std::ios::trunc) << edited;
    EXPECT_TRUE(file.changedOnDisk()) << size;
    ASSERT_TRUE(file.reload());
    EXPECT_FALSE(file.changedOnDisk());
    EXPECT_EQ(lines(file).back(), "07/03 \xe6\x96\xb0\n") << size;
    EXPECT_EQ(file.encoding(), TextEncoding::kUtf8);
    // An open file that is removed still reads as it was (its time of change may say that it
    // lost its name).
    std::filesystem::remove(path);
    ASSERT_TRUE(file.reload());
    EXPECT_EQ(lines(file).back(), "07/03 \xe6\x96\xb0\n") << size;
  }
}

// A pass is trusted only once the file's last change lies the settle time back: 100 ms, two
// seconds where the file system keeps whole seconds, the later of the two times counting; a
// change far ahead of the clock tells nothing.
TEST(SettleTime, IsCountedFromTheLastChange) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const struct {
    FileTime modified, changed, now;
    std::int64_t left;
  } cases[] = {
      {{100, 500'000'000}, {100, 500'000'000}, {100, 510'000'000}, 90'000},
      {{100, 500'000'000}, {100, 500'000'000}, {100, 599'000'000}, 1'000},
      {{100, 500'000'000}, {100, 500'000'000}, {100, 600'000'000}, 0},
      {{100, 950'000'000}, {100, 950'000'000}, {101, 0}, 50'000},  // across a second
      {{100, 500'000'000}, {100, 500'000'000}, {3700, 0}, 0},
      // The time of change counts where it is the later.
      {{90, 1}, {100, 500'000'000}, {100, 510'000'000}, 90'000},
      {{100, 500'000'000}, {90, 1}, {100, 510'000'000}, 90'000},
      // Ahead of the clock: a little, waited for; by as much as the settle time, not.
      {{100, 550'000'000}, {100, 550'000'000}, {100, 500'000'000}, 150'000},
      {{100, 600'000'000}, {100, 600'000'000}, {100, 500'000'000}, 0},
      {{105, 1}, {105, 1}, {100, 0}, 0},
      // Whole seconds.
      {{100, 0}, {100, 0}, {101, 0}, 1'000'000},
      {{100, 0}, {100, 0}, {101, 999'000'000}, 1'000},
      {{100, 0}, {100, 0}, {102, 0}, 0},
      // Times no system gives are compared without overflow.
      {{kMost, 1}, {kMost, 1}, {100, 0}, 0},
      {{-kMost, 1}, {-kMost, 1}, {100, 0}, 0},
  };
  for (const auto& c : cases) {
    const FileIdentity identity{1,
                                2,
                                3,
                                c.modified.seconds,
                                c.modified.nanoseconds,
                                c.changed.seconds,
                                c.changed.nanoseconds};
    EXPECT_EQ(settleTimeLeft(identity, c.now), c.left)
        << c.changed.seconds << "." << c.changed.nanoseconds << " at " << c.now.seconds << "."
        << c.now.nanoseconds;
  }
  // A cut to nothing still under way is a change now, however old its times.
  FileIdentity cut{1, 2, 0, 100, 1, 100, 1};
  cut.cutUnderWay = true;
  EXPECT_EQ(settleTimeLeft(cut, {3700, 0}), ScheduleFile::kSettleTime);
}

}  // namespace
}  // namespace pirsut
