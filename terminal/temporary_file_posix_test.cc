#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "terminal/temporary_file.h"

namespace pirsut {
namespace {

class TemporaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pirsut_temporary_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const char* before = std::getenv("TMPDIR");
    if (before != nullptr) before_ = before;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (before_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", before_.c_str(), 1);
    }
    std::filesystem::remove_all(dir_);
  }

  // The descriptors of this process open on files right in `folder` (their names gone or not),
  // with the permissions of each; files in folders below it (a build tree) are not counted.
  static std::vector<unsigned> openIn(const std::filesystem::path& folder) {
    std::vector<unsigned> modes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      if (error || std::filesystem::path(target).parent_path() != folder) continue;
      struct stat status {};
      if (stat(entry.path().c_str(), &status) == 0) modes.push_back(status.st_mode & 07777);
    }
    return modes;
  }

  std::filesystem::path dir_;
  std::string before_;
};

// Made in TMPDIR, for the user alone, and never seen there by name, however it is made.
TEST_F(TemporaryFileTest, MadeInTmpdirWithoutAName) {
  for (const auto naming :
       {TemporaryFile::Naming::kNoneWherePossible, TemporaryFile::Naming::kRemovedAtOnce}) {
    TemporaryFile file;
    ASSERT_TRUE(file.create(naming));
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    EXPECT_EQ(openIn(dir_), std::vector<unsigned>{0600});
    const std::string bytes = "abc" + std::string(100'000, 'x') + "def";
    ASSERT_TRUE(file.append(bytes));
    ASSERT_TRUE(file.append("ghi"));
    EXPECT_EQ(file.size(), bytes.size() + 3);
    std::string back(6, '\0');
    ASSERT_TRUE(file.readAt(bytes.size() - 3, back.data(), back.size()));
    EXPECT_EQ(back, "defghi");
    EXPECT_FALSE(file.readAt(bytes.size(), back.data(), back.size()));  // past the end
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    file.close();
    EXPECT_TRUE(openIn(dir_).empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
  }
}

TEST_F(TemporaryFileTest, WithoutTmpdirInTmp) {
  unsetenv("TMPDIR");
  const std::size_t before = openIn("/tmp").size();
  TemporaryFile file;
  ASSERT_TRUE(file.create());
  EXPECT_EQ(openIn("/tmp").size(), before + 1);
}

TEST_F(TemporaryFileTest, NoneInAFolderThatIsNot) {
  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  TemporaryFile file;
  EXPECT_FALSE(file.create());
  EXPECT_FALSE(file.append("x"));
}

// Whether `write` succeeds with files limited to `bytes`; the limit is put back after it.
template <typename Write>
bool writtenUnderSizeLimit(rlim_t bytes, Write write) {
  rlimit before{};
  if (getrlimit(RLIMIT_FSIZE, &before) != 0) ADD_FAILURE() << "getrlimit";
  rlimit limit = before;
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "setrlimit";
  const bool written = write();
  setrlimit(RLIMIT_FSIZE, &before);
  return written;
}

// A limit on the size of files makes the write fail, and ends nothing.
TEST_F(TemporaryFileTest, AWritePastTheFileSizeLimitFails) {
  TemporaryFile file;
  ASSERT_TRUE(file.create());
  EXPECT_FALSE(
      writtenUnderSizeLimit(10'000, [&] { return file.append(std::string(20'000, 'x')); }));
}

// Pieces appended together come back as one run of bytes, empty ones and more than a write takes
// included; a limit on the size of files stops them part way, with what was written counted.
TEST_F(TemporaryFileTest, PiecesAppendedTogether) {
  std::vector<std::string> held;
  for (std::size_t i = 0; i < 3000; ++i) {
    held.emplace_back(i % 7, static_cast<char>('a' + i % 26));
  }
  std::vector<std::string_view> pieces(held.begin(), held.end());
  std::string joined;
  for (const std::string& piece : held) joined += piece;
  TemporaryFile file;
  ASSERT_TRUE(file.create());
  ASSERT_TRUE(file.append("head"));
  ASSERT_TRUE(file.appendAll(pieces));
  ASSERT_EQ(file.size(), 4 + joined.size());
  std::string back(joined.size(), '\0');
  ASSERT_TRUE(file.readAt(4, back.data(), back.size()));
  EXPECT_EQ(back, joined);

  TemporaryFile limited;
  ASSERT_TRUE(limited.create());
  const std::string large(4'000, 'x');
  const std::vector<std::string_view> three{large, large, large};
  EXPECT_FALSE(writtenUnderSizeLimit(10'001, [&] { return limited.appendAll(three); }));
  EXPECT_EQ(limited.size(), 10'001u);
}

// Every byte of the room can be written and read back, whatever its size and however it is
// had; a room to be filled whole, of a huge page or more, starts at a huge page's edge.
TEST(RoomMemory, HoldsEveryByteOfItsSize) {
  constexpr std::size_t kHugePage = std::size_t{2} * 1024 * 1024;
  for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, kHugePage - 1, kHugePage,
                                 kHugePage + 1024, 3 * kHugePage / 2 + 7}) {
    for (const bool filledWhole : {false, true}) {
      RoomMemory room(size, filledWhole);
      char* const bytes = room.data();
      ASSERT_NE(bytes, nullptr);
      if (filledWhole && size >= kHugePage) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % kHugePage, 0u) << size;
      }
      for (std::size_t at = 0; at < size; ++at) bytes[at] = static_cast<char>(at % 251);
      std::size_t wrong = 0;
      for (std::size_t at = 0; at < size; ++at) {
        if (bytes[at] != static_cast<char>(at % 251)) ++wrong;
      }
      EXPECT_EQ(wrong, 0u) << size << (filledWhole ? ", filled whole" : "");
    }
  }
}

// A room in large pages, of whatever size, leaves nothing of its mapping behind once it is gone:
// no page from its start to the end of its last huge page is mapped then (msync fails with
// ENOMEM on a page that is not).
TEST(RoomMemory, LeavesNothingMappedOnceGone) {
#ifdef MADV_HUGEPAGE
  constexpr std::size_t kHugePage = std::size_t{2} * 1024 * 1024;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (const std::size_t size : {kHugePage, kHugePage + 1024, 3 * kHugePage / 2 + 7}) {
    char* start = nullptr;
    {
      RoomMemory room(size, true);
      start = room.data();
      start[size - 1] = 1;
    }
    std::size_t mapped = 0;
    const std::size_t hugePages = (size + kHugePage - 1) / kHugePage * kHugePage;
    for (std::size_t at = 0; at < hugePages; at += page) {
      if (msync(start + at, page, MS_ASYNC) == 0 || errno != ENOMEM) ++mapped;
    }
    EXPECT_EQ(mapped, 0u) << size;
  }
#else
  GTEST_SKIP() << "no large pages asked for here";
#endif
}

}  // namespace
}  // namespace pirsut
