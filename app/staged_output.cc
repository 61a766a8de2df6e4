/*
 * Bytes are kept as frames, a head and then the content, in one run of offsets that starts in the
 * temporary file and goes on in the memory tail. Ranges of those offsets say what is written and
 * in which order, apart from the order of holding. Writing out walks each range frame by frame
 * through a read window, then drops everything. After a spill fails, holding, listing and dropping
 * from an offset do nothing.
 */
#include "app/staged_output.h"

#include <algorithm>
#include <cstring>

#include "terminal/console.h"

namespace pirsut {
namespace {

using FrameLength = std::uint32_t;
// One byte of kind and four of length, so a frame of 10 bytes takes 15.
constexpr std::size_t kFrameHead = 1 + sizeof(FrameLength);
// Once bytes go to the temporary file, they go in writes of about this size.
constexpr std::size_t kWriteSize = std::size_t{64} * 1024;
// Frames are read back in parts of about this size.
constexpr std::size_t kReadWindow = std::size_t{256} * 1024;

}  // namespace

void StagedOutput::hold(std::string_view bytes, Kind kind) {
  if (failed_) return;
  const auto length = static_cast<FrameLength>(bytes.size());
  char head[kFrameHead];
  head[0] = static_cast<char>(kind);
  std::memcpy(head + 1, &length, sizeof length);
  tail_.append(head, kFrameHead);
  tail_.append(bytes);
  // The limit falls from 1 MiB to 64 KiB once the file is open. Moving the tail to the file leaves
  // offsets already given out by end() valid.
  const std::size_t most = spill_.isOpen() ? kWriteSize : kHeldInMemory;
  if (tail_.size() <= most) return;
  if ((!spill_.isOpen() && !spill_.create()) || !spill_.append(tail_)) {
    failed_ = true;
    failure_ = spill_.failure();
    spill_.close();
    listed_.clear();
  }
  tail_.clear();
}

void StagedOutput::add(std::string_view bytes, Kind kind) {
  const std::uint64_t from = end();
  hold(bytes, kind);
  list(from, end());
}

void StagedOutput::addAside(std::string_view bytes, Kind kind) { hold(bytes, kind); }

void StagedOutput::list(std::uint64_t from, std::uint64_t to) {
  if (failed_ || from == to) return;
  // Ranges that touch become one: 0 to 15, then 15 to 40, is kept as 0 to 40. Listing 0 to 15
  // again adds a second range, so it is written twice.
  if (!listed_.empty() && listed_.back().to == from) {
    listed_.back().to = to;
  } else {
    listed_.push_back({from, to});
  }
}

void StagedOutput::dropFrom(std::uint64_t from) {
  if (failed_) return;
  // With 100 bytes in the file, dropping from 130 keeps 30 bytes of the tail.
  if (from >= spill_.size()) {
    tail_.resize(static_cast<std::size_t>(from - spill_.size()));
  } else {
    tail_.clear();
    spill_.dropFrom(from);
  }
}

void StagedOutput::clear() {
  tail_.clear();
  spill_.close();
  listed_.clear();
  window_.clear();
  window_.shrink_to_fit();
}

// Makes the window hold the `size` bytes at `at`.
bool StagedOutput::read(std::uint64_t at, std::size_t size) {
  if (at >= windowStart_ && at + size <= windowStart_ + window_.size()) return true;
  const std::uint64_t spilled = spill_.size();
  const std::uint64_t held = end();
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(held - at, std::max(size, kReadWindow)));
  window_.resize(wanted);
  windowStart_ = at;
  std::size_t done = 0;
  if (at < spilled) {
    done = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, spilled - at));
    if (!spill_.readAt(at, window_.data(), done)) return false;
  }
  // A window may straddle both stores: with 100 bytes spilled, 30 wanted at 90 take 10 from the
  // file and 20 from the tail's start.
  if (done < wanted) {
    const auto from = static_cast<std::size_t>(at + done - spilled);
    std::memcpy(window_.data() + done, tail_.data() + from, wanted - done);
  }
  return size <= wanted;
}

bool StagedOutput::writeOut() {
  bool readBack = true;
  window_.clear();
  windowStart_ = 0;
  for (const Range& range : listed_) {
    for (std::uint64_t at = range.from; readBack && at < range.to;) {
      FrameLength length = 0;
      readBack = read(at, kFrameHead);
      if (!readBack) break;
      const char* head = window_.data() + (at - windowStart_);
      const auto kind = static_cast<Kind>(head[0]);
      // The length is copied out first because the next read may refill the window, leaving the
      // head pointer stale.
      std::memcpy(&length, head + 1, sizeof length);
      readBack = read(at, kFrameHead + length);
      if (!readBack) break;
      const std::string_view bytes{window_.data() + (at - windowStart_) + kFrameHead, length};
      switch (kind) {
        case Kind::kShiftJisText:
          writeText(bytes, TextEncoding::kShiftJis);
          break;
        case Kind::kUtf8Text:
          writeText(bytes, TextEncoding::kUtf8);
          break;
        case Kind::kBytes:
          writeBytes(bytes);
          break;
      }
      at += kFrameHead + length;
    }
  }
  clear();
  return readBack;
}

}  // namespace pirsut
