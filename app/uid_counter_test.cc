#include "app/uid_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace pirsut {
namespace {

// Hashes as a table would meet them: `distinct` of them, each coming again `repeats` times in all
// (at random places). `clustered` percent of them lie in two clusters of homes: the last bucket's
// and the one before the middle one, so that buckets overflow into the next ones, past the last
// one to the first, and across the edge of two runs of buckets written at a time.
std::vector<std::uint64_t> hashes(std::size_t distinct, std::size_t repeats, unsigned clustered) {
  std::mt19937_64 random(distinct * 31 + repeats);
  std::vector<std::uint64_t> kinds;
  for (std::size_t i = 0; i < distinct; ++i) {
    const std::uint64_t hash = random();
    const std::uint64_t low = hash & 0xfffff;
    if (hash % 100 >= clustered) {
      kinds.push_back(hash);
    } else if (hash % 2 == 0) {
      kinds.push_back((~std::uint64_t{0} << 20) | low);
    } else {
      kinds.push_back(0x7ffffffffff00000u | low);
    }
  }
  std::vector<std::uint64_t> all = kinds;
  for (std::size_t i = 0; i < repeats; ++i) all.push_back(kinds[random() % kinds.size()]);
  for (std::size_t i = all.size(); i > 1; --i) std::swap(all[i - 1], all[random() % i]);
  return all;
}

TEST(UidCounterTest, CountsEachHashAsAMapDoes) {
  const struct {
    const char* name;
    std::size_t distinct, repeats;
    unsigned clustered;
    std::size_t heldInMemory;
  } cases[] = {
      {"few, in memory", 50, 200, 0, UidCounter::kHeldInMemory},
      {"many, in memory", 40000, 40000, 0, UidCounter::kHeldInMemory},
      {"many, in the file", 100000, 100000, 0, 4096},
      {"one hash many times, in the file", 1, 300000, 0, 4096},
      {"clustered, in memory", 3000, 3000, 100, UidCounter::kHeldInMemory},
      {"clustered, in the file", 3000, 3000, 100, 4096},
      {"some clustered, written to the file many times", 150000, 150000, 2, 4096},
      {"past the memory bound", 200000, 50000, 0, UidCounter::kHeldInMemory},
  };
  for (const auto& c : cases) {
    UidCounter counter(c.heldInMemory);
    std::map<std::uint64_t, std::uint32_t> expected;
    std::size_t wrong = 0;
    for (const std::uint64_t hash : hashes(c.distinct, c.repeats, c.clustered)) {
      if (counter.next(hash) != ++expected[hash]) ++wrong;
    }
    EXPECT_FALSE(counter.failed()) << c.name;
    EXPECT_EQ(wrong, 0u) << c.name;
  }
}

#ifndef _WIN32  // TMPDIR is set as POSIX sets variables
// Without a temporary file, the table counts as long as it fits in memory, then fails and says
// why.
TEST(UidCounterTest, FailsPastMemoryWithoutATemporaryFile) {
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  setenv("TMPDIR", "/nonexistent", 1);
  UidCounter counter(4096);
  std::uint32_t first = 0;
  std::size_t counted = 0;
  for (const std::uint64_t hash : hashes(2000, 0, 0)) {
    const std::uint32_t count = counter.next(hash);
    if (counter.failed()) break;
    first = count;
    ++counted;
  }
  if (before != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(first, 1u);
  EXPECT_GT(counted, 100u);  // 4 buckets of 85, three quarters full
  EXPECT_TRUE(counter.failed());
  EXPECT_FALSE(counter.readFailed());
  EXPECT_FALSE(counter.failure().empty());
  EXPECT_EQ(counter.next(1), 0u);
}
#endif

}  // namespace
}  // namespace pirsut
