// Reading the schedule file line by line, a fresh pass at every rewind.
//
// A file that can be rewound is read again from its first byte for every pass, holding no more
// than a block and the current line. One that cannot (a pipe) is read once, whole, and each pass
// goes over that copy.
#ifndef PIRSUT_TERMINAL_FILES_H_
#define PIRSUT_TERMINAL_FILES_H_

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/encoding.h"

namespace pirsut {

/// A schedule file open for reading in binary mode: carriage returns, byte 26 and zero bytes
/// are data like any other byte.
class ScheduleFile {
 public:
  ScheduleFile() = default;
  ScheduleFile(const ScheduleFile&) = delete;
  ScheduleFile& operator=(const ScheduleFile&) = delete;
  ~ScheduleFile();

  /// Opens `path` and tells its encoding. False when it cannot be opened or read (a missing
  /// file, no access, a directory, an empty name).
  bool open(const std::string& path);

  /// UTF-8 when the file is valid UTF-8 throughout and holds a character of more than one byte;
  /// otherwise Shift_JIS.
  TextEncoding encoding() const { return encoding_; }

  /// Sets `line` to the next line, its line feed included (the last line of a file may have
  /// none), whatever its length; a UTF-8 byte-order mark at the start of the file is not part of
  /// the first line. The view holds until the next call. False at the end of the data, and when
  /// a read fails.
  bool nextLine(std::string_view& line) {
    // Called for every line of every pass: a line that lies whole in the block is found here,
    // inline in the caller's loop.
    if (begin_ < end_) {
      const char* start = block_.data() + begin_;
      if (const void* feed = std::memchr(start, '\n', end_ - begin_)) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
        begin_ += length;
        line = {start, length};
        return true;
      }
    }
    return nextLineAcrossBlocks(line);
  }

  /// Goes back to the start, so the next pass reads the whole file again.
  void rewind();

  /// Closes the file: 0 when that succeeds, -1 when it fails.
  int close();

 private:
  bool fill();
  bool readWhole();
  void tellEncoding();
  void startPass();
  bool nextLineAcrossBlocks(std::string_view& line);

  std::FILE* file_ = nullptr;
  std::vector<char> block_;  // the stream's buffer: whole blocks are read straight into it
  std::size_t begin_ = 0;    // first byte of the block not yet handed out
  std::size_t end_ = 0;      // end of the valid bytes in the block
  std::string spill_;        // a line that spans blocks is gathered here
  bool atEnd_ = false;
  bool inMemory_ = false;  // the block holds the whole file, and is never read again
  TextEncoding encoding_ = TextEncoding::kShiftJis;
};

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_FILES_H_
