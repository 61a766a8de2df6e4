// Reading the schedule file line by line, a fresh pass from its first line whenever asked.
//
// A regular file is read from the disk at every pass, holding no more than a block and the
// current line; one that fits in a block is kept in memory across passes until it is loaded
// again (`reload`). A file that cannot be read twice (a pipe, a terminal) is read once: into
// memory up to kMemoryLimit bytes, the rest of it, with what came before, into a temporary file
// without a name, which every later pass reads. The encoding is decided as the file is opened
// (or loaded again), by a pass of EncodingVote over its lines, or, for a regular file read from
// the disk at every pass that is opened so (EncodingVoteAt::kFirstPass), by the first pass read
// to its end, which counts the vote over every line it hands out: until then the encoding is
// that of the vote over the file's first block (`encodingAssumed`), which the pass reads in.
//
// A reader that needs a single pass may open such a stream to be read once: what goes past
// kMemoryLimit is then not held but read by that pass (`startOnlyPass`), which counts the vote
// over every line it hands out and decides the encoding at the end of the stream. Until then the
// encoding is open (`encodingOpen`): the lines are handed out as they come, cut into pieces as
// Shift_JIS is, the first with its byte-order mark, and the reader takes them in both readings.
#ifndef PIRSUT_SCHEDULE_SCHEDULE_FILE_H_
#define PIRSUT_SCHEDULE_SCHEDULE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "schedule/encoding_vote.h"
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

/// Whether a file that cannot be read twice is held for any number of passes, or left to be read
/// once where it is longer than memory holds.
enum class StreamPasses : unsigned char { kAny, kOne };

/// When the encoding of a regular file that is read from the disk at every pass is decided: as
/// it is opened, by a pass of its own, or by the first pass that reads it to its end (a file
/// held in memory is decided as it is opened either way).
enum class EncodingVoteAt : unsigned char { kOpen, kFirstPass };

/// Why a schedule file could not be had.
enum class ScheduleFailure {
  kCannotOpen,      ///< the file cannot be opened or read
  kCannotKeepCopy,  ///< a file that cannot be read twice cannot be copied to a temporary file
};

/// Microseconds from `now` until the last change that `identity` tells (of its bytes or of any
/// kind, whichever is later) lies ScheduleFile's settle time back; 0 when it does, and when it
/// lies ahead of `now` by as much, where the clocks disagree (a file server's) and the time
/// tells nothing. A cut to nothing under way is a change now: the whole settle time.
std::int64_t settleTimeLeft(const FileIdentity& identity, FileTime now);

class ScheduleFile {
 public:
  /// Bytes read from the disk at a time, and the largest file kept in memory across passes.
  static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;
  /// The most of a file that cannot be read twice that is held in memory: a pipe of more goes
  /// to the temporary file, so that memory stays within the listing's own at any size.
  static constexpr std::size_t kMemoryLimit = std::size_t{1} * 1024 * 1024;

  /// Opens `path`, decides its encoding and gets ready for the first pass. False when it cannot
  /// be opened or read (a missing file, no access, a directory, an empty name, a read that fails
  /// on the way); `failure` then says why, and `readFailed` whether it was a read. With
  /// StreamPasses::kOne, a stream longer than kMemoryLimit is left open past it (see above);
  /// with EncodingVoteAt::kFirstPass, the encoding of this file, and of every load of it, is
  /// assumed until a pass settles it (see above).
  [[nodiscard]] bool open(const std::string& path, StreamPasses passes = StreamPasses::kAny,
                          EncodingVoteAt voteAt = EncodingVoteAt::kOpen);

  /// The path given to `open`.
  const std::string& path() const { return path_; }

  /// Why the last `open` or `reload` gave false, or the read that ended a pass failed, in the
  /// system's words ("No such file or directory", "Input/output error").
  const std::string& failure() const { return failure_; }

  /// What failed in the last `open` or `reload` that gave false.
  ScheduleFailure failureKind() const { return failureKind_; }

  /// The file's encoding, decided by EncodingVote from its lines when it is opened (and opened
  /// again): it holds for every pass until the next `reload`. For a stream left to be read once,
  /// decided when its only pass has handed out its last line. While it is assumed, the outcome
  /// of the vote over the lines that the file's first block holds whole: the first pass that
  /// hands out the last line settles it, and it may then change (so that what that pass found
  /// is to be read again), or a pass over parts that `endVote` is given.
  TextEncoding encoding() const { return encoding_; }

  /// Whether the encoding is only assumed yet: every pass over the file counts the vote over the
  /// lines it hands out (a pass over a part, those that start in it: `partVote`).
  bool encodingAssumed() const { return assumed_; }

  /// The vote that the pass over a part (`startPartPass`) counted over the lines it handed out,
  /// while the encoding of the file it reads is assumed.
  const EncodingVote& partVote() const { return vote_; }

  /// Settles an assumed encoding by the vote `counted` over every line of the file, the votes
  /// of the passes over its parts added (EncodingVote::add).
  void endVote(const EncodingVote& counted);

  /// The size of the file as it was last loaded; 0 for a stream, whose size is not known.
  std::uint64_t loadedSize() const { return watched_ ? identity_.size : 0; }

  /// Whether the encoding waits for the end of a stream that is read once.
  bool encodingOpen() const { return encodingOpen_; }

  /// Reads the rest of a stream left to be read once as `open` holds one (in memory, beyond
  /// kMemoryLimit in the temporary file) and decides its encoding, so that it can be read in
  /// passes again. True at once for any other file. False when it cannot be read or held.
  [[nodiscard]] bool holdStream();

  /// Whether the file on the disk is no longer the one that was opened: the open file has another
  /// size or time of change, or its path names another file now (one renamed over it). Always
  /// false for a file that was read once.
  bool changedOnDisk() const;

  /// Whether a pass since the load may have read parts of two versions of the open file: it was
  /// written to since (another size or time of change), or, where a clock is given, it was
  /// loaded so soon after a change that a write then under way may not have ended: a change that
  /// the file's times tell, or one that this reader saw itself (`unsettledFor`), whose times the
  /// system may stamp only once it has ended (a large file cut short: its size goes first). An
  /// empty file is such a change as it is first loaded: a file cut to nothing under way looks
  /// empty with its old times, so it is trusted once it has been seen to stand still. A file
  /// renamed over its path leaves what is read from the open one whole. Always false for a file
  /// that was read once.
  bool rewrittenSinceLoad() const;

  /// The clock that the times of files are set by, which tells how long ago the file changed.
  /// Without one (as made), only the file's identity tells a change.
  using Clock = FileTime (*)();
  void judgeTimesBy(Clock clock) { clock_ = clock; }

  /// How long after a change of the file a pass is trusted, in microseconds: a write can go on
  /// for a while after the system stamped its time on the file (waiting for the disk, or for
  /// pages under writeback), and changes within one tick of a coarse clock get one time. A file
  /// system that keeps whole seconds (a time with no nanoseconds) gets one time for all changes
  /// within a second or two.
  static constexpr std::int64_t kSettleTime = 100'000;
  static constexpr std::int64_t kWholeSecondsSettleTime = 2'000'000;

  /// Microseconds until the open file's last change lies the settle time back; 0 when it does,
  /// when no clock is given, or when the change lies so far ahead of the clock that the two
  /// disagree and only the identity can tell. The last change is the later of the one its times
  /// tell and the last one seen here: each call looks at the file, and another size, time or
  /// file than the last look found is a change at the time of this look.
  std::int64_t unsettledFor();

  /// Reads what the path names now as if it were opened anew, its encoding decided again. False
  /// when it can no longer be read.
  [[nodiscard]] bool reload();

  /// Reads the open file again as if it were opened anew, whatever the path names now: a file
  /// that was renamed over is written to no more by those that write to the path, so it comes to
  /// stand still. False when it can no longer be read.
  [[nodiscard]] bool loadAgain();

  /// Goes back to the first line, so that the next pass reads the whole file. A stream left to be
  /// read once is held first; where it cannot be, the pass ends at once as a failed read.
  void startPass();

  /// Starts the one pass over a stream left to be read once, with its encoding open (see
  /// above); for any other file, `startPass`.
  void startOnlyPass();

  /// Whether the file's passes can be read in parts at once (`startPartPass`): a regular file
  /// that is read from the disk at every pass.
  bool readsInParts() const { return watched_ && !inMemory_ && source_ == &file_; }

  /// Starts a pass of this reader, made for it alone, over the lines of `whole` (a file that
  /// `readsInParts`) that start at `from` or after and before `to`, read from the disk at their
  /// places, so that readers of other parts may read at the same time on other threads (each
  /// started before any reads). The line that goes on past `to` is this part's; the one that
  /// `from` falls within, the part's before. The reader takes the encoding of `whole`, whose
  /// `open` must outlive it; it tells no failure in words, nor any change of the file.
  void startPartPass(ScheduleFile& whole, std::uint64_t from, std::uint64_t to);

  /// The most bytes of a line that `nextLine` and `nextPiece` hand out at a time.
  static constexpr std::size_t kPieceSize = kBlockSize;
  /// The least size of a regular file whose lines are counted for the vote in several parts at
  /// once, each a thread's.
  static constexpr std::uint64_t kVoteInPartsFrom = std::uint64_t{1} << 20;

  /// The fewest bytes of a longer line that `nextLine` hands out: more than a record's layout
  /// reads, in either encoding (18 columns of the Shift_JIS form take 72 bytes of UTF-8 at the
  /// most, and a "p" may come before them).
  static constexpr std::size_t kHeadSize = 128;

  /// Sets `line` to the next line, its line feed included (the last line of a file may have
  /// none), skipping what was left of the line before; a UTF-8 byte-order mark at the start of a
  /// UTF-8 file is not part of the first line. A line longer than kPieceSize is handed out in
  /// pieces: `line` is then its first bytes, at least kHeadSize of them, and `lineGoesOn` is
  /// true until `nextPiece` has given the rest. A piece that does not end its line ends at a
  /// character boundary of the file's encoding, and not after a carriage return where another
  /// character could end it, so that no character and no line end is split between pieces. The view
  /// holds until the next call. False at the end of the data, and when a read fails, which
  /// `readFailed` then tells.
  bool nextLine(std::string_view& line) {
    // Called for every line of every pass: a line that lies whole in the block is found here,
    // inline in the caller's loop.
    if (!goesOn_ && begin_ < end_ && blockOffset_ + begin_ < partEnd_) {
      const char* start = block_.data() + begin_;
      const std::size_t size = end_ - begin_ < kPieceSize ? end_ - begin_ : kPieceSize;
      if (const void* feed = std::memchr(start, '\n', size)) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
        begin_ += length;
        line = {start, length};
        if (voting_) countVote(line);
        return true;
      }
    }
    return nextLineAcrossBlocks(line);
  }

  /// Whether the line last handed out may go on in further pieces: a last line of exactly
  /// kPieceSize bytes and no line feed is only known to have ended when `nextPiece` finds nothing.
  bool lineGoesOn() const { return goesOn_; }

  /// Sets `piece` to the next bytes of the current line, up to kPieceSize of them; false when
  /// the line has ended (or a read failed).
  bool nextPiece(std::string_view& piece);

  /// Appends the rest of the current line to `line`, for a reader that holds lines whole.
  void appendRest(std::string& line);

  /// Whether the current pass ended because a read failed, before the end of the file;
  /// `failure` says why. A pass that ends so has lost lines: what it found is not to be shown.
  [[nodiscard]] bool readFailed() const { return readFailed_; }

  /// Closes the file: 0 when that succeeds, -1 when it fails.
  [[nodiscard]] int close();

  /// Where a piece of `size` bytes from `start` (a character boundary of `encoding`) that does not
  /// end its line is cut: after its last whole character whose last byte is no carriage return,
  /// so that a line end "\r\n" is never split. Where there is none, in Shift_JIS, after the last
  /// whole character but one (the piece holds no line feed, so none follows the cut); in UTF-8,
  /// and where the piece holds no two characters, 0.
  static std::size_t pieceEnd(const char* start, std::size_t size, TextEncoding encoding);

 private:
  static constexpr std::uint64_t kWholeFile = static_cast<std::uint64_t>(-1);

  [[nodiscard]] bool load();
  [[nodiscard]] bool readStream(bool holdAll);
  [[nodiscard]] bool spillToTemporary();
  bool fill();
  [[nodiscard]] bool decideEncoding();
  void assumeEncoding();
  [[nodiscard]] bool voteInParts(std::uint64_t size);
  void startVote(bool markSkipped);
  void rewindData();
  bool skipByteOrderMark();
  bool nextLineAcrossBlocks(std::string_view& line);
  bool takeBytes(std::string_view& bytes);
  bool takeFromBlock(std::string_view& bytes);
  void countVote(std::string_view bytes);
  bool fail(const InputFile& file, ScheduleFailure kind = ScheduleFailure::kCannotOpen);

  std::string path_;
  InputFile file_;                      // the file as opened
  InputFile spilled_;                   // the copy of a stream too large for memory
  InputFile* source_ = nullptr;         // what passes read, when they read at all
  const InputFile* placed_ = nullptr;   // the file a pass over a part reads at its places
  ByteBlock block_;                     // whole blocks are read straight into it
  std::uint64_t blockOffset_ = 0;       // where in the file the block starts
  std::uint64_t partEnd_ = kWholeFile;  // no line that starts here or after is the pass's
  std::size_t begin_ = 0;               // first byte of the block not yet handed out
  std::size_t end_ = 0;                 // end of the valid bytes in the block
  bool sourceEnded_ = false;            // the source has no more bytes beyond the block's
  bool goesOn_ = false;                 // the line handed out last may have more pieces
  bool readFailed_ = false;
  bool inMemory_ = false;  // the block holds the whole file, and is never read again
  bool headHeld_ = false;  // the block holds the first bytes as loaded, the file read past them
  bool watched_ = false;   // a regular file: compared with the disk before it is trusted
  FileIdentity identity_;  // of the version opened
  Clock clock_ = nullptr;
  FileTime loadedAt_;        // when that version was loaded, on clock_
  FileIdentity lastSeen_;    // what the last look at the open file found
  bool changeSeen_ = false;  // a look found a change (or an empty file), at changeSeenAt_
  FileTime changeSeenAt_;    // on clock_
  TextEncoding encoding_ = TextEncoding::kShiftJis;
  bool encodingOpen_ = false;  // a stream left to be read once, not read to its end yet
  EncodingVoteAt voteAt_ = EncodingVoteAt::kOpen;
  bool assumed_ = false;  // the encoding waits for a pass read to its end
  bool voting_ = false;   // the pass counts the vote over the lines it hands out
  bool inLine_ = false;   // the vote follows a line over its pieces
  std::uint64_t lineSize_ = 0;
  LineClassifier classifier_;
  EncodingVote vote_{0};
  std::string failure_;
  ScheduleFailure failureKind_ = ScheduleFailure::kCannotOpen;
};

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_SCHEDULE_FILE_H_
