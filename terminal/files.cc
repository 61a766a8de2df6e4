#include "terminal/files.h"

#include <cstring>

namespace pirsut {
namespace {

// At least 65535 bytes, so a small schedule file is read in one go.
constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

ScheduleFile::~ScheduleFile() { close(); }

bool ScheduleFile::open(const std::string& path) {
  if (path.empty()) return false;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  // Our own block is the buffer; the stream would only copy through a second one.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  block_.resize(kBlockSize);
  // Some systems open a directory for reading and fail only at the first read.
  if (!fill() && std::ferror(file_) != 0) {
    close();
    return false;
  }
  return true;
}

bool ScheduleFile::fill() {
  begin_ = 0;
  end_ = std::fread(block_.data(), 1, block_.size(), file_);
  atEnd_ = end_ == 0;
  return !atEnd_;
}

// The rest of the block holds no line feed: the line goes on in the next block, or ends the
// data.
bool ScheduleFile::nextLineAcrossBlocks(std::string_view& line) {
  spill_.clear();
  while (!atEnd_) {
    if (begin_ == end_) {
      if (!fill()) break;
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
  if (spill_.empty()) return false;
  line = spill_;
  return true;
}

void ScheduleFile::rewind() {
  if (file_ == nullptr) return;
  std::rewind(file_);
  begin_ = end_ = 0;
  atEnd_ = false;
}

int ScheduleFile::close() {
  if (file_ == nullptr) return 0;
  const int result = std::fclose(file_);
  file_ = nullptr;
  return result == 0 ? 0 : -1;
}

}  // namespace pirsut
