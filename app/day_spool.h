// The bytes kept for each of a run of days while a file is read, handed back day by day: what a
// pass over the schedule keeps of the entries of the days it lists.
#ifndef PIRSUT_APP_DAY_SPOOL_H_
#define PIRSUT_APP_DAY_SPOOL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/temporary_file.h"

namespace pirsut {

/// Keeps frames (runs of bytes that the caller makes and reads) for days 0 to `days` - 1, each
/// appended to the days it belongs to in any order, and hands each day's back in the order they
/// were appended. They go into blocks of a room of memory that each day takes as its frames come;
/// once none is left, the blocks of the days that hold the most go to the end of an unlinked
/// temporary file together, each day's as its next chunk there: a day's frames are its chunks,
/// then its blocks. Without a temporary file, or once it keeps track of as many chunks as it may,
/// the spool serves the first days whose frames fit and gives up the others (`served`).
class DaySpool {
 public:
  /// Bytes of the temporary file that a long frame was written to, to be chained to its days.
  struct Region {
    std::uint64_t offset;
    std::uint64_t length;
  };

  /// Hands the bytes of a day to the caller, who takes the whole frames at their start.
  class Reader {
   public:
    /// Takes the whole frames at the start of `bytes` and gives the bytes they take; where the
    /// first frame not taken is not whole in them, sets `needed` to its size.
    virtual std::size_t take(std::string_view bytes, std::size_t& needed) = 0;

   protected:
    ~Reader() = default;
  };

  /// The blocks, `blockSize` bytes each, lie in `room`, `held` bytes (at least one block) that
  /// outlive the spool. `mostChunks`: the most chunks of the temporary file it keeps track of.
  DaySpool(std::size_t days, std::size_t blockSize, std::size_t held, bool temporaryFile,
           std::size_t mostChunks, char* room);

  /// Keeps track of any number of chunks: where no later pass serves the days given up.
  void keepEveryChunk();

  bool temporaryAllowed() const { return temporaryAllowed_; }

  /// How many of the first days the spool serves: those from here on are given up.
  std::size_t served() const { return limit_; }

  /// Gives up day `day` and all after it: their frames are no longer kept.
  void giveUp(std::uint32_t day);

  /// Appends `frame` to day `day`, unless that is given up; the day may be given up meanwhile
  /// (so may later days) where the room is full and no temporary file may take what it holds.
  /// False when the temporary file cannot be made or written.
  [[nodiscard]] bool append(std::uint32_t day, std::string_view frame) {
    if (day >= limit_) return true;
    const std::uint32_t last = days_[day].lastBlock;
    if (last == kNoBlock || blockUsed_[last] + frame.size() > blockSize_) {
      return appendElsewhere(day, frame);
    }
    std::memcpy(blockAt(last) + blockUsed_[last], frame.data(), frame.size());
    blockUsed_[last] += static_cast<std::uint32_t>(frame.size());
    return true;
  }

  /// Where a frame of at most the size of the span can be made in place at the end of the day's
  /// frames, in its last block; empty where there is no such room. `madeInPlace` then appends
  /// the `size` bytes made at its start.
  std::span<char> roomInPlace(std::uint32_t day) {
    if (day >= limit_) return {};
    const std::uint32_t last = days_[day].lastBlock;
    if (last == kNoBlock) return {};
    return {blockAt(last) + blockUsed_[last], blockSize_ - blockUsed_[last]};
  }
  void madeInPlace(std::uint32_t day, std::size_t size) {
    blockUsed_[days_[day].lastBlock] += static_cast<std::uint32_t>(size);
  }

  /// Writes `bytes` of a long frame to the temporary file as part of `regions`, to be chained to
  /// its days once it is whole. False when the temporary file cannot be made or written.
  [[nodiscard]] bool stage(std::vector<Region>& regions, std::string_view bytes);
  /// Appends the long frame of `regions` to day `day`, unless it is given up (it is, where the
  /// spool may keep track of no more chunks). False as `stage` gives it.
  [[nodiscard]] bool chain(std::uint32_t day, const std::vector<Region>& regions);

  /// Writes what waits to go to the temporary file, once every frame is appended. False when
  /// that cannot be written.
  [[nodiscard]] bool finish();

  /// Hands the frames of day `day` to `reader`, in order: a block's bytes as they lie, what went
  /// to the temporary file read back through `readBack` in parts, each part starting at a frame
  /// and as large as the frame the reader needs. False when that cannot be read back.
  [[nodiscard]] bool read(std::uint32_t day, Reader& reader, std::string& readBack);

  /// Why the temporary file could not be made or written, once that failed.
  const std::string& temporaryFailure() const { return spill_.failure(); }

 private:
  static constexpr std::uint32_t kNoBlock = std::numeric_limits<std::uint32_t>::max();
  struct Day {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t firstBlock;
    std::uint32_t lastBlock;
    std::uint32_t blocks;
  };
  struct Chunk {
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t next;
  };
  // The blocks of a day on their way to the temporary file.
  struct Victim {
    std::uint32_t day;
    std::uint32_t first;
    std::uint32_t last;
  };

  char* blockAt(std::uint32_t block) { return blocks_ + std::size_t{block} * blockSize_; }
  [[nodiscard]] bool appendElsewhere(std::uint32_t day, std::string_view frame);
  [[nodiscard]] bool readChunk(const Chunk& chunk, Reader& reader, std::string& readBack);
  [[nodiscard]] bool takeBlock(std::uint32_t day, std::uint32_t& block);
  [[nodiscard]] bool spillVictims();
  void detach(std::uint32_t day);
  [[nodiscard]] bool writeVictims();
  void releaseBlocks(Day& day);
  [[nodiscard]] bool spillBlocks(std::uint32_t day);
  [[nodiscard]] bool spill(std::uint32_t day, std::string_view bytes);
  [[nodiscard]] bool stageBytes(std::string_view bytes);
  void link(std::uint32_t day, std::uint64_t offset, std::uint32_t length);
  [[nodiscard]] bool writeOut(std::string_view bytes);

  std::size_t blockSize_;
  std::size_t blockCount_;
  bool temporaryAllowed_;
  std::size_t mostChunks_;
  std::size_t limit_;  // the days from here on are given up
  std::vector<Day> days_;
  char* blocks_;                          // all the blocks, one after another
  std::vector<std::uint32_t> blockNext_;  // the next block of its day, or of those given back
  std::vector<std::uint32_t> blockUsed_;  // bytes of frames in each block
  std::uint32_t freeBlock_;               // the first of the blocks given back
  std::size_t fresh_ = 0;                 // blocks from here on were never used
  std::vector<Chunk> chunks_;
  std::vector<Victim> victims_;
  std::vector<std::uint32_t> holders_;    // the days that hold blocks, when some go
  std::vector<std::string_view> pieces_;  // the blocks of the victims, as they are written
  TemporaryFile spill_;
  std::string staged_;  // chunks not written yet
};

}  // namespace pirsut

#endif  // PIRSUT_APP_DAY_SPOOL_H_
