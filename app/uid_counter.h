// The count behind the UIDs of a calendar's events: how many events of each line hash came
// before, in memory that stays within a bound at any number of lines.
#ifndef PIRSUT_APP_UID_COUNTER_H_
#define PIRSUT_APP_UID_COUNTER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pirsut {

/// A table of line hashes, each with the events that had it: a hash table of buckets, held in
/// memory up to a size and in a temporary file past it. There, the counts of the hashes met since
/// the table was last written wait in memory, and go to the file together, in one sweep over it
/// in order; a filter of the hashes in the file spares most new hashes a look into it.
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
  // A count waiting to go to the file.
  struct Waiting {
    std::uint64_t hash = 0;
    std::uint32_t count = 0;
    std::uint32_t state = 0;  // kFree, kNew (not in the file yet) or kInFile
  };
  class Table;

  static std::uint32_t countIn(Table& table, std::uint64_t hash, std::uint32_t added, bool& isNew);
  static bool setIn(Bucket& bucket, const Waiting& waiting);
  std::uint32_t nextInFile(std::uint64_t hash);
  void grow();
  void writeWaiting();
  bool sweep(std::span<Waiting> waiting);
  void addToFilter(std::uint64_t hash);
  bool mayBeInFile(std::uint64_t hash) const;
  void fail(const Table& table);

  std::size_t heldInMemory_;
  std::unique_ptr<Table> table_;
  std::uint64_t entries_ = 0;     // hashes in the table (in the file: not those waiting)
  std::vector<Waiting> waiting_;  // a hash table of its own, once the table is in the file
  std::size_t waitingNew_ = 0;
  std::size_t waitingUsed_ = 0;
  std::vector<std::uint64_t> filter_;  // bits, two for each hash in the file
  bool failed_ = false;
  bool readFailed_ = false;
  std::string failure_;
};

}  // namespace pirsut

#endif  // PIRSUT_APP_UID_COUNTER_H_
