#include "terminal/files.h"

#include <cstring>

namespace pirsut {
namespace {

// At least 65535 bytes, so a small schedule file is read in one go.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

}  // namespace

ScheduleFile::~ScheduleFile() { close(); }

bool ScheduleFile::open(const std::string& path) {
  if (path.empty()) return false;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  // Our own block is the buffer; the stream would only copy through a second one.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  block_.resize(kBlockSize);
  inMemory_ = std::fseek(file_, 0, SEEK_SET) != 0;
  // Some systems open a directory for reading and fail only at the first read.
  const bool readable = inMemory_ ? readWhole() : (fill() || std::ferror(file_) == 0);
  if (!readable) {
    close();
    return false;
  }
  tellEncoding();
  startPass();
  return true;
}

bool ScheduleFile::fill() {
  begin_ = 0;
  end_ = std::fread(block_.data(), 1, block_.size(), file_);
  atEnd_ = end_ == 0;
  return !atEnd_;
}

bool ScheduleFile::readWhole() {
  end_ = 0;
  for (;;) {
    if (end_ == block_.size()) block_.resize(block_.size() * 2);
    const std::size_t count = std::fread(block_.data() + end_, 1, block_.size() - end_, file_);
    end_ += count;
    if (count == 0) return std::ferror(file_) == 0 || end_ > 0;
  }
}

// One pass over the file before the first: the encoding decides how its records are searched
// and how its entries are shown.
void ScheduleFile::tellEncoding() {
  Utf8Scan scan;
  if (inMemory_) {
    scan.feed({block_.data(), end_});
  } else {
    do {
      scan.feed({block_.data(), end_});
    } while (fill());
    std::rewind(file_);
    fill();
  }
  encoding_ = scan.valid() && scan.sawMultibyte() ? TextEncoding::kUtf8 : TextEncoding::kShiftJis;
}

void ScheduleFile::startPass() {
  begin_ = 0;
  atEnd_ = end_ == 0;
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
  if (spill_.empty()) return false;
  line = spill_;
  return true;
}

void ScheduleFile::rewind() {
  if (file_ == nullptr) return;
  if (!inMemory_) {
    std::rewind(file_);
    fill();
  }
  startPass();
}

int ScheduleFile::close() {
  if (file_ == nullptr) return 0;
  const int result = std::fclose(file_);
  file_ = nullptr;
  return result == 0 ? 0 : -1;
}

}  // namespace pirsut
