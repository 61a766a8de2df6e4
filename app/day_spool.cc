#include "app/day_spool.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pirsut {
namespace {

constexpr std::uint32_t kNoChunk = std::numeric_limits<std::uint32_t>::max();
// The chunks a spool keeps track of are made at once, up to this many (16 bytes each).
constexpr std::size_t kChunksAtOnce = std::size_t{64} * 1024;
// Chunks go to the temporary file together, in writes of about this size.
constexpr std::size_t kStagedWrite = std::size_t{64} * 1024;
// A long frame is written to the temporary file in regions of at most this size, each a chunk of
// every day it is chained to.
constexpr std::uint64_t kLongestRegion = std::uint64_t{1} << 30;
// Chunks are read back in parts of about this size.
constexpr std::size_t kReadWindow = std::size_t{64} * 1024;
// The part of the room that goes to the temporary file at a time, once it is full: 1 / this.
constexpr std::size_t kSpilledAtOnce = 4;

}  // namespace

DaySpool::DaySpool(std::size_t days, std::size_t blockSize, std::size_t held, bool temporaryFile,
                   std::size_t mostChunks, char* room)
    : blockSize_(blockSize),
      blockCount_(std::max<std::size_t>(held / blockSize, 1)),
      temporaryAllowed_(temporaryFile),
      mostChunks_(mostChunks),
      limit_(days),
      days_(days, Day{kNoChunk, kNoChunk, kNoBlock, kNoBlock, 0}),
      blocks_(room),
      blockNext_(blockCount_, kNoBlock),
      blockUsed_(blockCount_, 0),
      freeBlock_(kNoBlock) {}

void DaySpool::keepEveryChunk() { mostChunks_ = std::numeric_limits<std::size_t>::max(); }

bool DaySpool::read(std::uint32_t day, Reader& reader, std::string& readBack) {
  const Day& kept = days_[day];
  for (std::uint32_t at = kept.first; at != kNoChunk; at = chunks_[at].next) {
    if (!readChunk(chunks_[at], reader, readBack)) return false;
  }
  for (std::uint32_t block = kept.firstBlock; block != kNoBlock; block = blockNext_[block]) {
    std::size_t needed = 0;
    reader.take({blockAt(block), blockUsed_[block]}, needed);
  }
  return true;
}

// Reads a chunk back in parts, each frame whole.
bool DaySpool::readChunk(const Chunk& chunk, Reader& reader, std::string& readBack) {
  std::uint64_t offset = chunk.offset;
  std::uint64_t left = chunk.length;
  std::size_t held = 0;
  std::size_t needed = 0;
  while (left > 0) {
    const std::uint64_t most = held + left;
    const std::size_t window = std::max(kReadWindow, needed);
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(most, window));
    if (readBack.size() < wanted) readBack.resize(wanted);
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, readBack.size() - held));
    if (!spill_.readAt(offset, readBack.data() + held, count)) return false;
    offset += count;
    left -= count;
    held += count;
    needed = 0;
    const std::size_t used = reader.take({readBack.data(), held}, needed);
    std::memmove(readBack.data(), readBack.data() + used, held - used);
    held -= used;
  }
  return held == 0;
}

// The frame does not fit in the day's last block: it goes to a new one, or straight to the
// temporary file where it is larger than a block.
bool DaySpool::appendElsewhere(std::uint32_t day, std::string_view frame) {
  Day& kept = days_[day];
  if (frame.size() > blockSize_) {  // a frame larger than a block, after what the day holds
    if (!temporaryAllowed_ || chunks_.size() + 2 > mostChunks_) {
      giveUp(day);
      return true;
    }
    return spillBlocks(day) && spill(day, frame);
  }
  std::uint32_t block = kNoBlock;
  if (!takeBlock(day, block)) return false;
  if (block == kNoBlock) return true;  // the day is given up
  std::memcpy(blockAt(block), frame.data(), frame.size());
  blockUsed_[block] = static_cast<std::uint32_t>(frame.size());
  if (kept.lastBlock == kNoBlock) {
    kept.firstBlock = block;
  } else {
    blockNext_[kept.lastBlock] = block;
  }
  kept.lastBlock = block;
  ++kept.blocks;
  return true;
}

// Sets `block` to an empty block for day `day`: one never used or given back, else one that the
// blocks of days going to the temporary file give back; kNoBlock when the spool keeps track of as
// many chunks as it may, and gives up the day and all after it instead. False when the temporary
// file cannot be had.
bool DaySpool::takeBlock(std::uint32_t day, std::uint32_t& block) {
  if (freeBlock_ == kNoBlock && fresh_ == blockCount_) {
    if (!temporaryAllowed_) {
      // The room holds what it can: the last days give up their blocks, else this day, and the
      // spool serves the days before it.
      while (freeBlock_ == kNoBlock && limit_ > day + 1)
        giveUp(static_cast<std::uint32_t>(limit_ - 1));
      if (freeBlock_ == kNoBlock) {
        giveUp(day);
        block = kNoBlock;
        return true;
      }
    } else if (chunks_.size() >= mostChunks_) {
      giveUp(day);
      block = kNoBlock;
      return true;
    } else if (!spillVictims()) {
      return false;
    }
  }
  if (freeBlock_ != kNoBlock) {
    block = freeBlock_;
    freeBlock_ = blockNext_[block];
  } else {
    block = static_cast<std::uint32_t>(fresh_++);
  }
  blockNext_[block] = kNoBlock;
  return true;
}

// Sends the blocks of days to the temporary file, each day's as its next chunk, in one write of
// about a quarter of the room, and gives them back: the days that hold the most blocks, since the
// larger a chunk, the fewer there are to read back. Every block is held by some day.
bool DaySpool::spillVictims() {
  const std::size_t batch = std::max<std::size_t>(blockCount_ / kSpilledAtOnce, 1);
  const std::size_t room = mostChunks_ - chunks_.size();  // chunks the spool may still make
  holders_.clear();
  for (std::uint32_t day = 0; day < limit_; ++day) {
    if (days_[day].blocks != 0) holders_.push_back(day);
  }
  const auto more = [this](std::uint32_t a, std::uint32_t b) {
    return days_[a].blocks > days_[b].blocks || (days_[a].blocks == days_[b].blocks && a < b);
  };
  std::sort(holders_.begin(), holders_.end(), more);
  victims_.clear();
  std::size_t taken = 0;
  for (const std::uint32_t day : holders_) {
    if (taken >= batch || victims_.size() >= room) break;
    taken += days_[day].blocks;
    detach(day);
  }
  // Written in the days' order, in which they are read back.
  std::sort(victims_.begin(), victims_.end(),
            [](const Victim& a, const Victim& b) { return a.day < b.day; });
  return writeVictims();
}

// Takes the blocks of day `day` off it, to be written as its next chunk by writeVictims.
void DaySpool::detach(std::uint32_t day) {
  Day& kept = days_[day];
  victims_.push_back({day, kept.firstBlock, kept.lastBlock});
  kept.firstBlock = kept.lastBlock = kNoBlock;
  kept.blocks = 0;
}

// Writes the blocks of the days detached, straight from the blocks, after what is written and
// staged, links each day's as its next chunk and gives the blocks back.
bool DaySpool::writeVictims() {
  if (!finish()) return false;
  pieces_.clear();
  for (const Victim& victim : victims_) {
    for (std::uint32_t block = victim.first; block != kNoBlock; block = blockNext_[block]) {
      pieces_.emplace_back(blockAt(block), blockUsed_[block]);
    }
  }
  std::uint64_t offset = spill_.size();
  if (!(spill_.isOpen() || spill_.create()) || !spill_.appendAll(pieces_)) return false;
  for (const Victim& victim : victims_) {
    std::uint64_t length = 0;
    for (std::uint32_t block = victim.first; block != kNoBlock; block = blockNext_[block]) {
      length += blockUsed_[block];
    }
    const Day& kept = days_[victim.day];
    const Chunk* last = kept.last == kNoChunk ? nullptr : &chunks_[kept.last];
    if (last != nullptr && last->offset + last->length == offset &&
        last->length + length <= std::numeric_limits<std::uint32_t>::max()) {
      chunks_[kept.last].length += static_cast<std::uint32_t>(length);  // right after its last
    } else {
      link(victim.day, offset, static_cast<std::uint32_t>(length));
    }
    offset += length;
    blockNext_[victim.last] = freeBlock_;
    freeBlock_ = victim.first;
  }
  victims_.clear();
  return true;
}

void DaySpool::giveUp(std::uint32_t day) {
  if (day >= limit_) return;
  limit_ = day;
  for (std::size_t at = day; at < days_.size(); ++at) releaseBlocks(days_[at]);
}

void DaySpool::releaseBlocks(Day& day) {
  if (day.firstBlock == kNoBlock) return;
  blockNext_[day.lastBlock] = freeBlock_;
  freeBlock_ = day.firstBlock;
  day.firstBlock = day.lastBlock = kNoBlock;
  day.blocks = 0;
}

// Sends the blocks of day `day` to the temporary file, as its next chunk, and gives them back.
// The spool must keep track of one more chunk.
bool DaySpool::spillBlocks(std::uint32_t day) {
  if (days_[day].firstBlock == kNoBlock) return true;
  if (!temporaryAllowed_) return false;
  victims_.clear();
  detach(day);
  return writeVictims();
}

// Adds `bytes` as the next chunk of day `day`, at the end of what is written and staged. False
// when the temporary file cannot be had. The spool must keep track of one more chunk.
bool DaySpool::spill(std::uint32_t day, std::string_view bytes) {
  if (!temporaryAllowed_) return false;
  const std::uint64_t offset = spill_.size() + staged_.size();
  if (!stageBytes(bytes)) return false;
  link(day, offset, static_cast<std::uint32_t>(bytes.size()));
  return true;
}

bool DaySpool::stage(std::vector<Region>& regions, std::string_view bytes) {
  const std::uint64_t offset = spill_.size() + staged_.size();
  if (regions.empty() || regions.back().length + bytes.size() > kLongestRegion ||
      regions.back().offset + regions.back().length != offset) {
    regions.push_back({offset, 0});
  }
  regions.back().length += bytes.size();
  return stageBytes(bytes);
}

bool DaySpool::chain(std::uint32_t day, const std::vector<Region>& regions) {
  if (day >= limit_) return true;
  if (chunks_.size() + regions.size() + 1 > mostChunks_) {
    giveUp(day);
    return true;
  }
  if (!spillBlocks(day)) return false;
  for (const Region& region : regions) {
    link(day, region.offset, static_cast<std::uint32_t>(region.length));
  }
  return true;
}

// Appends `bytes` to what is written and staged.
bool DaySpool::stageBytes(std::string_view bytes) {
  if (staged_.size() + bytes.size() > kStagedWrite && !finish()) return false;
  if (bytes.size() >= kStagedWrite) return writeOut(bytes);
  staged_.append(bytes);
  return true;
}

// Adds the bytes at `offset` as the next chunk of day `day`.
void DaySpool::link(std::uint32_t day, std::uint64_t offset, std::uint32_t length) {
  // Made once at its largest, touched as it fills: growing it would copy it, twice the memory.
  if (chunks_.empty()) chunks_.reserve(std::min(mostChunks_, kChunksAtOnce));
  Day& kept = days_[day];
  const auto chunk = static_cast<std::uint32_t>(chunks_.size());
  chunks_.push_back({offset, length, kNoChunk});
  if (kept.last == kNoChunk) {
    kept.first = chunk;
  } else {
    chunks_[kept.last].next = chunk;
  }
  kept.last = chunk;
}

bool DaySpool::writeOut(std::string_view bytes) {
  return (spill_.isOpen() || spill_.create()) && spill_.append(bytes);
}

bool DaySpool::finish() {
  if (staged_.empty()) return true;
  const bool written = writeOut(staged_);
  staged_.clear();
  return written;
}

}  // namespace pirsut
