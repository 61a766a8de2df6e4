#include "app/uid_counter.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "terminal/temporary_file.h"

namespace pirsut {
namespace {

constexpr std::uint32_t kFree = 0;
constexpr std::uint32_t kNew = 1;
constexpr std::uint32_t kInFile = 2;

// The counts that wait in memory: a table of 64 Ki entries (1 MiB), written out half full.
constexpr int kWaitingBits = 16;
constexpr std::size_t kMostWaiting = (std::size_t{1} << kWaitingBits) / 2;
// The filter: 8 Mi bits (1 MiB), two of them set for each hash. Of a million hashes in the file,
// a new one is looked for there about one time in twenty.
constexpr int kFilterBits = 23;
// Buckets read and written at a time by a sweep over the file.
constexpr std::uint64_t kSweepBuckets = 64;

// Places derived from a hash, each from other bits of it.
std::uint64_t place(std::uint64_t hash, std::uint64_t factor, int bits) {
  return (hash * factor) >> (64 - bits);
}
constexpr std::uint64_t kFirstFactor = 0x9e3779b97f4a7c15u;
constexpr std::uint64_t kSecondFactor = 0xc2b2ae3d27d4eb4fu;

}  // namespace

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

  bool inMemory() const { return inMemory_; }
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
    if (victim->lastUse != 0 && victim->changed && !write(victim->index, {&victim->bucket, 1})) {
      return nullptr;
    }
    if (!read(index, {&victim->bucket, 1})) return nullptr;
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

  // Writes the changed buckets kept in memory and forgets them all, for a sweep.
  bool writeCached() {
    for (Cached& cached : cache_) {
      if (cached.lastUse != 0 && cached.changed && !write(cached.index, {&cached.bucket, 1})) {
        return false;
      }
      cached = Cached{};
    }
    return true;
  }

  // Reads the buckets from `first` on into `into`; those never written are empty.
  bool read(std::uint64_t first, std::span<Bucket> into) {
    const std::uint64_t offset = first * sizeof(Bucket);
    const std::size_t size = into.size() * sizeof(Bucket);
    const std::size_t held =
        offset >= file_.size()
            ? 0
            : static_cast<std::size_t>(std::min<std::uint64_t>(size, file_.size() - offset));
    bytes_.resize(size);
    if (held > 0 && !file_.readAt(offset, bytes_.data(), held)) {
      failed_ = readFailed_ = true;
      return false;
    }
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(held), bytes_.end(), '\0');
    std::memcpy(into.data(), bytes_.data(), size);
    return true;
  }

  // Writes `buckets` from `first` on.
  bool write(std::uint64_t first, std::span<const Bucket> buckets) {
    bytes_.resize(buckets.size() * sizeof(Bucket));
    std::memcpy(bytes_.data(), buckets.data(), bytes_.size());
    if (file_.writeAt(first * sizeof(Bucket), std::string_view{bytes_.data(), bytes_.size()})) {
      return true;
    }
    failed_ = true;
    return false;
  }

 private:
  int bits_;
  bool inMemory_;
  bool failed_ = false;
  bool readFailed_ = false;
  std::vector<Bucket> memory_;
  TemporaryFile file_;
  std::array<Cached, 8> cache_{};
  Cached* last_ = nullptr;
  std::uint64_t uses_ = 0;
  std::vector<char> bytes_;  // what goes to the file or comes from it
};

UidCounter::UidCounter(std::size_t heldInMemory)
    : heldInMemory_(heldInMemory), table_(std::make_unique<Table>(1, true)) {}

UidCounter::~UidCounter() = default;

// Adds `added` to the count of `hash` in `table`, taking it in where it is not yet, and gives the
// count; 0 when the table's file fails. A hash lies in the first bucket from its home on that
// had room when it came, buckets being filled and never emptied: a look for it ends at the first
// bucket with room.
std::uint32_t UidCounter::countIn(Table& table, std::uint64_t hash, std::uint32_t added,
                                  bool& isNew) {
  const std::uint64_t last = table.buckets() - 1;
  for (std::uint64_t index = table.home(hash);; index = (index + 1) & last) {
    Bucket* bucket = table.bucket(index);
    if (bucket == nullptr) return 0;
    for (std::size_t slot = 0; slot < bucket->used; ++slot) {
      if (bucket->hashes[slot] != hash) continue;
      if (added == 0) return bucket->counts[slot];
      bucket->counts[slot] += added;
      table.changed();
      return bucket->counts[slot];
    }
    if (bucket->used == kSlots) continue;
    if (added == 0) return 0;
    bucket->hashes[bucket->used] = hash;
    bucket->counts[bucket->used] = added;
    ++bucket->used;
    table.changed();
    isNew = true;
    return added;
  }
}

// Sets the count of the waiting hash in `bucket` where it lies there or the bucket has room for
// it; false where the look goes on in the next bucket.
bool UidCounter::setIn(Bucket& bucket, const Waiting& waiting) {
  for (std::size_t slot = 0; slot < bucket.used; ++slot) {
    if (bucket.hashes[slot] != waiting.hash) continue;
    bucket.counts[slot] = waiting.count;
    return true;
  }
  if (bucket.used == kSlots) return false;
  bucket.hashes[bucket.used] = waiting.hash;
  bucket.counts[bucket.used] = waiting.count;
  ++bucket.used;
  return true;
}

std::uint32_t UidCounter::next(std::uint64_t hash) {
  if (failed_) return 0;
  if (!table_->inMemory()) return nextInFile(hash);
  bool isNew = false;
  const std::uint32_t count = countIn(*table_, hash, 1, isNew);
  // Three quarters full at the most, so that a hash is seldom far from its home.
  if (isNew && ++entries_ > table_->buckets() * kSlots / 4 * 3) grow();
  return count;
}

std::uint32_t UidCounter::nextInFile(std::uint64_t hash) {
  const std::size_t last = waiting_.size() - 1;
  std::size_t index = static_cast<std::size_t>(place(hash, kFirstFactor, kWaitingBits));
  while (waiting_[index].state != kFree && waiting_[index].hash != hash) {
    index = (index + 1) & last;
  }
  Waiting& waiting = waiting_[index];
  if (waiting.state != kFree) return ++waiting.count;
  std::uint32_t before = 0;
  if (mayBeInFile(hash)) {
    bool isNew = false;
    before = countIn(*table_, hash, 0, isNew);
    if (table_->failed()) {
      fail(*table_);
      return 0;
    }
  }
  waiting = {hash, before + 1, before == 0 ? kNew : kInFile};
  addToFilter(hash);
  ++waitingUsed_;
  waitingNew_ += before == 0 ? 1 : 0;
  const std::uint32_t count = waiting.count;
  if (waitingUsed_ == kMostWaiting) writeWaiting();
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
  const bool intoFile = !inMemory && waiting_.empty();
  if (intoFile) filter_.resize((std::size_t{1} << kFilterBits) / 64);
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
      if (!inMemory) addToFilter(bucket.hashes[slot]);
    }
  }
  if (bigger->failed() || !bigger->writeCached()) {
    fail(*bigger);
    return;
  }
  table_ = std::move(bigger);
  // Made once the table in memory is gone, so that the two never take memory at once.
  if (intoFile) waiting_.resize(std::size_t{1} << kWaitingBits);
}

// Writes the waiting counts to the file, in the order of their homes, and forgets them.
void UidCounter::writeWaiting() {
  while (entries_ + waitingNew_ > table_->buckets() * kSlots / 4 * 3) {
    grow();
    if (failed_) return;
  }
  const auto end = std::partition(waiting_.begin(), waiting_.end(),
                                  [](const Waiting& waiting) { return waiting.state != kFree; });
  std::sort(waiting_.begin(), end, [this](const Waiting& a, const Waiting& b) {
    return table_->home(a.hash) < table_->home(b.hash);
  });
  if (!table_->writeCached() || !sweep({waiting_.begin(), end}) || !table_->writeCached()) {
    fail(*table_);
    return;
  }
  entries_ += waitingNew_;
  std::fill(waiting_.begin(), waiting_.end(), Waiting{});
  waitingNew_ = waitingUsed_ = 0;
}

// Sets the counts of `waiting` (in the order of their homes) in the file, a run of buckets at a
// time: each from its home on, where a bucket is full on in the next run, and past the last
// bucket on from the first, as a look for it goes.
bool UidCounter::sweep(std::span<Waiting> waiting) {
  Table& table = *table_;
  std::vector<Bucket> run(kSweepBuckets);
  std::vector<Waiting> goingOn;  // from the run before
  std::vector<Waiting> stillGoingOn;
  std::size_t at = 0;
  for (std::uint64_t first = 0; first < table.buckets(); first += kSweepBuckets) {
    const std::uint64_t end = std::min(first + kSweepBuckets, table.buckets());
    if (goingOn.empty() && (at == waiting.size() || table.home(waiting[at].hash) >= end)) {
      continue;
    }
    const std::span<Bucket> buckets{run.data(), static_cast<std::size_t>(end - first)};
    if (!table.read(first, buckets)) return false;
    stillGoingOn.clear();
    const auto set = [&](const Waiting& one, std::uint64_t from) {
      for (std::uint64_t index = from; index < end; ++index) {
        if (setIn(buckets[static_cast<std::size_t>(index - first)], one)) return;
      }
      stillGoingOn.push_back(one);
    };
    for (const Waiting& one : goingOn) set(one, first);
    for (; at < waiting.size() && table.home(waiting[at].hash) < end; ++at) {
      set(waiting[at], table.home(waiting[at].hash));
    }
    if (!table.write(first, buckets)) return false;
    std::swap(goingOn, stillGoingOn);
  }
  for (const Waiting& one : goingOn) {
    for (std::uint64_t index = 0;; ++index) {
      Bucket* bucket = table.bucket(index);
      if (bucket == nullptr) return false;
      if (!setIn(*bucket, one)) continue;
      table.changed();
      break;
    }
  }
  return true;
}

void UidCounter::addToFilter(std::uint64_t hash) {
  for (const std::uint64_t factor : {kFirstFactor, kSecondFactor}) {
    const std::uint64_t bit = place(hash, factor, kFilterBits);
    filter_[static_cast<std::size_t>(bit / 64)] |= std::uint64_t{1} << (bit % 64);
  }
}

bool UidCounter::mayBeInFile(std::uint64_t hash) const {
  for (const std::uint64_t factor : {kFirstFactor, kSecondFactor}) {
    const std::uint64_t bit = place(hash, factor, kFilterBits);
    if ((filter_[static_cast<std::size_t>(bit / 64)] & (std::uint64_t{1} << (bit % 64))) == 0) {
      return false;
    }
  }
  return true;
}

void UidCounter::fail(const Table& table) {
  failed_ = true;
  readFailed_ = table.readFailed();
  failure_ = table.failure();
}

}  // namespace pirsut
