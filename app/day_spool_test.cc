#include "app/day_spool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pirsut {
namespace {

// The frames of these tests: a byte that holds the length, then that many bytes.
std::string frameOf(std::string_view bytes) {
  return static_cast<char>(bytes.size()) + std::string(bytes);
}

// Takes the frames the spool hands back, one list for each day read.
class Frames final : public DaySpool::Reader {
 public:
  std::size_t take(std::string_view bytes, std::size_t& needed) override {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto length = static_cast<unsigned char>(bytes[at]);
      if (bytes.size() - at - 1 < length) {
        needed = 1 + std::size_t{length};
        break;
      }
      taken.emplace_back(bytes.substr(at + 1, length));
      at += 1 + std::size_t{length};
    }
    return at;
  }
  std::vector<std::string> taken;
};

std::vector<std::string> readDay(DaySpool& spool, std::uint32_t day, std::string& readBack) {
  Frames frames;
  EXPECT_TRUE(spool.read(day, frames, readBack));
  return frames.taken;
}

struct Room {
  const char* name;
  std::size_t blockSize;
  std::size_t held;
  bool temporaryFile;
  std::size_t mostChunks;
};

// The frames of a schedule of days: day d gets frames of many lengths, some longer than any
// block, in an order that goes to and fro among the days.
struct Appended {
  std::uint32_t day;
  std::string bytes;
};
std::vector<Appended> framesOfDays(std::uint32_t days, std::size_t count) {
  std::vector<Appended> all;
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245U + 12345U;
    const std::uint32_t day = (seed >> 8) % days;
    const std::size_t length = (seed >> 16) % 70;  // up to 69 bytes: larger than small blocks
    std::string bytes = "#" + std::to_string(i) + ":";
    while (bytes.size() < length) bytes += static_cast<char>('a' + (i + bytes.size()) % 26);
    all.push_back({day, bytes});
  }
  return all;
}

TEST(DaySpool, EachDayGetsItsFramesInTheOrderTheyCame) {
  constexpr std::uint32_t kDays = 7;
  const Room rooms[] = {
      {"all in memory", 64, std::size_t{64} * 1024, true, 1000},
      {"blocks of a few bytes: every frame larger than one", 3, 30, true, 100000},
      {"blocks that overflow to the temporary file many times", 16, 64, true, 100000},
      {"frames across block edges, one block", 64, 64, true, 100000},
      {"a room of less than a block", 32, 5, true, 100000},
  };
  const std::vector<Appended> frames = framesOfDays(kDays, 3000);
  for (const Room& room : rooms) {
    SCOPED_TRACE(room.name);
    std::vector<char> memory(std::max(room.held, room.blockSize));
    DaySpool spool(kDays, room.blockSize, room.held, room.temporaryFile, room.mostChunks,
                   memory.data());
    std::vector<std::vector<std::string>> expected(kDays);
    for (const Appended& frame : frames) {
      ASSERT_TRUE(spool.append(frame.day, frameOf(frame.bytes)));
      expected[frame.day].push_back(frame.bytes);
    }
    ASSERT_TRUE(spool.finish());
    ASSERT_EQ(spool.served(), kDays);
    std::string readBack;
    for (std::uint32_t day = 0; day < kDays; ++day) {
      EXPECT_EQ(readDay(spool, day, readBack), expected[day]) << "day " << day;
    }
    // The days come back as often as they are read.
    EXPECT_EQ(readDay(spool, 3, readBack), expected[3]);
  }
}

TEST(DaySpool, ADaysFramesComeFromTheFileChunksThenItsBlocks) {
  // Two blocks of 8 bytes: day 0's first frames go to the temporary file once day 1 needs a
  // block, and its later ones stay in memory.
  std::vector<char> memory(16);
  DaySpool spool(2, 8, 16, true, 100, memory.data());
  const std::vector<std::string> day0 = {"aaa", "bbbb", "cc", "ddddd", "e"};
  ASSERT_TRUE(spool.append(0, frameOf(day0[0])));
  ASSERT_TRUE(spool.append(0, frameOf(day0[1])));  // 9 bytes: a second block
  ASSERT_TRUE(spool.append(0, frameOf(day0[2])));
  ASSERT_TRUE(spool.append(1, frameOf("x")));  // no block is left: day 0's go to the file
  ASSERT_TRUE(spool.append(0, frameOf(day0[3])));
  ASSERT_TRUE(spool.append(0, frameOf(day0[4])));
  ASSERT_TRUE(spool.finish());
  std::string readBack;
  EXPECT_EQ(readDay(spool, 0, readBack), day0);
  EXPECT_FALSE(readBack.empty());  // what was read of the temporary file
  EXPECT_EQ(readDay(spool, 1, readBack), std::vector<std::string>{"x"});
}

TEST(DaySpool, AFrameMadeInPlaceFollowsTheDaysOthers) {
  std::vector<char> memory(32);
  DaySpool spool(2, 16, 32, true, 100, memory.data());
  EXPECT_TRUE(spool.roomInPlace(0).empty());  // no block yet
  ASSERT_TRUE(spool.append(0, frameOf("first")));
  const std::span<char> room = spool.roomInPlace(0);
  ASSERT_EQ(room.size(), 10U);
  room[0] = 3;
  room[1] = 'n';
  room[2] = 'e';
  room[3] = 'w';
  spool.madeInPlace(0, 4);
  EXPECT_EQ(spool.roomInPlace(0).size(), 6U);
  ASSERT_TRUE(spool.append(0, frameOf("more")));
  std::string readBack;
  EXPECT_EQ(readDay(spool, 0, readBack), (std::vector<std::string>{"first", "new", "more"}));
  spool.giveUp(1);
  ASSERT_TRUE(spool.append(1, frameOf("given up")));
  EXPECT_TRUE(spool.roomInPlace(1).empty());
}

TEST(DaySpool, ALongFrameIsChainedToEachOfItsDays) {
  std::vector<char> memory(64);
  DaySpool spool(3, 16, 64, true, 100, memory.data());
  ASSERT_TRUE(spool.append(0, frameOf("before")));
  ASSERT_TRUE(spool.append(2, frameOf("before 2")));
  std::vector<DaySpool::Region> regions;
  const std::string pieces[] = {frameOf("piece one"), frameOf("piece two"), frameOf("last")};
  for (const std::string& piece : pieces) ASSERT_TRUE(spool.stage(regions, piece));
  ASSERT_TRUE(spool.chain(0, regions));
  ASSERT_TRUE(spool.chain(2, regions));
  ASSERT_TRUE(spool.append(0, frameOf("after")));
  ASSERT_TRUE(spool.finish());
  std::string readBack;
  EXPECT_EQ(readDay(spool, 0, readBack),
            (std::vector<std::string>{"before", "piece one", "piece two", "last", "after"}));
  EXPECT_EQ(readDay(spool, 1, readBack), std::vector<std::string>{});
  EXPECT_EQ(readDay(spool, 2, readBack),
            (std::vector<std::string>{"before 2", "piece one", "piece two", "last"}));
}

TEST(DaySpool, AChunkLargerThanAReadBackComesInPartsEachFrameWhole) {
  std::vector<char> memory(64);
  DaySpool spool(1, 16, 64, true, 100, memory.data());
  std::vector<DaySpool::Region> regions;
  std::vector<std::string> expected;
  for (int i = 0; i < 1500; ++i) {  // about 300 KB: frames across every part read back
    expected.push_back(std::to_string(i) + std::string(190 + i % 7, 'f'));
    ASSERT_TRUE(spool.stage(regions, frameOf(expected.back())));
  }
  ASSERT_TRUE(spool.chain(0, regions));
  ASSERT_TRUE(spool.finish());
  std::string readBack;
  EXPECT_EQ(readDay(spool, 0, readBack), expected);
}

// Without a temporary file the spool serves the first days whose frames fit: the last days give
// their blocks up first, then the day that needs one.
TEST(DaySpool, WithoutATemporaryFileTheFirstDaysThatFitAreServed) {
  struct Case {
    const char* name;
    std::vector<Appended> frames;
    std::size_t served;
  };
  const std::string seven(7, 's');  // a frame of 8 bytes: a block
  const Case cases[] = {
      {"all fit", {{0, seven}, {1, seven}, {2, seven}, {3, seven}}, 4},
      {"the last day gives its block to an earlier",
       {{3, seven}, {0, seven}, {1, seven}, {2, seven}, {0, seven}},
       3},
      {"the last days give theirs up, one after another",
       {{0, seven}, {1, seven}, {2, seven}, {3, seven}, {1, seven}, {1, seven}},
       2},
      {"the day that needs one more gives itself up",
       {{0, seven}, {1, seven}, {1, seven}, {1, seven}, {1, seven}},
       1},
      {"a frame larger than a block gives its day up", {{0, seven}, {2, std::string(9, 'l')}}, 2},
      {"frames for days given up are let go",
       {{2, std::string(9, 'l')}, {3, seven}, {1, seven}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> memory(32);
    DaySpool spool(4, 8, 32, false, 100, memory.data());
    std::vector<std::vector<std::string>> expected(4);
    for (const Appended& frame : c.frames) {
      ASSERT_TRUE(spool.append(frame.day, frameOf(frame.bytes)));
      expected[frame.day].push_back(frame.bytes);
    }
    ASSERT_TRUE(spool.finish());
    ASSERT_EQ(spool.served(), c.served);
    std::string readBack;
    for (std::uint32_t day = 0; day < spool.served(); ++day) {
      EXPECT_EQ(readDay(spool, day, readBack), expected[day]) << "day " << day;
    }
    EXPECT_TRUE(readBack.empty());  // nothing went to a file
  }
}

TEST(DaySpool, ASpoolThatMayKeepTrackOfFewChunksServesTheDaysTheyHold) {
  constexpr std::uint32_t kDays = 6;
  const std::vector<Appended> frames = framesOfDays(kDays, 400);
  for (const std::size_t mostChunks : {std::size_t{1}, std::size_t{4}, std::size_t{20}}) {
    SCOPED_TRACE(mostChunks);
    std::vector<char> memory(64);
    DaySpool spool(kDays, 16, 64, true, mostChunks, memory.data());
    std::vector<std::vector<std::string>> expected(kDays);
    for (const Appended& frame : frames) {
      ASSERT_TRUE(spool.append(frame.day, frameOf(frame.bytes)));
      expected[frame.day].push_back(frame.bytes);
    }
    ASSERT_TRUE(spool.finish());
    EXPECT_LT(spool.served(), kDays);
    std::string readBack;
    for (std::uint32_t day = 0; day < spool.served(); ++day) {
      EXPECT_EQ(readDay(spool, day, readBack), expected[day]) << "day " << day;
    }
  }
}

}  // namespace
}  // namespace pirsut
