// Reading the schedule file line by line, a fresh pass from its first line whenever asked.
//
// A regular file is read from the disk at every pass, holding no more than a block and the
// current line; one that fits in a block is kept in memory across passes for as long as it does
// not change on the disk. A file that cannot be read twice (a pipe, a terminal) is read once:
// into memory up to kMemoryLimit bytes, the rest of it, with what came before, into a temporary
// file without a name, which every later pass reads.
#ifndef PIRSUT_SCHEDULE_SCHEDULE_FILE_H_
#define PIRSUT_SCHEDULE_SCHEDULE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "schedule/line_encoding.h"
#include "terminal/files.h"
#include "text/encoding.h"

namespace pirsut {

/// Bytes that are left as they are when they are made, so that memory a read never reaches is
/// never touched.
class ByteBlock {
 public:
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  /// Makes room for `size` bytes, keeping the first `keep` of those held now.
  void resize(std::size_t size, std::size_t keep = 0);

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

/// Why a schedule file could not be had.
enum class ScheduleFailure {
  kCannotOpen,      ///< the file cannot be opened or read
  kCannotKeepCopy,  ///< a file that cannot be read twice cannot be copied to a temporary file
};

class ScheduleFile {
 public:
  /// Bytes read from the disk at a time, and the largest file kept in memory across passes.
  static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
  /// The most of a file that cannot be read twice that is held in memory.
  static constexpr std::size_t kMemoryLimit = std::size_t{4} * 1024 * 1024;

  /// Opens `path`, tells its encoding and gets ready for the first pass. False when it cannot
  /// be opened or read (a missing file, no access, a directory, an empty name); `failure` then
  /// says why.
  bool open(const std::string& path);

  /// Why the last `open` or `reload` gave false, in the system's words ("No such file or
  /// directory").
  const std::string& failure() const { return failure_; }

  /// What failed in the last `open` or `reload` that gave false.
  ScheduleFailure failureKind() const { return failureKind_; }

  /// UTF-8 when, of the lines that hold a byte above 127, more are valid UTF-8 than are not;
  /// otherwise Shift_JIS. A file larger than a block is told by the first pass that reads it
  /// whole (or far enough that the rest cannot change it): until then this is what its first
  /// block tells, and a pass whose end finds `encoding()` changed must be read again.
  TextEncoding encoding() const { return encoding_; }

  /// Whether `encoding()` is still to be settled by a pass.
  bool encodingUnsettled() const { return voting_; }

  /// Reads on to the end of the current pass when the encoding is not settled yet, so that it is;
  /// a pass is to be started after it.
  void settleEncoding();

  /// Whether the file on the disk is no longer the one the last pass read: another size, another
  /// time of change. Always false for a file that was read once.
  bool changedOnDisk() const;

  /// Reads what the file holds now as if it were opened anew, its encoding told again. False
  /// when it can no longer be read.
  bool reload();

  /// Goes back to the first line, so that the next pass reads the whole file.
  void startPass();

  /// Sets `line` to the next line, its line feed included (the last line of a file may have
  /// none), whatever its length; a UTF-8 byte-order mark at the start of a UTF-8 file is not part
  /// of the first line. The view holds until the next call. False at the end of the data, and
  /// when a read fails.
  bool nextLine(std::string_view& line) {
    // Called for every line of every pass: a line that lies whole in the block is found here,
    // inline in the caller's loop.
    if (begin_ < end_) {
      const char* start = block_.data() + begin_;
      if (const void* feed = std::memchr(start, '\n', end_ - begin_)) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
        begin_ += length;
        line = {start, length};
        if (voting_) countVote(line);
        return true;
      }
    }
    return nextLineAcrossBlocks(line);
  }

  /// Closes the file: 0 when that succeeds, -1 when it fails.
  int close();

 private:
  bool readStream();
  bool spillToTemporary();
  bool fill();
  void tellEncoding();
  void startVote(std::uint64_t size);
  // Counts a line handed out; inline, since the first pass over a file counts every line.
  void countVote(std::string_view line) {
    LineBytes bytes = classifyLine(line);
    if (markSkipped_) bytes = countMark(bytes);
    voteRead_ += line.size();
    if (bytes != LineBytes::kAscii) ++(bytes == LineBytes::kUtf8 ? utf8Lines_ : otherLines_);
  }
  LineBytes countMark(LineBytes bytes);
  void settleVoteWhenDecided();
  void settleVote();
  bool nextLineAcrossBlocks(std::string_view& line);
  bool fail(const InputFile& file, ScheduleFailure kind = ScheduleFailure::kCannotOpen);

  InputFile file_;               // the file as opened
  InputFile spilled_;            // the copy of a stream too large for memory
  InputFile* source_ = nullptr;  // what passes read, when they read at all
  ByteBlock block_;              // whole blocks are read straight into it
  std::size_t begin_ = 0;        // first byte of the block not yet handed out
  std::size_t end_ = 0;          // end of the valid bytes in the block
  std::string spill_;            // a line that spans blocks is gathered here
  bool atEnd_ = false;
  bool inMemory_ = false;  // the block holds the whole file, and is never read again
  bool watched_ = false;   // a regular file: compared with the disk before it is trusted
  FileIdentity identity_;  // of the version the passes read
  TextEncoding encoding_ = TextEncoding::kShiftJis;
  std::string failure_;
  ScheduleFailure failureKind_ = ScheduleFailure::kCannotOpen;
  // The count of the lines that tells the encoding, while it is not settled: since the start of
  // the current pass, over a file of voteSize_ bytes (0: not known).
  bool voting_ = false;
  bool markSkipped_ = false;  // the pass skipped a byte-order mark, part of its first line
  std::uint64_t voteSize_ = 0;
  std::uint64_t voteRead_ = 0;
  std::uint64_t utf8Lines_ = 0;   // lines with a byte above 127, valid UTF-8
  std::uint64_t otherLines_ = 0;  // lines with a byte above 127, not valid UTF-8
};

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_SCHEDULE_FILE_H_
