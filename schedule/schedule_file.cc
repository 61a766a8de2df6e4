#include "schedule/schedule_file.h"

#include <utility>

#include "schedule/encoding_vote.h"

namespace pirsut {

void ByteBlock::resize(std::size_t size, std::size_t keep) {
  if (size == size_) return;
  std::unique_ptr<char[]> bytes{new char[size]};
  if (keep > 0) std::memcpy(bytes.get(), bytes_.get(), keep < size ? keep : size);
  bytes_ = std::move(bytes);
  size_ = size;
}

bool ScheduleFile::open(const std::string& path) {
  path_ = path;
  readFailed_ = false;
  if (!file_.open(path)) return fail(file_);
  block_.resize(kBlockSize);
  if (!file_.rewind()) {
    watched_ = false;
    return readStream();
  }
  source_ = &file_;
  watched_ = file_.isRegular();
  return load();
}

bool ScheduleFile::reload() {
  // The path may name another file now; where it names none, the open one is read again.
  readFailed_ = false;
  const FileIdentity named = pathIdentity(path_);
  if (named != FileIdentity{} && named != file_.identity()) {
    InputFile renamed;
    if (renamed.open(path_) && renamed.rewind()) {
      static_cast<void>(file_.close());
      if (!file_.open(path_)) return fail(file_);
    }
  }
  return load();
}

// Reads the first block of the file; a file that fits in it is kept there.
bool ScheduleFile::load() {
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
  const std::ptrdiff_t more = end_ < block_.size() ? 0 : file_.read(&probe, 1);
  if (more < 0) {
    readFailed_ = true;
    return fail(file_);
  }
  inMemory_ = more == 0;
  return decideEncoding();
}

bool ScheduleFile::fail(const InputFile& file, ScheduleFailure kind) {
  failure_ = file.failure();
  failureKind_ = kind;
  return false;
}

bool ScheduleFile::changedOnDisk() const {
  if (!watched_) return false;
  if (file_.identity() != identity_) return true;
  const FileIdentity named = pathIdentity(path_);
  return named != FileIdentity{} && named != identity_;
}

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
    if (count == 0) break;
    if (count < 0) {
      readFailed_ = end_ > 0;
      return fail(file_);
    }
    end_ += static_cast<std::size_t>(count);
  }
  inMemory_ = true;
  return decideEncoding();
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
  if (count < 0) {
    readFailed_ = true;
    return fail(file_);
  }
  if (!written || !spilled_.rewind()) return fail(spilled_, ScheduleFailure::kCannotKeepCopy);
  source_ = &spilled_;
  inMemory_ = false;
  return decideEncoding();
}

bool ScheduleFile::fill() {
  begin_ = 0;
  const std::ptrdiff_t count = source_->read(block_.data(), block_.size());
  end_ = count > 0 ? static_cast<std::size_t>(count) : 0;
  atEnd_ = end_ == 0;
  if (count < 0) {
    readFailed_ = true;
    fail(*source_);
  }
  return !atEnd_;
}

// A pass of its own over the lines as they are, the byte-order mark with the first, for as long
// as the vote is open: a file held in memory costs no read, and most larger ones are decided
// within their first block.
bool ScheduleFile::decideEncoding() {
  EncodingVote vote(inMemory_ ? end_ : source_->identity().size);
  encoding_ = TextEncoding::kShiftJis;  // no byte-order mark is skipped in this pass
  rewindData();
  std::string_view line;
  while (!vote.decided() && nextLine(line)) vote.count(line);
  if (readFailed_) return false;
  encoding_ = vote.outcome();
  startPass();
  return true;
}

void ScheduleFile::rewindData() {
  if (!inMemory_) {
    if (!source_->rewind()) {
      readFailed_ = true;
      fail(*source_);
    }
    fill();
  }
  begin_ = 0;
  atEnd_ = end_ == 0;
}

void ScheduleFile::startPass() {
  readFailed_ = false;
  rewindData();
  if (encoding_ == TextEncoding::kUtf8 && end_ >= kByteOrderMark.size() &&
      std::memcmp(block_.data(), kByteOrderMark.data(), kByteOrderMark.size()) == 0) {
    begin_ = kByteOrderMark.size();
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
      return true;
    }
    spill_.append(start, size);
    begin_ = end_;
  }
  atEnd_ = true;
  if (spill_.empty() || readFailed_) return false;
  line = spill_;
  return true;
}

int ScheduleFile::close() {
  static_cast<void>(spilled_.close());
  return file_.close();
}

}  // namespace pirsut
