// The count behind the UIDs of a calendar's events: how many events of each line hash came
// before, in memory that stays within a bound at any number of lines.
#ifndef PIRSUT_APP_UID_COUNTER_H_
#define PIRSUT_APP_UID_COUNTER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pirsut {

/// A table of line hashes, each with the events that had it: a hash table of buckets, held in
/// memory up to a size and in a temporary file past it, which is read and written through a few
/// buckets kept in memory.
class UidCounter {
 public:
  /// The most memory the table takes before it goes to the temporary file.
  static constexpr std::size_t kHeldInMemory = std::size_t{1} << 20;

  explicit UidCounter(std::size_t heldInMemory = kHeldInMemory);
  UidCounter(const UidCounter&) = delete;
  UidCounter& operator=(const UidCounter&) = delete;
  ~UidCounter();

  /// Counts an event of `hash`: how many there have been of it now, 1 for the first (as a 32-bit
  /// count, which starts again at 0 past its largest value). 0 when the temporary file cannot be
  /// made, written or read back (`failed`): the count is lost then.
  std::uint32_t next(std::uint64_t hash);

  bool failed() const { return failed_; }
  /// Whether what failed was a read of the temporary file, not its making or a write.
  bool readFailed() const { return readFailed_; }
  /// Why the temporary file could not be made or written, in the system's words.
  const std::string& failure() const { return failure_; }

 private:
  static constexpr std::size_t kSlots = 85;  // of a bucket, which then takes 1 KiB
  struct Bucket {
    std::array<std::uint64_t, kSlots> hashes;
    std::array<std::uint32_t, kSlots> counts;
    std::uint32_t used;
  };
  struct Cached {
    std::uint64_t index = 0;
    std::uint64_t lastUse = 0;  // 0: holds no bucket
    bool changed = false;
    Bucket bucket{};
  };
  class Table;

  static std::uint32_t countIn(Table& table, std::uint64_t hash, std::uint32_t added, bool& isNew);
  void grow();
  void fail(const Table& table);

  std::size_t heldInMemory_;
  std::unique_ptr<Table> table_;
  std::uint64_t entries_ = 0;
  bool failed_ = false;
  bool readFailed_ = false;
  std::string failure_;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_UID_COUNTER_H_
