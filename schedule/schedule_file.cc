#include "schedule/schedule_file.h"

#include <utility>

#include "schedule/encoding_vote.h"
#include "schedule/line_encoding.h"
#include "terminal/threads.h"

namespace pirsut {

namespace {

// Microseconds from `now` until `last` lies `settle` back; 0 when it does, and when it lies ahead
// of `now` by as much.
std::int64_t timeLeft(FileTime last, std::int64_t settle, FileTime now) {
  // Compared in seconds first, so that no time a system can give overflows.
  constexpr std::int64_t kPerSecond = 1'000'000;
  const std::int64_t near = settle / kPerSecond + 1;
  if (last.seconds < now.seconds - near || last.seconds > now.seconds + near) return 0;
  const std::int64_t age =
      (now.seconds - last.seconds) * kPerSecond + (now.nanoseconds - last.nanoseconds) / 1000;
  if (age >= settle || age <= -settle) return 0;
  return settle - age;
}

}  // namespace

std::int64_t settleTimeLeft(const FileIdentity& identity, FileTime now) {
  // The cut has not ended, and its time is not stamped yet: it is a change going on now.
  if (identity.cutUnderWay) return ScheduleFile::kSettleTime;
  FileTime last{identity.modifiedSeconds, identity.modifiedNanoseconds};
  if (identity.changedSeconds > last.seconds ||
      (identity.changedSeconds == last.seconds && identity.changedNanoseconds > last.nanoseconds)) {
    last = {identity.changedSeconds, identity.changedNanoseconds};
  }
  const std::int64_t settle =
      last.nanoseconds == 0 ? ScheduleFile::kWholeSecondsSettleTime : ScheduleFile::kSettleTime;
  return timeLeft(last, settle, now);
}

void ByteBlock::resize(std::size_t size, std::size_t keep) {
  if (size == size_) return;
  std::unique_ptr<char[]> bytes{new char[size]};
  if (keep > 0) std::memcpy(bytes.get(), bytes_.get(), keep < size ? keep : size);
  bytes_ = std::move(bytes);
  size_ = size;
}

bool ScheduleFile::open(const std::string& path, StreamPasses passes, EncodingVoteAt voteAt) {
  path_ = path;
  readFailed_ = false;
  encodingOpen_ = false;
  assumed_ = false;
  voting_ = false;
  voteAt_ = voteAt;
  if (!file_.open(path)) return fail(file_);
  block_.resize(kBlockSize);
  if (!file_.rewind()) {
    watched_ = false;
    end_ = 0;
    return readStream(passes == StreamPasses::kAny);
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

bool ScheduleFile::loadAgain() {
  readFailed_ = false;
  return load();
}

// Reads the first block of the file; a file that fits in it is kept there.
bool ScheduleFile::load() {
  identity_ = file_.identity();
  // After the identity: a write that begins between the two is told by the identity.
  if (clock_ != nullptr) {
    loadedAt_ = clock_();
    if (identity_ != lastSeen_ && (lastSeen_ != FileIdentity{} || identity_.size == 0)) {
      changeSeen_ = true;
      changeSeenAt_ = loadedAt_;
    }
    lastSeen_ = identity_;
  }
  inMemory_ = false;
  headHeld_ = false;
  assumed_ = false;
  voting_ = false;
  if (!file_.rewind()) return fail(file_);
  block_.resize(kBlockSize);
  // A read that fails at once (some systems open what cannot be read) is a file that cannot
  // be opened.
  const std::ptrdiff_t count = file_.read(block_.data(), block_.size());
  if (count < 0) return fail(file_);
  end_ = static_cast<std::size_t>(count);
  // Whether a full block holds all of the file is known only once a read gives nothing more,
  // but for a regular file whose size says that it goes on (a cut since then is a change that
  // its identity tells). That block is where the first pass starts, read on from there.
  const bool goesOn = watched_ && identity_.size > end_;
  char probe = 0;
  const std::ptrdiff_t more = end_ < block_.size() ? 0 : goesOn ? 1 : file_.read(&probe, 1);
  if (more < 0) {
    readFailed_ = true;
    return fail(file_);
  }
  inMemory_ = more == 0;
  headHeld_ = goesOn && !inMemory_;
  if (voteAt_ == EncodingVoteAt::kFirstPass && headHeld_) {
    assumeEncoding();
    return true;
  }
  return decideEncoding();
}

bool ScheduleFile::fail(const InputFile& file, ScheduleFailure kind) {
  failure_ = file.failure();
  failureKind_ = kind;
  return false;
}

bool ScheduleFile::rewrittenSinceLoad() const {
  if (!watched_) return false;
  if (clock_ != nullptr && (settleTimeLeft(identity_, loadedAt_) > 0 ||
                            (changeSeen_ && timeLeft(changeSeenAt_, kSettleTime, loadedAt_) > 0))) {
    return true;
  }
  // An identity that the system cannot tell (the descriptor gone bad) tells no change.
  const FileIdentity open = file_.identity();
  return open != FileIdentity{} && open != identity_;
}

std::int64_t ScheduleFile::unsettledFor() {
  if (!watched_ || clock_ == nullptr) return 0;
  const FileIdentity open = file_.identity();
  if (open == FileIdentity{}) return 0;
  const FileTime now = clock_();
  if (open != lastSeen_) {
    lastSeen_ = open;
    changeSeen_ = true;
    changeSeenAt_ = now;
  }
  const std::int64_t stamped = settleTimeLeft(open, now);
  const std::int64_t seen = changeSeen_ ? timeLeft(changeSeenAt_, kSettleTime, now) : 0;
  return stamped > seen ? stamped : seen;
}

bool ScheduleFile::changedOnDisk() const {
  if (!watched_) return false;
  // An identity that the system cannot tell (the descriptor gone bad) tells no change.
  const FileIdentity open = file_.identity();
  if (open != FileIdentity{} && open != identity_) return true;
  const FileIdentity named = pathIdentity(path_);
  return named != FileIdentity{} && named != identity_;
}

// A pipe is read on from what the block holds to its end: into memory while it fits, beyond that
// into a temporary file, so that memory stays bounded whatever comes down it. Unless it is held
// whole, a stream that goes past memory is left there, the block full, for its one pass.
bool ScheduleFile::readStream(bool holdAll) {
  for (;;) {
    if (end_ == block_.size()) {
      if (block_.size() >= kMemoryLimit && !holdAll) {
        encodingOpen_ = true;
        inMemory_ = false;
        source_ = &file_;
        return true;
      }
      // Past the limit, a copy is kept in the temporary file or not at all: memory stays
      // within its bound whatever the stream's length.
      if (block_.size() >= kMemoryLimit) {
        if (!spilled_.openTemporary()) return fail(spilled_, ScheduleFailure::kCannotKeepCopy);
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

bool ScheduleFile::holdStream() {
  if (!encodingOpen_) return true;
  if (voting_) {  // its only pass has taken what was read first
    static_cast<void>(file_.rewind());
    return fail(file_);
  }
  encodingOpen_ = false;
  return readStream(true);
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

// Moves the bytes of the block not handed out yet to its front and reads after them as much as
// it holds. False when the source gives nothing more.
bool ScheduleFile::fill() {
  if (sourceEnded_) return false;
  headHeld_ = false;
  const std::size_t kept = end_ - begin_;
  if (begin_ > 0 && kept > 0) std::memmove(block_.data(), block_.data() + begin_, kept);
  // What a stream read once brought into memory first is no longer needed once handed out.
  if (block_.size() > kBlockSize) block_.resize(kBlockSize, kept);
  blockOffset_ += begin_;
  begin_ = 0;
  end_ = kept;
  char* const into = block_.data() + end_;
  const std::size_t room = block_.size() - end_;
  const std::ptrdiff_t count = placed_ != nullptr ? placed_->readAt(blockOffset_ + end_, into, room)
                                                  : source_->read(into, room);
  if (count <= 0) {
    sourceEnded_ = true;
    if (count < 0) {
      readFailed_ = true;
      if (placed_ == nullptr) fail(*source_);
    }
    return false;
  }
  end_ += static_cast<std::size_t>(count);
  return true;
}

namespace {

// The most parts the vote over a large file is counted in at once.
constexpr std::size_t kMostVoteParts = 4;
constexpr std::size_t kVoteReadSize = std::size_t{64} * 1024;

// The vote over the lines of `file` (of `size` bytes) that start in [`from`, `to`), read from
// the disk at their positions in reads of `room` bytes into `buffer`: a line is counted whole,
// by the part it starts in, however far past `to` it goes. False when a read fails or the file
// ends before `size`.
bool voteOverPart(const InputFile& file, std::uint64_t size, std::uint64_t from, std::uint64_t to,
                  char* buffer, std::size_t room, EncodingVote& vote) {
  // A line starts at `from` where the byte before it ends one.
  std::uint64_t at = from == 0 ? 0 : from - 1;
  bool seeking = from != 0;  // for the first line feed, which the part's first line comes after
  bool inLine = false;       // a line started and not yet ended by the bytes read
  std::uint64_t lineSize = 0;
  LineClassifier classifier;
  while (at < size) {
    const auto wanted = static_cast<std::size_t>(size - at < room ? size - at : room);
    const std::ptrdiff_t got = file.readAt(at, buffer, wanted);
    if (got <= 0) return false;
    const char* next = buffer;
    const char* const end = buffer + got;
    const std::uint64_t base = at;
    at += static_cast<std::uint64_t>(got);
    const auto position = [&] { return base + static_cast<std::uint64_t>(next - buffer); };
    if (seeking) {
      const void* feed = std::memchr(next, '\n', static_cast<std::size_t>(end - next));
      if (feed == nullptr) {
        if (at >= to) return true;  // a line that started before the part goes past it
        continue;
      }
      next = static_cast<const char*>(feed) + 1;
      seeking = false;
    }
    while (next < end) {
      if (!inLine && position() >= to) return true;
      const void* feed = std::memchr(next, '\n', static_cast<std::size_t>(end - next));
      const char* const stop = feed == nullptr ? end : static_cast<const char*>(feed) + 1;
      const std::string_view bytes{next, static_cast<std::size_t>(stop - next)};
      next = stop;
      if (!inLine && feed != nullptr) {
        vote.count(bytes);
        continue;
      }
      if (!inLine) {
        classifier = LineClassifier{};
        lineSize = 0;
        inLine = true;
      }
      classifier.add(bytes);
      lineSize += bytes.size();
      if (feed != nullptr) {
        vote.count(lineSize, classifier.outcome());
        inLine = false;
      }
    }
  }
  if (inLine) vote.count(lineSize, classifier.outcome());  // the last line, without a line feed
  return true;
}

}  // namespace

// The vote counted over the whole of a large regular file in parts at once, each line in the
// part it starts in: the outcome of the lines one by one, which a vote decided early comes to
// as well, since no line after that changes it. False when a read fails: the vote is then taken
// line by line, which tells the failure.
bool ScheduleFile::voteInParts(std::uint64_t size) {
  headHeld_ = false;  // a read at a place may move where the file is read on
  std::size_t parts = processorCount();
  if (parts > kMostVoteParts) parts = kMostVoteParts;
  if (parts > size / kVoteInPartsFrom + 1)
    parts = static_cast<std::size_t>(size / kVoteInPartsFrom + 1);
  if (parts < 2) return false;
  // One allocation for all, given back whole when the vote ends.
  ByteBlock buffers;
  buffers.resize(parts * kVoteReadSize);
  EncodingVote votes[kMostVoteParts] = {EncodingVote{0}, EncodingVote{0}, EncodingVote{0},
                                        EncodingVote{0}};
  bool read[kMostVoteParts] = {};
  auto countPart = [&](std::size_t part) {
    const std::uint64_t from = size / parts * part;
    const std::uint64_t to = part + 1 == parts ? size : size / parts * (part + 1);
    read[part] = voteOverPart(file_, size, from, to, buffers.data() + part * kVoteReadSize,
                              kVoteReadSize, votes[part]);
  };
  runParts(parts, countPart);
  EncodingVote vote{0};
  for (std::size_t part = 0; part < parts; ++part) {
    if (!read[part]) return false;
    vote.add(votes[part]);
  }
  encoding_ = vote.outcome();
  return true;
}

// A pass of its own over the lines as they are, the byte-order mark with the first, for as long
// as the vote is open: a file held in memory costs no read, and most larger ones are decided
// within their first block. A long line is followed over its pieces. A large regular file is
// counted in parts at once instead.
bool ScheduleFile::decideEncoding() {
  if (!inMemory_ && source_ == &file_ && watched_) {
    const std::uint64_t size = file_.identity().size;
    if (size >= kVoteInPartsFrom && voteInParts(size)) {
      startPass();
      return true;
    }
  }
  EncodingVote vote(inMemory_ ? end_ : source_->identity().size);
  encoding_ = TextEncoding::kShiftJis;  // no byte-order mark is skipped in this pass
  rewindData();
  std::string_view line;
  while (!vote.decided() && nextLine(line)) {
    if (!goesOn_) {
      vote.count(line);
      continue;
    }
    LineClassifier classifier;
    std::uint64_t size = line.size();
    classifier.add(line);
    std::string_view piece;
    while (nextPiece(piece)) {
      classifier.add(piece);
      size += piece.size();
    }
    vote.count(size, classifier.outcome());
  }
  if (readFailed_) return false;
  encoding_ = vote.outcome();
  startPass();
  return true;
}

void ScheduleFile::rewindData() {
  goesOn_ = false;
  begin_ = 0;
  blockOffset_ = 0;
  if (inMemory_) {
    sourceEnded_ = true;
    return;
  }
  if (headHeld_) {  // the first bytes are in the block, the file read on from after them
    sourceEnded_ = false;
    return;
  }
  end_ = 0;
  sourceEnded_ = false;
  if (!source_->rewind()) {
    sourceEnded_ = true;
    readFailed_ = true;
    fail(*source_);
    return;
  }
  fill();
}

void ScheduleFile::startPass() {
  readFailed_ = false;
  if (encodingOpen_ && !holdStream()) {
    readFailed_ = true;
    goesOn_ = false;
    begin_ = end_ = 0;
    sourceEnded_ = true;
    return;
  }
  rewindData();
  const bool markSkipped = skipByteOrderMark();
  if (assumed_) startVote(markSkipped);
}

// At the start of a UTF-8 file, a byte-order mark is no part of its first line. True when it
// was skipped.
bool ScheduleFile::skipByteOrderMark() {
  if (encoding_ == TextEncoding::kUtf8 && end_ >= kByteOrderMark.size() &&
      std::memcmp(block_.data(), kByteOrderMark.data(), kByteOrderMark.size()) == 0) {
    begin_ = kByteOrderMark.size();
    return true;
  }
  return false;
}

// The vote over the lines of the first block, which the load read: where they decide it, the
// encoding is decided; otherwise it is theirs until a pass has counted every line. Where the
// block holds no line whole, the encoding its bytes are valid in is assumed.
void ScheduleFile::assumeEncoding() {
  EncodingVote vote(identity_.size);
  const char* next = block_.data();
  const char* const end = block_.data() + end_;
  while (const void* feed = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
    const char* const stop = static_cast<const char*>(feed) + 1;
    vote.count({next, static_cast<std::size_t>(stop - next)});
    next = stop;
  }
  if (next == block_.data()) {
    LineClassifier classifier;
    classifier.add({block_.data(), end_});
    vote.count(end_, classifier.outcome());
  }
  encoding_ = vote.outcome();
  assumed_ = next == block_.data() || !vote.decided();
  startPass();
}

// The pass counts the vote from its first line, with the byte-order mark it skipped.
void ScheduleFile::startVote(bool markSkipped) {
  voting_ = true;
  vote_ = EncodingVote{0};
  inLine_ = markSkipped;
  if (markSkipped) {
    classifier_ = LineClassifier{};
    classifier_.add(kByteOrderMark);
    lineSize_ = kByteOrderMark.size();
  }
}

void ScheduleFile::endVote(const EncodingVote& counted) {
  encoding_ = counted.outcome();
  assumed_ = false;
  voting_ = false;
}

// A part after the first starts within the line before its first, the byte before it: the rest
// of that line is skipped as the rest of a line that goes on is.
void ScheduleFile::startPartPass(ScheduleFile& whole, std::uint64_t from, std::uint64_t to) {
  whole.headHeld_ = false;  // a read at a place may move where the file is read on
  path_ = whole.path_;
  encoding_ = whole.encoding_;
  placed_ = &whole.file_;
  source_ = nullptr;
  block_.resize(kBlockSize);
  readFailed_ = false;
  sourceEnded_ = false;
  begin_ = end_ = 0;
  blockOffset_ = from == 0 ? 0 : from - 1;
  partEnd_ = to;
  goesOn_ = from != 0;
  voting_ = false;
  fill();
  const bool markSkipped = from == 0 && skipByteOrderMark();
  // Its lines are counted from the first that starts in it.
  std::string_view rest;
  while (goesOn_ && nextPiece(rest)) {
  }
  if (whole.assumed_) startVote(markSkipped);
}

void ScheduleFile::startOnlyPass() {
  if (!encodingOpen_) {
    startPass();
    return;
  }
  readFailed_ = false;
  goesOn_ = false;
  if (voting_) {  // a second pass over what was read once
    static_cast<void>(file_.rewind());
    static_cast<void>(fail(file_));
    readFailed_ = true;
    begin_ = end_;
    sourceEnded_ = true;
    return;
  }
  begin_ = 0;  // the block holds what `open` read
  sourceEnded_ = false;
  voting_ = true;
  inLine_ = false;
  vote_ = EncodingVote{0};
}

// Counts the line, or the piece of one, that a pass that counts the vote hands out.
void ScheduleFile::countVote(std::string_view bytes) {
  if (!inLine_ && !goesOn_) {
    vote_.count(bytes);
    return;
  }
  if (!inLine_) {
    classifier_ = LineClassifier{};
    lineSize_ = 0;
    inLine_ = true;
  }
  classifier_.add(bytes);
  lineSize_ += bytes.size();
  if (!goesOn_) {
    vote_.count(lineSize_, classifier_.outcome());
    inLine_ = false;
  }
}

std::size_t ScheduleFile::pieceEnd(const char* start, std::size_t size, TextEncoding encoding) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(start);
  if (encoding == TextEncoding::kUtf8) {
    std::size_t end = size;
    // Each cut may leave another such character, or a carriage return, at the end.
    for (bool cut = true; cut && end > 0;) {
      cut = false;
      // A character whose lead byte lies within the last three bytes and runs past them.
      for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
        const unsigned char byte = bytes[end - back];
        if ((byte & 0xc0) == 0x80) continue;
        const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        if (length > back) {
          end -= back;
          cut = true;
        }
        break;
      }
      if (end > 0 && bytes[end - 1] == '\r') {
        --end;
        cut = true;
      }
    }
    return end;
  }
  // Characters are told apart only from a known boundary: the piece's start.
  std::size_t end = 0;
  std::size_t inside = 0;  // the last boundary before the piece's end
  for (std::size_t at = 0; at < size;) {
    const std::size_t length = isShiftJisLeadByte(bytes[at]) ? 2 : 1;
    if (at + length > size) break;
    at += length;
    if (at < size) inside = at;
    if (bytes[at - 1] != '\r') end = at;
  }
  // Where every character ends in a carriage return (a lead byte takes one as its second byte),
  // the cut is still between two characters: before the last, so that a byte of the piece, no
  // line feed, comes after it.
  return end > 0 ? end : inside;
}

// Hands out the next bytes of the current line, and while the pass counts the vote (the one pass
// over a stream, a pass over a file whose encoding is assumed), counts them; at the end of the
// data the vote is decided.
bool ScheduleFile::takeBytes(std::string_view& bytes) {
  const bool taken = takeFromBlock(bytes);
  if (!voting_) return taken;
  if (taken) {
    countVote(bytes);
  } else if (!readFailed_) {
    if (inLine_) vote_.count(lineSize_, classifier_.outcome());
    inLine_ = false;
    voting_ = false;
    encodingOpen_ = false;
    // The pass over a part leaves its vote to be added to those of the others.
    if (placed_ == nullptr) endVote(vote_);
  }
  return taken;
}

// Up to the line feed of the current line, or as many bytes as a piece holds.
bool ScheduleFile::takeFromBlock(std::string_view& bytes) {
  for (;;) {
    const std::size_t held = end_ - begin_;
    const char* start = block_.data() + begin_;
    const std::size_t looked = held < kPieceSize ? held : kPieceSize;
    if (const void* feed = std::memchr(start, '\n', looked)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
      begin_ += length;
      bytes = {start, length};
      goesOn_ = false;
      return true;
    }
    if (held >= kPieceSize || sourceEnded_) break;
    static_cast<void>(fill());  // when the source has ended, what is held is the rest
  }
  const std::size_t held = end_ - begin_;
  const char* start = block_.data() + begin_;
  if (held == 0 || readFailed_) {
    goesOn_ = false;
    return false;
  }
  if (held <= kPieceSize && sourceEnded_) {  // the last line, without a line feed
    begin_ = end_;
    bytes = {start, held};
    goesOn_ = false;
    return true;
  }
  std::size_t length = pieceEnd(start, kPieceSize, encoding_);
  // A UTF-8 piece of carriage returns alone is cut before its last one, which may come before a
  // line feed: between two carriage returns, the cut splits no line end.
  if (length == 0) length = kPieceSize - 1;
  begin_ += length;
  bytes = {start, length};
  goesOn_ = true;
  return true;
}

// The line was not found whole in the block: the rest of the one before is skipped, then the
// line is gathered across blocks, or handed out in pieces.
bool ScheduleFile::nextLineAcrossBlocks(std::string_view& line) {
  std::string_view rest;
  while (goesOn_ && nextPiece(rest)) {
  }
  if (blockOffset_ + begin_ >= partEnd_) return false;
  return takeBytes(line);
}

bool ScheduleFile::nextPiece(std::string_view& piece) {
  if (!goesOn_) return false;
  return takeBytes(piece);
}

void ScheduleFile::appendRest(std::string& line) {
  std::string_view piece;
  while (nextPiece(piece)) line.append(piece);
}

int ScheduleFile::close() {
  static_cast<void>(spilled_.close());
  return file_.close();
}

}  // namespace pirsut
