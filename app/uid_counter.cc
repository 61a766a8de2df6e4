#include "app/uid_counter.h"

#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "terminal/temporary_file.h"

namespace pirsut {

class UidCounter::Table {
  static_assert(std::is_trivially_copyable_v<Bucket> && sizeof(Bucket) == 1024);

 public:
  Table(int bits, bool inMemory) : bits_(bits), inMemory_(inMemory) {
    if (inMemory) {
      memory_.resize(buckets());
    } else if (!file_.create()) {
      failed_ = true;
    }
  }

  bool failed() const { return failed_; }
  bool readFailed() const { return readFailed_; }
  const std::string& failure() const { return file_.failure(); }

  int bits() const { return bits_; }
  std::uint64_t buckets() const { return std::uint64_t{1} << bits_; }
  // The first bucket a hash is looked for in: its first bits, so that growing keeps the order.
  std::uint64_t home(std::uint64_t hash) const { return hash >> (64 - bits_); }

  // The bucket at `index`, valid until the next call; nothing when the file fails.
  Bucket* bucket(std::uint64_t index) {
    if (inMemory_) return &memory_[static_cast<std::size_t>(index)];
    if (failed_) return nullptr;
    Cached* victim = cache_.data();
    for (Cached& cached : cache_) {
      if (cached.lastUse != 0 && cached.index == index) {
        cached.lastUse = ++uses_;
        last_ = &cached;
        return &cached.bucket;
      }
      if (cached.lastUse < victim->lastUse) victim = &cached;
    }
    if (victim->lastUse != 0 && victim->changed && !write(*victim)) return nullptr;
    const std::uint64_t offset = index * sizeof(Bucket);
    if (offset + sizeof(Bucket) <= file_.size()) {
      std::array<char, sizeof(Bucket)> bytes;
      if (!file_.readAt(offset, bytes.data(), bytes.size())) {
        failed_ = readFailed_ = true;
        return nullptr;
      }
      std::memcpy(&victim->bucket, bytes.data(), bytes.size());
    } else {
      victim->bucket = Bucket{};  // never written: empty
    }
    victim->index = index;
    victim->lastUse = ++uses_;
    victim->changed = false;
    last_ = victim;
    return &victim->bucket;
  }

  // The bucket `bucket` gave last is to be written back.
  void changed() {
    if (!inMemory_) last_->changed = true;
  }

 private:
  bool write(const Cached& cached) {
    std::array<char, sizeof(Bucket)> bytes;
    std::memcpy(bytes.data(), &cached.bucket, bytes.size());
    if (file_.writeAt(cached.index * sizeof(Bucket),
                      std::string_view{bytes.data(), bytes.size()})) {
      return true;
    }
    failed_ = true;
    return false;
  }

  int bits_;
  bool inMemory_;
  bool failed_ = false;
  bool readFailed_ = false;
  std::vector<Bucket> memory_;
  TemporaryFile file_;
  std::array<Cached, 8> cache_{};
  Cached* last_ = nullptr;
  std::uint64_t uses_ = 0;
};

UidCounter::UidCounter(std::size_t heldInMemory)
    : heldInMemory_(heldInMemory), table_(std::make_unique<Table>(1, true)) {}

UidCounter::~UidCounter() = default;

// Adds `added` to the count of `hash` in `table`, taking it in where it is not yet, and gives the
// count; 0 when the table's file fails. A hash lies in the first bucket from its home on that
// has room, buckets being filled and never emptied.
std::uint32_t UidCounter::countIn(Table& table, std::uint64_t hash, std::uint32_t added,
                                  bool& isNew) {
  const std::uint64_t last = table.buckets() - 1;
  for (std::uint64_t index = table.home(hash);; index = (index + 1) & last) {
    Bucket* bucket = table.bucket(index);
    if (bucket == nullptr) return 0;
    for (std::size_t slot = 0; slot < bucket->used; ++slot) {
      if (bucket->hashes[slot] != hash) continue;
      bucket->counts[slot] += added;
      table.changed();
      return bucket->counts[slot];
    }
    if (bucket->used == kSlots) continue;
    bucket->hashes[bucket->used] = hash;
    bucket->counts[bucket->used] = added;
    ++bucket->used;
    table.changed();
    isNew = true;
    return added;
  }
}

std::uint32_t UidCounter::next(std::uint64_t hash) {
  if (failed_) return 0;
  bool isNew = false;
  const std::uint32_t count = countIn(*table_, hash, 1, isNew);
  if (table_->failed()) {
    fail(*table_);
    return 0;
  }
  // Three quarters full at the most, so that a hash is seldom far from its home.
  if (isNew && ++entries_ > table_->buckets() * kSlots / 4 * 3) grow();
  return count;
}

// Moves every hash to a table of twice the buckets, in the temporary file once it would take
// more memory than the bound. The old table is read in order, and a hash's home in the new one
// is twice its old home or the bucket after: the new buckets are filled nearly in order too, so
// that few buckets need be kept in memory for it.
void UidCounter::grow() {
  const int bits = table_->bits() + 1;
  const bool inMemory = (std::uint64_t{1} << bits) * sizeof(Bucket) <= heldInMemory_;
  auto bigger = std::make_unique<Table>(bits, inMemory);
  for (std::uint64_t index = 0; !bigger->failed() && index < table_->buckets(); ++index) {
    const Bucket* from = table_->bucket(index);
    if (from == nullptr) {
      fail(*table_);
      return;
    }
    const Bucket bucket = *from;
    for (std::size_t slot = 0; slot < bucket.used; ++slot) {
      bool isNew = false;
      countIn(*bigger, bucket.hashes[slot], bucket.counts[slot], isNew);
    }
  }
  if (bigger->failed()) {
    fail(*bigger);
    return;
  }
  table_ = std::move(bigger);
}

void UidCounter::fail(const Table& table) {
  failed_ = true;
  readFailed_ = table.readFailed();
  failure_ = table.failure();
}

}  // namespace pirsut
