#include "schedule/schedule_file.h"

#include <utility>

#include "schedule/line_encoding.h"

namespace pirsut {

void ByteBlock::resize(std::size_t size, std::size_t keep) {
  if (size == size_) return;
  std::unique_ptr<char[]> bytes{new char[size]};
  if (keep > 0) std::memcpy(bytes.get(), bytes_.get(), keep < size ? keep : size);
  bytes_ = std::move(bytes);
  size_ = size;
}

bool ScheduleFile::open(const std::string& path) {
  if (!file_.open(path)) return fail(file_);
  block_.resize(kBlockSize);
  if (!file_.rewind()) return readStream();
  source_ = &file_;
  watched_ = file_.isRegular();
  return reload();
}

bool ScheduleFile::reload() {
  identity_ = file_.identity();
  inMemory_ = false;
  if (!file_.rewind()) return fail(file_);
  block_.resize(kBlockSize);
  // A read that fails at once (some systems open what cannot be read) is a file that cannot
  // be opened.
  const std::ptrdiff_t count = file_.read(block_.data(), block_.size());
  if (count < 0) return fail(file_);
  end_ = static_cast<std::size_t>(count);
  // Whether a full block holds all of the file is known only once a read gives nothing more.
  char probe = 0;
  inMemory_ = end_ < block_.size() || file_.read(&probe, 1) == 0;
  if (!inMemory_) {
    file_.rewind();
    fill();
  }
  tellEncoding();
  startPass();
  return true;
}

bool ScheduleFile::fail(const InputFile& file, ScheduleFailure kind) {
  failure_ = file.failure();
  failureKind_ = kind;
  return false;
}

bool ScheduleFile::changedOnDisk() const { return watched_ && file_.identity() != identity_; }

// A pipe is read to its end at once: into memory while it fits, beyond that into a temporary
// file, so that memory stays bounded whatever comes down it.
bool ScheduleFile::readStream() {
  end_ = 0;
  for (;;) {
    if (end_ == block_.size()) {
      if (block_.size() >= kMemoryLimit && spilled_.openTemporary()) {
        return spillToTemporary();
      }
      // Straight to the limit: growing step by step would hold two copies at each step.
      block_.resize(block_.size() < kMemoryLimit ? kMemoryLimit : block_.size() * 2, end_);
    }
    const std::ptrdiff_t count = file_.read(block_.data() + end_, block_.size() - end_);
    if (count <= 0) {
      if (count < 0 && end_ == 0) return fail(file_);
      break;
    }
    end_ += static_cast<std::size_t>(count);
  }
  inMemory_ = true;
  tellEncoding();
  startPass();
  return true;
}

// Writes what memory holds, then the rest of the stream, into the temporary file, which every
// pass reads from then on.
bool ScheduleFile::spillToTemporary() {
  bool written = spilled_.write({block_.data(), end_});
  std::ptrdiff_t count = 0;
  block_.resize(kBlockSize);
  while (written && (count = file_.read(block_.data(), block_.size())) > 0) {
    written = spilled_.write({block_.data(), static_cast<std::size_t>(count)});
  }
  if (!written || !spilled_.rewind()) return fail(spilled_, ScheduleFailure::kCannotKeepCopy);
  source_ = &spilled_;
  inMemory_ = false;
  fill();
  tellEncoding();
  startPass();
  return true;
}

bool ScheduleFile::fill() {
  if (voting_) settleVoteWhenDecided();
  begin_ = 0;
  const std::ptrdiff_t count = source_->read(block_.data(), block_.size());
  end_ = count > 0 ? static_cast<std::size_t>(count) : 0;
  atEnd_ = end_ == 0;
  return !atEnd_;
}

// The encoding decides how records are searched and how entries are shown. It is the encoding
// of most lines, not that of the first byte that is not UTF-8: one line of another encoding, or
// one stray byte, leaves the rest of the file readable. A file held in memory is told at once. A
// larger one would cost a pass of its own, as much as a whole listing of a few days: its first
// block tells the encoding the first pass starts with, and that pass counts every line as it
// hands it out; the count settles the encoding, and a reader whose pass it changed reads again.
void ScheduleFile::tellEncoding() {
  startVote(inMemory_ ? end_ : source_->identity().size);
  const std::string_view block{block_.data(), end_};
  for (std::size_t at = 0; voting_ && at < block.size();) {
    const std::size_t feed = block.find('\n', at);
    if (feed == std::string_view::npos && !inMemory_) break;  // a line that goes on
    const std::size_t end = feed == std::string_view::npos ? block.size() : feed + 1;
    countVote(block.substr(at, end - at));
    settleVoteWhenDecided();
    at = end;
  }
  if (voting_ && inMemory_) settleVote();
  if (voting_) {
    encoding_ = utf8Lines_ > otherLines_ ? TextEncoding::kUtf8 : TextEncoding::kShiftJis;
  }
}

void ScheduleFile::settleEncoding() {
  std::string_view line;
  while (voting_ && nextLine(line)) {
  }
}

void ScheduleFile::startVote(std::uint64_t size) {
  voting_ = true;
  voteSize_ = size;
  voteRead_ = 0;
  utf8Lines_ = 0;
  otherLines_ = 0;
  markSkipped_ = false;
}

// The byte-order mark, which is valid UTF-8, belongs to the first line of a pass that skipped it.
LineBytes ScheduleFile::countMark(LineBytes bytes) {
  markSkipped_ = false;
  voteRead_ += kByteOrderMark.size();
  return bytes == LineBytes::kAscii ? LineBytes::kUtf8 : bytes;
}

// A line of ASCII alone reads the same in both encodings and is not counted. The count stops as
// soon as the lines still to come could no longer change its outcome: each of them takes a byte
// and, but the last, a line feed. This is looked at once a block, not at every line.
void ScheduleFile::settleVoteWhenDecided() {
  if (voteSize_ == 0) return;  // a size the system cannot tell: to the end
  const std::uint64_t most = voteRead_ < voteSize_ ? (voteSize_ - voteRead_ + 1) / 2 : 0;
  if (utf8Lines_ > otherLines_ + most || utf8Lines_ + most <= otherLines_) settleVote();
}

void ScheduleFile::settleVote() {
  voting_ = false;
  encoding_ = utf8Lines_ > otherLines_ ? TextEncoding::kUtf8 : TextEncoding::kShiftJis;
}

// A pass read from the disk reads the file as it is when the pass starts; one kept in memory
// is what the file was at its load, which `changedOnDisk` compares.
void ScheduleFile::startPass() {
  if (!inMemory_) {
    if (watched_) identity_ = file_.identity();
    source_->rewind();
    fill();
  }
  begin_ = 0;
  atEnd_ = end_ == 0;
  if (voting_) startVote(inMemory_ ? end_ : source_->identity().size);
  if (encoding_ == TextEncoding::kUtf8 && end_ >= kByteOrderMark.size() &&
      std::memcmp(block_.data(), kByteOrderMark.data(), kByteOrderMark.size()) == 0) {
    begin_ = kByteOrderMark.size();
    markSkipped_ = voting_;
  }
}

// The rest of the block holds no line feed: the line goes on in the next block, or ends the
// data.
bool ScheduleFile::nextLineAcrossBlocks(std::string_view& line) {
  spill_.clear();
  while (!atEnd_) {
    if (begin_ == end_) {
      if (inMemory_ || !fill()) break;
    }
    const char* start = block_.data() + begin_;
    const std::size_t size = end_ - begin_;
    const auto* feed = static_cast<const char*>(std::memchr(start, '\n', size));
    if (feed != nullptr) {
      const auto length = static_cast<std::size_t>(feed - start) + 1;
      begin_ += length;
      if (spill_.empty()) {
        line = {start, length};
      } else {
        spill_.append(start, length);
        line = spill_;
      }
      if (voting_) countVote(line);
      return true;
    }
    spill_.append(start, size);
    begin_ = end_;
  }
  atEnd_ = true;
  if (spill_.empty()) {
    if (voting_) settleVote();
    return false;
  }
  line = spill_;
  if (voting_) countVote(line);
  return true;
}

int ScheduleFile::close() {
  spilled_.close();
  return file_.close();
}

}  // namespace pirsut
