#include "app/window.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "app/reports.h"
#include "app/rereads.h"
#include "schedule/encoding_vote.h"
#include "schedule/record.h"
#include "schedule/record_reader.h"
#include "schedule/scan.h"
#include "schedule/schedule_file.h"
#include "terminal/console.h"
#include "terminal/files.h"
#include "terminal/temporary_file.h"
#include "terminal/threads.h"

namespace pirsut {
namespace {

// The memory that holds the days' entries, in blocks that each day takes as its entries come,
// whatever the window's length: a day of many entries may hold more than one of few. A longer
// window than a pass serves takes a pass for each run of as many days (about three years).
constexpr std::size_t kWindowRoom = std::size_t{2} * 1024 * 1024;
constexpr std::size_t kBlockSize = 1024;
constexpr std::int32_t kMostDaysInAPass = 1024;
// Chunks go to the temporary file together, in writes of about this size.
constexpr std::size_t kStagedWrite = std::size_t{64} * 1024;
// The chunks a pass keeps track of at the most (16 bytes each): a window whose days fill more
// is read in several passes, the days from the one whose chunk did not fit on in the next.
constexpr std::size_t kMostChunks = std::size_t{64} * 1024;

// A shown entry in a buffer or the temporary file: its length, then its bytes. A length below
// kUtf8Only takes one byte; a longer one is kLongFrame and the length in four bytes. A piece of
// an entry that the next frame goes on with is kPieceFrame and its length in four bytes. A frame
// that shows only if the file turns out to be in one encoding has kShiftJisOnly or kUtf8Only
// before it: that of a line of a stream whose encoding is decided at its end, where the line's
// two readings give different frames or days.
using FrameLength = std::uint32_t;
constexpr unsigned char kLongFrame = 0xff;
constexpr unsigned char kPieceFrame = 0xfe;
constexpr unsigned char kShiftJisOnly = 0xfd;
constexpr unsigned char kUtf8Only = 0xfc;
constexpr unsigned char kNoMark = 0;
static_assert(DayVisitor::kLongestInRun + 1 == kUtf8Only);
// The entry of a line longer than a piece is written to the temporary file in parts of at most
// this size, each a chunk of every day it falls on.
constexpr std::uint64_t kLongestRegion = std::uint64_t{1} << 30;
// Chunks are read back in parts of about this size.
constexpr std::size_t kReadWindow = std::size_t{64} * 1024;
constexpr std::size_t kFrameHead = 1 + sizeof(FrameLength);  // the most a length takes
constexpr std::size_t kFrameRoom = 1 + kFrameHead;           // with a mark before it
constexpr std::uint32_t kNoChunk = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kNoBlock = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kNoDay = std::numeric_limits<std::uint32_t>::max();
// The part of the room that goes to the temporary file at a time, once it is full: 1 / this.
constexpr std::size_t kSpilledAtOnce = 4;

// The cells of the month-and-day table: 13 months (0 unused) of 32 days (0 unused).
constexpr std::size_t kCells = std::size_t{13} * 32;
std::size_t cellOf(int month, int day) {
  return static_cast<std::size_t>(month) * 32 + static_cast<std::size_t>(day);
}

std::string cannotRead(const ScheduleFile& file) {
  return cannotReadCause(file.path(), file.failure());
}

// Hands every whole frame at the start of `bytes` to the visitor and returns the bytes they
// take; `needed` is set to the size of the first frame that is not whole in them.
std::size_t visitFrames(std::string_view bytes, TextEncoding encoding, DayVisitor& visitor,
                        std::size_t& needed) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The whole entries of one-byte lengths from here on go to the visitor together.
    std::size_t runEnd = at;
    while (runEnd < bytes.size()) {
      const auto length = static_cast<unsigned char>(bytes[runEnd]);
      if (length > DayVisitor::kLongestInRun || bytes.size() - runEnd - 1 < length) break;
      runEnd += 1 + std::size_t{length};
    }
    if (runEnd != at) {
      visitor.entries(bytes.substr(at, runEnd - at), encoding);
      at = runEnd;
      continue;
    }
    auto kind = static_cast<unsigned char>(bytes[at]);
    std::size_t mark = 0;  // its byte, when the frame has one
    bool shows = true;
    if (kind == kShiftJisOnly || kind == kUtf8Only) {
      shows = (kind == kUtf8Only) == (encoding == TextEncoding::kUtf8);
      if (bytes.size() - at < 2) {
        needed = 2;
        break;
      }
      mark = 1;
      kind = static_cast<unsigned char>(bytes[at + 1]);
    }
    FrameLength length = kind;
    std::size_t head = mark + 1;
    if (kind == kLongFrame || kind == kPieceFrame) {
      if (bytes.size() - at < mark + kFrameHead) {
        needed = mark + kFrameHead;
        break;
      }
      std::memcpy(&length, bytes.data() + at + mark + 1, sizeof length);
      head = mark + kFrameHead;
    }
    if (bytes.size() - at - head < length) {
      needed = head + length;
      break;
    }
    const std::string_view shown = bytes.substr(at + head, length);
    if (!shows) {
      // the other reading's
    } else if (kind == kPieceFrame) {
      visitor.entryPiece(shown, encoding);
    } else {
      visitor.entry(shown, encoding);
    }
    at += head + length;
  }
  return at;
}

// Whether a line so judged can never show on any day: meant to be a record, it has a fault.
bool neverShows(const record::RecordDays& record) {
  return record.verdict != record::Verdict::kShows && record.verdict != record::Verdict::kComment &&
         record.verdict != record::Verdict::kSwitchedOff;
}

// How a frame's length is written: an entry in as few bytes as it takes; a piece of one, and the
// last piece, in four.
enum class FrameKind : std::uint8_t { kEntry, kPiece, kLastPiece };

// Puts the length (and `mark`, unless kNoMark) in front of what `frame` holds after its first
// kFrameRoom bytes, and sets `sealed` to the frame. False when it is too long for a frame.
[[nodiscard]] bool sealFrame(std::string& frame, FrameKind kind, unsigned char mark,
                             std::string_view& sealed) {
  if (frame.size() - kFrameRoom > std::numeric_limits<FrameLength>::max()) return false;
  const auto length = static_cast<FrameLength>(frame.size() - kFrameRoom);
  std::size_t start = kFrameRoom - kFrameHead;
  if (kind == FrameKind::kEntry && length < kUtf8Only) {
    start = kFrameRoom - 1;
    frame[start] = static_cast<char>(length);
  } else {
    frame[start] = static_cast<char>(kind == FrameKind::kPiece ? kPieceFrame : kLongFrame);
    std::memcpy(frame.data() + start + 1, &length, sizeof length);
  }
  if (mark != kNoMark) frame[--start] = static_cast<char>(mark);
  sealed = std::string_view{frame}.substr(start);
  return true;
}

// Moves `piece` on to the next piece of the text of a line that goes on, and tells which part
// of the entry it is.
void takeNextPiece(RecordReader& reader, std::string_view& piece, DayVisitor::Part& part) {
  RecordPiece next;
  reader.nextPiece(next);  // the line goes on: there is one, if only an empty last
  piece = next.text;
  part = next.textEnds ? DayVisitor::Part::kLast : DayVisitor::Part::kMiddle;
}

// The whole window (or the rest of it) in one pass over the file: each entry is made once into
// a frame, which goes into the memory of every day it falls on, blocks taken from those of the
// pass as the day's entries come. When none is left, the blocks of a day (the one that needs
// more, else the next that holds some) go to the end of the temporary file as a chunk of that
// day, chained to its chunks before: a day's entries are its chunks, then its blocks.
class OnePass {
 public:
  // kInOnePass: a pass over a part met a line longer than a piece, or a read failed, which a
  // pass over the whole file on one thread takes instead.
  enum class Outcome : std::uint8_t { kRead, kNoRoom, kReadFailed, kInOnePass };

  // The blocks lie in `room`, `held` bytes (at least one block) that outlive the pass.
  OnePass(std::span<const DayKey> days, std::size_t blockSize, std::size_t held, bool temporaryFile,
          std::size_t mostChunks, char* room)
      : blockSize_(blockSize),
        blockCount_(std::max<std::size_t>(held / blockSize, 1)),
        temporaryAllowed_(temporaryFile),
        mostChunks_(mostChunks),
        limit_(days.size()),
        blocks_(room) {
    for (const DayKey& key : days) ++cellStart_[cellOf(key.month, key.day) + 1];
    for (std::size_t cell = 0; cell < kCells; ++cell) cellStart_[cell + 1] += cellStart_[cell];
    cellDays_.resize(days.size());
    std::array<std::uint32_t, kCells> next{};
    std::copy(cellStart_.begin(), cellStart_.end() - 1, next.begin());
    for (std::size_t i = 0; i < days.size(); ++i) {
      cellDays_[next[cellOf(days[i].month, days[i].day)]++] = static_cast<std::uint32_t>(i);
    }
    cellSingle_.fill(kNoDay);
    for (std::size_t cell = 0; cell < kCells; ++cell) {
      if (cellStart_[cell] + 1 == cellStart_[cell + 1])
        cellSingle_[cell] = cellDays_[cellStart_[cell]];
    }
    days_.resize(days.size());
    blockNext_.resize(blockCount_, kNoBlock);
    blockUsed_.resize(blockCount_, 0);
  }

  [[nodiscard]] Outcome read(ScheduleFile& file, bool hideBirthdays, DayVisitor& visitor) {
    markMonths_ = visitor.monthsToMark();  // a stream read once is held for those (visitWindow)
    if (file.encodingOpen()) return readBothWays(file, hideBirthdays, visitor);
    encoding_ = file.encoding();
    return encoding_ == TextEncoding::kUtf8
               ? readPass<TextEncoding::kUtf8>(file, hideBirthdays, visitor)
               : readPass<TextEncoding::kShiftJis>(file, hideBirthdays, visitor);
  }

  // The pass over the part that `part` was started on (ScheduleFile::startPartPass), which may
  // run at the same time as those over other parts: the visitor formats on any thread.
  [[nodiscard]] Outcome readPart(ScheduleFile& part, bool hideBirthdays, DayVisitor& visitor) {
    inPart_ = true;
    const Outcome outcome = read(part, hideBirthdays, visitor);
    return outcome == Outcome::kReadFailed ? Outcome::kInOnePass : outcome;
  }

  // Why the temporary file could not be made or written, once the pass found no room.
  const std::string& temporaryFailure() const { return spill_.failure(); }

  // How many of the first days the pass collected whole.
  std::size_t collected() const { return limit_; }

  // How many of the lines the pass read can never show on any day.
  std::size_t neverShown() const { return neverShown_; }

  // The days of the visitor's months to mark on which an entry of what the pass read shows.
  const EntryDays& marks() const { return marks_; }

  // Hands the entries this pass kept of day `index` to the visitor, what went to the temporary
  // file read back through `readBack`; false when that cannot be read back.
  [[nodiscard]] bool visitEntries(std::size_t index, DayVisitor& visitor, std::string& readBack) {
    const Day& day = days_[index];
    for (std::uint32_t at = day.first; at != kNoChunk; at = chunks_[at].next) {
      if (!visitChunk(chunks_[at], visitor, readBack)) return false;
    }
    for (std::uint32_t block = day.firstBlock; block != kNoBlock; block = blockNext_[block]) {
      std::size_t needed = 0;
      visitFrames({blockAt(block), blockUsed_[block]}, encoding_, visitor, needed);
    }
    return true;
  }

 private:
  struct Day {
    std::uint32_t first = kNoChunk;
    std::uint32_t last = kNoChunk;
    std::uint32_t firstBlock = kNoBlock;
    std::uint32_t lastBlock = kNoBlock;
    std::uint32_t blocks = 0;
  };
  struct Chunk {
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t next;
  };
  struct Region {
    std::uint64_t offset;
    std::uint64_t length;
  };
  // The blocks of a day on their way to the temporary file.
  struct Victim {
    std::uint32_t day;
    std::uint32_t first;
    std::uint32_t last;
  };

  char* blockAt(std::uint32_t block) { return blocks_ + std::size_t{block} * blockSize_; }

  // Reads a chunk back in parts, each frame whole.
  [[nodiscard]] bool visitChunk(const Chunk& chunk, DayVisitor& visitor, std::string& readBack) {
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
      const std::size_t used = visitFrames({readBack.data(), held}, encoding_, visitor, needed);
      std::memmove(readBack.data(), readBack.data() + used, held - used);
      held -= used;
    }
    return held == 0;
  }

  // The encoding fixed, so that the loop over a Shift_JIS file reads the layout's bytes with no
  // question of encoding at every line.
  template <TextEncoding kEncoding>
  [[nodiscard]] Outcome readPass(ScheduleFile& file, bool hideBirthdays, DayVisitor& visitor) {
    RecordReader reader(file);
    if (!inPart_) reader.startPass();
    while (reader.next<kEncoding>()) {
      const record::RecordDays record = reader.days();
      neverShown_ += neverShows(record) ? 1 : 0;
      if (!record.shows()) continue;
      const bool isListed = listed(record);
      // The text of a listed entry that goes on is searched for the birthday as it is kept.
      if ((record.months & markMonths_) != 0 && !(isListed && reader.textGoesOn())) {
        mark(reader, record, hideBirthdays);
      }
      if (!isListed) continue;
      const std::string_view text = reader.text();
      if (reader.textGoesOn()) {
        if (inPart_) return Outcome::kInOnePass;  // its pieces are formatted on one thread
        const Outcome streamed = streamEntry(reader, record, text, hideBirthdays, visitor);
        if (streamed != Outcome::kRead) return streamed;
        continue;
      }
      if (hideBirthdays && reader.isBirthday()) continue;
      if (keepInPlace(record, text, kEncoding, visitor)) continue;
      frame_.resize(kFrameRoom);
      visitor.formatEntry(text, kEncoding, frame_);
      std::string_view frame;
      if (!sealFrame(frame_, FrameKind::kEntry, kNoMark, frame)) return Outcome::kNoRoom;
      if (!keepOnDays(record, frame)) return Outcome::kNoRoom;
    }
    if (file.readFailed()) return Outcome::kReadFailed;
    return writeStaged() ? Outcome::kRead : Outcome::kNoRoom;
  }

  // Notes the days of the months to mark that the record just read shows on, unless it is a
  // birthday left out: a text that goes on is searched piece by piece, up to its first zero byte.
  void mark(RecordReader& reader, const record::RecordDays& record, bool hideBirthdays) {
    if (hideBirthdays) {
      RecordPiece piece;
      while (!reader.isBirthday() && reader.textGoesOn() && !piece.textEnds &&
             reader.nextPiece(piece)) {
      }
      if (reader.isBirthday()) return;
    }
    marks_.add(static_cast<std::uint16_t>(record.months & markMonths_), record.day);
  }

  // Makes the frame of an entry whose record falls on one listed day alone straight in that
  // day's last block, where it fits there with its length in one byte (as most do); false when
  // it is to be made and kept as any other.
  [[nodiscard]] bool keepInPlace(const record::RecordDays& record, std::string_view text,
                                 TextEncoding encoding, DayVisitor& visitor) {
    if ((record.months & (record.months - 1)) != 0) return false;  // one month alone
    const std::uint32_t index =
        cellSingle_[cellOf(std::countr_zero(record.months) + 1, record.day)];
    if (index >= limit_) return false;
    const std::uint32_t block = days_[index].lastBlock;
    if (block == kNoBlock) return false;
    const std::uint32_t used = blockUsed_[block];
    if (blockSize_ - used < 2) return false;
    char* const frame = blockAt(block) + used;
    const std::size_t room = std::min<std::size_t>(blockSize_ - used - 1, kUtf8Only - 1);
    const std::size_t length = visitor.formatEntryInto(text, encoding, {frame + 1, room});
    if (length > room) return false;
    frame[0] = static_cast<char>(length);
    blockUsed_[block] = used + static_cast<std::uint32_t>(length + 1);
    return true;
  }

  // Keeps `frame` in the buffer of every listed day the record falls on.
  [[nodiscard]] bool keepOnDays(const record::RecordDays& record, std::string_view frame) {
    for (std::uint16_t months = record.months; months != 0; months &= months - 1) {
      const std::size_t cell = cellOf(std::countr_zero(months) + 1, record.day);
      for (std::uint32_t at = cellStart_[cell]; at < cellStart_[cell + 1]; ++at) {
        const std::uint32_t index = cellDays_[at];
        if (index >= limit_) break;  // the cell's days come in order
        if (!keep(index, frame)) return false;
      }
    }
    return true;
  }

  // A line as a file in one encoding reads it.
  struct Reading {
    Reading(TextEncoding readAs, unsigned char markOf) : encoding(readAs), mark(markOf) {}
    TextEncoding encoding;
    unsigned char mark;
    record::RecordDays record{};
    std::string_view text;
    bool kept = false;      // it shows on a listed day, and is no birthday left out
    bool streamed = false;  // its entry goes on in pieces
    // While its pieces are read:
    std::string frame;
    std::string cut;  // the bytes of the pieces not handed over yet
    std::string joined;
    std::vector<Region> regions;
  };

  // The pass over a stream read once, whose encoding is decided only at its end: every line is
  // judged and shown in both readings, kept once where they agree (as almost every line does)
  // and otherwise as two frames, each marked with the encoding it shows in. The mark of each is
  // read when the days are visited, once the encoding is known.
  [[nodiscard]] Outcome readBothWays(ScheduleFile& file, bool hideBirthdays, DayVisitor& visitor) {
    mostChunks_ = std::numeric_limits<std::size_t>::max();  // the stream gives no second pass
    std::array<Reading, 2>& readings = readings_;
    RecordReader reader(file);
    reader.startOnlyPass();
    while (reader.next<TextEncoding::kShiftJis>()) {
      Reading& shiftJis = readings[0];
      Reading& utf8 = readings[1];
      shiftJis.record = reader.days();
      shiftJis.text = reader.text();
      shiftJis.streamed = reader.textGoesOn();
      // Up to its first byte above 127, a UTF-8 line is its own Shift_JIS form: where that comes
      // after the day field, both readings name the same days, and most lines are on none listed.
      const bool shiftJisNeverShows = neverShows(shiftJis.record);
      if (reader.sameFieldsInBothReadings() && !listed(shiftJis.record)) {
        neverShownAs_[0] += shiftJisNeverShows ? 1 : 0;  // the same in both readings
        neverShownAs_[1] += shiftJisNeverShows ? 1 : 0;
        continue;
      }
      const RecordReading asUtf8 = reader.readingAs(utf8.encoding);
      utf8.record = asUtf8.days;
      utf8.text = asUtf8.text;
      utf8.streamed = asUtf8.textGoesOn;
      neverShownAs_[0] += shiftJisNeverShows ? 1 : 0;
      neverShownAs_[1] += neverShows(utf8.record) ? 1 : 0;
      bool kept = false;
      bool streamed = false;
      for (Reading& reading : readings) {
        reading.kept = reading.record.shows() && listed(reading.record);
        if (!reading.kept) continue;
        if (!reading.streamed && hideBirthdays && isBirthdayEntry(reading.text, reading.encoding)) {
          reading.kept = false;
        }
        kept = kept || reading.kept;
        streamed = streamed || (reading.kept && reading.streamed);
      }
      if (!kept) continue;
      const bool sameEntry = !streamed && shiftJis.kept && utf8.kept &&
                             shiftJis.record.months == utf8.record.months &&
                             shiftJis.record.day == utf8.record.day;
      // The same text is formatted once where the visitor makes the same of it either way.
      const bool formatOnce = sameEntry && shiftJis.text.data() == utf8.text.data() &&
                              shiftJis.text.size() == utf8.text.size() &&
                              visitor.formatsAlikeInBothEncodings();
      std::array<std::string_view, 2> frames;
      for (std::size_t i = 0; i < (formatOnce ? 1 : readings.size()); ++i) {
        Reading& reading = readings[i];
        if (!reading.kept || reading.streamed) continue;
        reading.frame.resize(kFrameRoom);
        visitor.formatEntry(reading.text, reading.encoding, reading.frame);
      }
      if (formatOnce || (sameEntry && std::string_view{shiftJis.frame}.substr(kFrameRoom) ==
                                          std::string_view{utf8.frame}.substr(kFrameRoom))) {
        if (!sealFrame(shiftJis.frame, FrameKind::kEntry, kNoMark, frames[0]) ||
            !keepOnDays(shiftJis.record, frames[0])) {
          return Outcome::kNoRoom;
        }
        continue;
      }
      for (std::size_t i = 0; i < readings.size(); ++i) {
        Reading& reading = readings[i];
        if (!reading.kept || reading.streamed) continue;
        if (!sealFrame(reading.frame, FrameKind::kEntry, reading.mark, frames[i]) ||
            !keepOnDays(reading.record, frames[i])) {
          return Outcome::kNoRoom;
        }
      }
      if (streamed) {
        const Outcome outcome = streamBothWays(reader, readings, hideBirthdays, visitor);
        if (outcome != Outcome::kRead) return outcome;
      }
    }
    if (file.readFailed() || file.encodingOpen()) return Outcome::kReadFailed;
    encoding_ = file.encoding();
    neverShown_ = neverShownAs_[encoding_ == readings[0].encoding ? 0 : 1];
    return writeStaged() ? Outcome::kRead : Outcome::kNoRoom;
  }

  // The entries of the readings of a line longer than a piece that go on in pieces, as
  // `streamEntry` makes one, every frame marked. The file cuts its pieces as a Shift_JIS file's
  // are; the UTF-8 reading cuts them again where a UTF-8 character is split.
  [[nodiscard]] Outcome streamBothWays(RecordReader& reader, std::array<Reading, 2>& readings,
                                       bool hideBirthdays, DayVisitor& visitor) {
    if (!temporaryAllowed_) return Outcome::kNoRoom;
    std::array<BirthdaySearch, 2> searches{BirthdaySearch{readings[0].encoding},
                                           BirthdaySearch{readings[1].encoding}};
    std::array<bool, 2> live{};
    for (std::size_t i = 0; i < readings.size(); ++i) {
      live[i] = readings[i].kept && readings[i].streamed;
      readings[i].regions.clear();
      readings[i].cut.clear();
    }
    const TextEncoding cutAs = reader.file().encoding();  // until the stream has ended
    std::string_view piece;
    DayVisitor::Part part = DayVisitor::Part::kFirst;
    for (;;) {
      for (std::size_t i = 0; i < readings.size(); ++i) {
        if (!live[i]) continue;
        Reading& reading = readings[i];
        std::string_view own = part == DayVisitor::Part::kFirst ? reading.text : piece;
        if (reading.encoding != cutAs) {
          reading.joined.assign(reading.cut);
          reading.joined.append(own);
          own = reading.joined;
          std::size_t end = own.size();
          if (part != DayVisitor::Part::kLast) {
            end = ScheduleFile::pieceEnd(own.data(), own.size(), reading.encoding);
            // As the file cuts a piece of carriage returns alone: before its last one.
            if (end == 0) end = own.size() > 1 ? own.size() - 1 : own.size();
          }
          reading.cut.assign(own.substr(end));
          own = own.substr(0, end);
        }
        if (hideBirthdays) {
          searches[i].add(own);
          if (searches[i].found()) {  // what was written stays unchained
            live[i] = false;
            continue;
          }
        }
        reading.frame.resize(kFrameRoom);
        visitor.formatPiece(own, reading.encoding, part, reading.frame);
        std::string_view frame;
        const FrameKind kind =
            part == DayVisitor::Part::kLast ? FrameKind::kLastPiece : FrameKind::kPiece;
        if (!sealFrame(reading.frame, kind, reading.mark, frame)) return Outcome::kNoRoom;
        regions_.swap(reading.regions);
        const bool staged = stage(frame);
        regions_.swap(reading.regions);
        if (!staged) return Outcome::kNoRoom;
      }
      if (part == DayVisitor::Part::kLast || (!live[0] && !live[1])) break;
      takeNextPiece(reader, piece, part);
    }
    if (reader.file().readFailed()) return Outcome::kReadFailed;
    for (std::size_t i = 0; i < readings.size(); ++i) {
      if (!live[i]) continue;
      regions_.swap(readings[i].regions);
      const bool chained = chainOnDays(readings[i].record);
      regions_.swap(readings[i].regions);
      if (!chained) return Outcome::kNoRoom;
    }
    return Outcome::kRead;
  }

  // Chains the regions of a long entry to every listed day the record falls on.
  [[nodiscard]] bool chainOnDays(const record::RecordDays& record) {
    for (std::uint16_t months = record.months; months != 0; months &= months - 1) {
      const std::size_t cell = cellOf(std::countr_zero(months) + 1, record.day);
      for (std::uint32_t at = cellStart_[cell]; at < cellStart_[cell + 1]; ++at) {
        const std::uint32_t index = cellDays_[at];
        if (index >= limit_) break;
        if (!chain(index)) return false;
      }
    }
    return true;
  }

  // The entry of a line longer than a piece, its text starting with `text`: its pieces are shown
  // into frames one at a time, which go to the temporary file together; once the line has ended
  // (with no birthday in it where those are left out), they are chained to each of its days.
  [[nodiscard]] Outcome streamEntry(RecordReader& reader, const record::RecordDays& record,
                                    std::string_view text, bool hideBirthdays,
                                    DayVisitor& visitor) {
    if (!temporaryAllowed_) {  // its pieces cannot be held: its days are served by a later pass
      if ((record.months & markMonths_) != 0) mark(reader, record, hideBirthdays);
      giveUp(firstListedDay(record));
      return Outcome::kRead;
    }
    regions_.clear();
    std::string_view piece = text;
    DayVisitor::Part part = DayVisitor::Part::kFirst;
    for (;;) {
      // What was written of a birthday stays unchained.
      if (hideBirthdays && reader.isBirthday()) return Outcome::kRead;
      frame_.resize(kFrameRoom);
      visitor.formatPiece(piece, encoding_, part, frame_);
      std::string_view frame;
      const FrameKind kind =
          part == DayVisitor::Part::kLast ? FrameKind::kLastPiece : FrameKind::kPiece;
      if (!sealFrame(frame_, kind, kNoMark, frame) || !stage(frame)) return Outcome::kNoRoom;
      if (part == DayVisitor::Part::kLast) break;
      takeNextPiece(reader, piece, part);
    }
    if (reader.file().readFailed()) return Outcome::kReadFailed;
    marks_.add(static_cast<std::uint16_t>(record.months & markMonths_), record.day);
    return chainOnDays(record) ? Outcome::kRead : Outcome::kNoRoom;
  }

  // Appends `bytes` of a long entry to what is written and staged, as part of its regions.
  [[nodiscard]] bool stage(std::string_view bytes) {
    const std::uint64_t offset = spill_.size() + staged_.size();
    if (regions_.empty() || regions_.back().length + bytes.size() > kLongestRegion ||
        regions_.back().offset + regions_.back().length != offset) {
      regions_.push_back({offset, 0});
    }
    regions_.back().length += bytes.size();
    return stageBytes(bytes);
  }

  // Chains the regions of a long entry to day `index`, after what its blocks hold.
  [[nodiscard]] bool chain(std::uint32_t index) {
    if (chunks_.size() + regions_.size() + 1 > mostChunks_) {
      giveUp(index);
      return true;
    }
    if (!spillBlocks(index)) return false;
    for (const Region& region : regions_) {
      link(index, region.offset, static_cast<std::uint32_t>(region.length));
    }
    return true;
  }

  // The first listed day the record falls on that the pass still serves; limit_ when none.
  std::uint32_t firstListedDay(const record::RecordDays& record) const {
    auto first = static_cast<std::uint32_t>(limit_);
    for (std::uint16_t months = record.months; months != 0; months &= months - 1) {
      const std::size_t cell = cellOf(std::countr_zero(months) + 1, record.day);
      if (cellStart_[cell] != cellStart_[cell + 1])
        first = std::min(first, cellDays_[cellStart_[cell]]);
    }
    return first;
  }

  // Whether a listed day that the pass still serves falls on one of the record's months on its
  // day.
  bool listed(const record::RecordDays& record) const {
    for (std::uint16_t months = record.months; months != 0; months &= months - 1) {
      const std::size_t cell = cellOf(std::countr_zero(months) + 1, record.day);
      if (cellStart_[cell] != cellStart_[cell + 1] && cellDays_[cellStart_[cell]] < limit_) {
        return true;
      }
    }
    return false;
  }

  [[nodiscard]] bool keep(std::uint32_t index, std::string_view frame) {
    Day& day = days_[index];
    if (day.lastBlock != kNoBlock && blockUsed_[day.lastBlock] + frame.size() <= blockSize_) {
      std::memcpy(blockAt(day.lastBlock) + blockUsed_[day.lastBlock], frame.data(), frame.size());
      blockUsed_[day.lastBlock] += static_cast<std::uint32_t>(frame.size());
      return true;
    }
    if (frame.size() > blockSize_) {  // a frame larger than a block, after what the day holds
      if (!temporaryAllowed_ || chunks_.size() + 2 > mostChunks_) {
        giveUp(index);
        return true;
      }
      return spillBlocks(index) && spill(index, frame);
    }
    std::uint32_t block = kNoBlock;
    if (!takeBlock(index, block)) return false;
    if (block == kNoBlock) return true;  // the day is given up
    std::memcpy(blockAt(block), frame.data(), frame.size());
    blockUsed_[block] = static_cast<std::uint32_t>(frame.size());
    if (day.lastBlock == kNoBlock) {
      day.firstBlock = block;
    } else {
      blockNext_[day.lastBlock] = block;
    }
    day.lastBlock = block;
    ++day.blocks;
    return true;
  }

  // Sets `block` to an empty block for day `index`: one never used or given back, else one that
  // the blocks of days going to the temporary file give back; kNoBlock when the pass keeps track
  // of as many chunks as it may, and gives up the day and all after it instead. False when the
  // temporary file cannot be had.
  [[nodiscard]] bool takeBlock(std::uint32_t index, std::uint32_t& block) {
    if (freeBlock_ == kNoBlock && fresh_ == blockCount_) {
      if (!temporaryAllowed_) {
        // The room holds what it can: the last days give up their blocks, else this day, and
        // the pass serves the days before it.
        while (freeBlock_ == kNoBlock && limit_ > index + 1)
          giveUp(static_cast<std::uint32_t>(limit_ - 1));
        if (freeBlock_ == kNoBlock) {
          giveUp(index);
          block = kNoBlock;
          return true;
        }
      } else if (chunks_.size() >= mostChunks_) {
        giveUp(index);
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

  // Sends the blocks of days to the temporary file, each day's as its next chunk, in one write
  // of about a quarter of the room, and gives them back: the days that hold the most blocks,
  // since the larger a chunk, the fewer there are to read back. Every block is held by some day.
  [[nodiscard]] bool spillVictims() {
    const std::size_t batch = std::max<std::size_t>(blockCount_ / kSpilledAtOnce, 1);
    const std::size_t room = mostChunks_ - chunks_.size();  // chunks the pass may still make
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

  // Takes the blocks of day `index` off it, to be written as its next chunk by writeVictims.
  void detach(std::uint32_t index) {
    Day& day = days_[index];
    victims_.push_back({index, day.firstBlock, day.lastBlock});
    day.firstBlock = day.lastBlock = kNoBlock;
    day.blocks = 0;
  }

  // Writes the blocks of the days detached, straight from the blocks, after what is written and
  // staged, links each day's as its next chunk and gives the blocks back.
  [[nodiscard]] bool writeVictims() {
    if (!writeStaged()) return false;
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
      Day& day = days_[victim.day];
      const Chunk* last = day.last == kNoChunk ? nullptr : &chunks_[day.last];
      if (last != nullptr && last->offset + last->length == offset &&
          last->length + length <= std::numeric_limits<std::uint32_t>::max()) {
        chunks_[day.last].length += static_cast<std::uint32_t>(length);  // right after its last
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

  // Gives up day `index` and all after it: the pass no longer keeps their entries.
  void giveUp(std::uint32_t index) {
    if (index >= limit_) return;
    limit_ = index;
    for (std::size_t at = index; at < days_.size(); ++at) releaseBlocks(days_[at]);
  }

  void releaseBlocks(Day& day) {
    if (day.firstBlock == kNoBlock) return;
    blockNext_[day.lastBlock] = freeBlock_;
    freeBlock_ = day.firstBlock;
    day.firstBlock = day.lastBlock = kNoBlock;
    day.blocks = 0;
  }

  // Sends the blocks of day `index` to the temporary file, as its next chunk, and gives them back.
  // The pass must keep track of one more chunk.
  [[nodiscard]] bool spillBlocks(std::uint32_t index) {
    if (days_[index].firstBlock == kNoBlock) return true;
    if (!temporaryAllowed_) return false;
    victims_.clear();
    detach(index);
    return writeVictims();
  }

  // Adds `bytes` as the next chunk of day `index`, at the end of what is written and staged.
  // False when the temporary file cannot be had. The pass must keep track of one more chunk.
  [[nodiscard]] bool spill(std::uint32_t index, std::string_view bytes) {
    if (!temporaryAllowed_) return false;
    const std::uint64_t offset = spill_.size() + staged_.size();
    if (!stageBytes(bytes)) return false;
    link(index, offset, static_cast<std::uint32_t>(bytes.size()));
    return true;
  }

  // Appends `bytes` to what is written and staged.
  [[nodiscard]] bool stageBytes(std::string_view bytes) {
    if (staged_.size() + bytes.size() > kStagedWrite && !writeStaged()) return false;
    if (bytes.size() >= kStagedWrite) return append(bytes);
    staged_.append(bytes);
    return true;
  }

  // Adds the bytes at `offset` as the next chunk of day `index`.
  void link(std::uint32_t index, std::uint64_t offset, std::uint32_t length) {
    // Made once at its largest, touched as it fills: growing it would copy it, twice the memory.
    if (chunks_.empty()) chunks_.reserve(std::min(mostChunks_, kMostChunks));
    Day& day = days_[index];
    const auto chunk = static_cast<std::uint32_t>(chunks_.size());
    chunks_.push_back({offset, length, kNoChunk});
    if (day.last == kNoChunk) {
      day.first = chunk;
    } else {
      chunks_[day.last].next = chunk;
    }
    day.last = chunk;
  }

  [[nodiscard]] bool append(std::string_view bytes) {
    return (spill_.isOpen() || spill_.create()) && spill_.append(bytes);
  }

  [[nodiscard]] bool writeStaged() {
    if (staged_.empty()) return true;
    const bool written = append(staged_);
    staged_.clear();
    return written;
  }

  std::size_t blockSize_;
  std::size_t blockCount_;
  bool temporaryAllowed_;
  std::size_t mostChunks_;
  std::size_t limit_;  // the days from here on are given up
  TextEncoding encoding_ = TextEncoding::kShiftJis;
  std::array<std::uint32_t, kCells + 1> cellStart_{};  // where each cell's days start
  std::vector<std::uint32_t> cellDays_;                // the days of each cell, in order
  std::array<std::uint32_t, kCells> cellSingle_{};     // a cell's day where it has one alone
  std::vector<Day> days_;
  char* blocks_;                          // all the blocks, one after another
  bool inPart_ = false;                   // the pass reads a part of the file
  std::vector<std::uint32_t> blockNext_;  // the next block of its day, or of those given back
  std::vector<std::uint32_t> blockUsed_;  // bytes of frames in each block
  std::uint32_t freeBlock_ = kNoBlock;    // the first of the blocks given back
  std::size_t fresh_ = 0;                 // blocks from here on were never used
  std::vector<Chunk> chunks_;
  std::vector<Victim> victims_;
  std::vector<std::uint32_t> holders_;    // the days that hold blocks, when some go
  std::vector<std::string_view> pieces_;  // the blocks of the victims, as they are written
  TemporaryFile spill_;
  std::string staged_;           // chunks not written yet
  std::vector<Region> regions_;  // of the long entry being read
  std::string frame_;
  std::array<Reading, 2> readings_{Reading{TextEncoding::kShiftJis, kShiftJisOnly},
                                   Reading{TextEncoding::kUtf8, kUtf8Only}};

  // The lines read that can never show; while the encoding is open, in each reading.
  std::size_t neverShown_ = 0;
  std::array<std::size_t, 2> neverShownAs_{};
  std::uint16_t markMonths_ = 0;  // the visitor's months to mark
  EntryDays marks_;
};

// Visits the day `key` as the file is read, each entry as it is found: a day whose entries
// alone are more than a pass can keep. `waited` tells whether a key was waited for meanwhile.
// False, with `failure` set to the line for standard error, when a read fails.
[[nodiscard]] bool visitAsRead(ScheduleFile& file, const DayKey& key, bool hideBirthdays,
                               DayVisitor& visitor, Rereads& rereads, bool& waited,
                               std::string& failure) {
  const TextEncoding encoding = file.encoding();
  std::string shown;
  visitor.beginDay(key);
  waited = visitor.waitedForKey();
  DayVisitor::Part part = DayVisitor::Part::kFirst;
  scanDay(file, key, hideBirthdays, [&](std::string_view text, bool last) {
    shown.clear();
    if (last && part == DayVisitor::Part::kFirst) {
      visitor.formatEntry(text, encoding, shown);
      visitor.entry(shown, encoding);
    } else if (last) {
      visitor.formatPiece(text, encoding, DayVisitor::Part::kLast, shown);
      visitor.entry(shown, encoding);
      part = DayVisitor::Part::kFirst;
    } else {
      visitor.formatPiece(text, encoding, part, shown);
      visitor.entryPiece(shown, encoding);
      part = DayVisitor::Part::kMiddle;
    }
    waited = visitor.waitedForKey() || waited;
  });
  if (file.readFailed()) {
    failure = cannotRead(file);
    return false;
  }
  rereads.afterOutputPass(file);
  visitor.endDay();
  waited = visitor.waitedForKey() || waited;
  return true;
}

// Whether the entries of `days` listed days are likely to fill a room of `held` bytes: the
// records of a file fall on the days of a year about evenly, so that a year's window holds
// about as many bytes of entries as the file, and a shorter one its share. Not known of a
// stream.
bool entriesFillRoom(const ScheduleFile& file, std::size_t days, std::size_t held) {
  constexpr std::uint64_t kDaysOfAYear = 366;
  const std::uint64_t share = std::min<std::uint64_t>(days, kDaysOfAYear);
  return file.loadedSize() / kDaysOfAYear * share >= held;
}

// The most days of a pass over `file` with a room of `held` bytes: up to kMostDaysInAPass, but
// for a file whose entries fill the room more than kFilledInAPass times over in that many days,
// as many as fill it so often, and never fewer than a year's. The chunks that the days go to the
// temporary file in get smaller as a pass has more days to share the room among, and more of
// them, with the square of the days: a longer window is read in passes of as many days, so that
// its time grows with its length alone.
std::int32_t daysInAPass(const ScheduleFile& file, std::size_t held) {
  constexpr std::uint64_t kDaysOfAYear = 366;
  constexpr std::uint64_t kFilledInAPass = 16;
  const std::uint64_t size = file.passSize();
  if (size == 0) return kMostDaysInAPass;
  const std::uint64_t days = kDaysOfAYear * kFilledInAPass * held / size;
  return static_cast<std::int32_t>(
      std::clamp<std::uint64_t>(days, kDaysOfAYear, std::uint64_t{kMostDaysInAPass}));
}

// How a run's days are read: in how many parts of the file at once, each on a thread of its
// own, in how large a room, and whether the room is to be filled whole.
struct PassPlan {
  std::size_t parts;
  std::size_t held;
  bool filledWhole;
};

// One part unless the file can be read in parts and is large enough for the threads to pay, as
// for the vote over its encoding, and each part has a few blocks of the room. Each part's days
// go to the temporary file in chunks of their share of the room, so that the parts keep track
// of about as many times the chunks of one pass as they are: where the entries fill the room
// many times over, two parts, and where they fill it so often that even those would take more
// memory than the run may, two parts in a smaller room of ordinary pages, which gives up to
// their chunks what they take.
PassPlan planPass(const ScheduleFile& file, const DayVisitor& visitor, const WindowRoom& room,
                  std::size_t days, std::size_t blockSize, std::size_t held) {
  constexpr std::size_t kMostParts = 3;
  constexpr std::size_t kPartsWhereFilledOften = 2;
  constexpr std::size_t kFilledOften = 4;  // rooms full
  constexpr std::size_t kFilledTooOften = 16;
  constexpr std::size_t kFewestBlocks = 16;
  PassPlan plan{1, held, entriesFillRoom(file, days, held)};
  if (!file.readsInParts() || !visitor.formatsOnAnyThread() || !room.temporaryFile) return plan;
  std::size_t parts = room.parts;
  if (parts == 0) {
    const bool filledOften = entriesFillRoom(file, days, kFilledOften * held);
    if (entriesFillRoom(file, days, kFilledTooOften * held)) {
      plan.held = held / 8 * 5;
      plan.filledWhole = false;
    }
    parts = std::min(processorCount(), filledOften ? kPartsWhereFilledOften : kMostParts);
    const std::uint64_t bySize = file.loadedSize() / ScheduleFile::kVoteInPartsFrom + 1;
    if (bySize < parts) parts = static_cast<std::size_t>(bySize);
  }
  const std::size_t byRoom = plan.held / blockSize / kFewestBlocks;
  plan.parts = std::max<std::size_t>(std::min(parts, byRoom), 1);
  if (plan.parts == 1) plan = {1, held, entriesFillRoom(file, days, held)};
  return plan;
}

// The passes that read the days of a run, one over the whole file or one over each of its parts
// at once, their blocks in one room.
class WindowPasses {
 public:
  WindowPasses(std::span<const DayKey> days, std::size_t blockSize, std::size_t held,
               const WindowRoom& room, bool filledWhole)
      : days_(days),
        blockSize_(blockSize),
        held_(held),
        temporaryFile_(room.temporaryFile),
        mostChunks_(room.chunks != 0 ? room.chunks : kMostChunks),
        memory_(held, filledWhole) {}

  // Reads the days in `parts` parts at once, or in one pass where that cannot be done.
  [[nodiscard]] OnePass::Outcome read(ScheduleFile& file, bool hideBirthdays, DayVisitor& visitor,
                                      std::size_t parts) {
    readAs_ = file.encoding();
    if (parts > 1) {
      const OnePass::Outcome outcome = readInParts(file, hideBirthdays, visitor, parts);
      if (outcome != OnePass::Outcome::kInOnePass) return outcome;
      passes_.clear();  // their temporary files go before another is made
    }
    passes_.push_back(std::make_unique<OnePass>(days_, blockSize_, held_, temporaryFile_,
                                                mostChunks_, memory_.data()));
    const bool bothWays = file.encodingOpen();
    const OnePass::Outcome outcome = passes_.back()->read(file, hideBirthdays, visitor);
    if (bothWays) readAs_ = file.encoding();  // each line was kept in both readings
    return outcome;
  }

  // Whether the pass read the file in the encoding that the vote over its lines decides: a pass
  // read to its end in an encoding assumed settles it, and may find it was the other.
  bool readInItsEncoding(const ScheduleFile& file) const { return readAs_ == file.encoding(); }

  // Why the temporary file could not be made or written, once the one pass found no room.
  const std::string& temporaryFailure() const { return passes_.back()->temporaryFailure(); }

  // How many lines of the file, over all the parts, can never show.
  std::size_t neverShown() const {
    std::size_t count = 0;
    for (const auto& pass : passes_) count += pass->neverShown();
    return count;
  }

  // The days of the visitor's months to mark on which an entry shows, over all the parts.
  EntryDays marks() const {
    EntryDays all;
    for (const auto& pass : passes_) all.add(pass->marks());
    return all;
  }

  // How many of the first days every pass collected whole.
  std::size_t collected() const {
    std::size_t collected = days_.size();
    for (const auto& pass : passes_) collected = std::min(collected, pass->collected());
    return collected;
  }

  // Visits day `index`, the entries of each part in the file's order; false when what went to
  // a temporary file cannot be read back. The visitor tells whether it waited for a key since
  // it was last asked, so that it is asked once, after the day, for all its lines.
  [[nodiscard]] bool visit(std::size_t index, DayVisitor& visitor, bool& waited) {
    visitor.beginDay(days_[index]);
    for (const auto& pass : passes_) {
      if (!pass->visitEntries(index, visitor, readBack_)) return false;
    }
    visitor.endDay();
    waited = visitor.waitedForKey() || waited;
    return true;
  }

 private:
  // Each part is the lines that start in its share of the file's bytes as loaded (the last
  // reads on to wherever the file ends), read into its share of the room.
  [[nodiscard]] OnePass::Outcome readInParts(ScheduleFile& file, bool hideBirthdays,
                                             DayVisitor& visitor, std::size_t parts) {
    const std::uint64_t size = file.loadedSize();
    const std::size_t share = held_ / parts / blockSize_ * blockSize_;
    for (std::size_t part = 0; part < parts; ++part) {
      passes_.push_back(std::make_unique<OnePass>(days_, blockSize_, share, temporaryFile_,
                                                  mostChunks_, memory_.data() + part * share));
    }
    std::vector<ScheduleFile> readers(parts);
    for (std::size_t part = 0; part < parts; ++part) {
      const std::uint64_t from = size / parts * part;
      const std::uint64_t to =
          part + 1 == parts ? std::numeric_limits<std::uint64_t>::max() : size / parts * (part + 1);
      readers[part].startPartPass(file, from, to);
    }
    std::vector<OnePass::Outcome> outcomes(parts, OnePass::Outcome::kRead);
    auto readPart = [&](std::size_t part) {
      outcomes[part] = passes_[part]->readPart(readers[part], hideBirthdays, visitor);
    };
    runParts(parts, readPart);
    OnePass::Outcome outcome = OnePass::Outcome::kRead;
    for (const OnePass::Outcome own : outcomes) {
      if (own == OnePass::Outcome::kInOnePass) return own;
      if (own == OnePass::Outcome::kNoRoom) outcome = own;
    }
    // Every part counted the lines that start in it: their votes together are the file's.
    if (outcome == OnePass::Outcome::kRead && file.encodingAssumed()) {
      EncodingVote vote{0};
      for (const ScheduleFile& reader : readers) vote.add(reader.partVote());
      file.endVote(vote);
    }
    return outcome;
  }

  std::span<const DayKey> days_;
  std::size_t blockSize_;
  std::size_t held_;
  bool temporaryFile_;
  std::size_t mostChunks_;
  RoomMemory memory_;
  std::vector<std::unique_ptr<OnePass>> passes_;
  std::string readBack_;  // what the passes read back of their temporary files, one at a time
  TextEncoding readAs_ = TextEncoding::kShiftJis;
};

}  // namespace

void DayVisitor::entries(std::string_view run, TextEncoding encoding) {
  for (std::size_t at = 0; at < run.size();) {
    const auto length = static_cast<unsigned char>(run[at]);
    entry(run.substr(at + 1, length), encoding);
    at += 1 + std::size_t{length};
  }
}

bool visitWindow(const RunSettings& settings, const Today& today, ScheduleFile& file,
                 DayVisitor& visitor, std::string& failure, const WindowRoom& room) {
  std::vector<DayKey> days;
  Rereads rereads;
  std::unique_ptr<WindowPasses> pass;
  // 32 bits, so that a window reaching the ends of the 16-bit offsets is visited whole.
  std::int32_t offset = settings.startOffset;
  // A stream left to be read once is read so by the one pass of a window that takes one; it is
  // held for a window of more, and where the days may not overflow to a temporary file. Where
  // no temporary file can be had, the one pass finds out once the days' room is full.
  const bool onePass = settings.endOffset - offset < kMostDaysInAPass;
  // The days to mark are read in the pass over a file whose encoding is known.
  const bool marking = visitor.monthsToMark() != 0;
  if (file.encodingOpen() && (!onePass || !room.temporaryFile || marking) && !file.holdStream()) {
    failure = file.failureKind() == ScheduleFailure::kCannotKeepCopy
                  ? noCopyCause(temporaryFolder(), file.failure())
                  : cannotRead(file);
    return false;
  }
  const bool readOnce = file.encodingOpen();
  WindowRoom passRoom = room;
  const std::int32_t passDays = daysInAPass(file, room.held != 0 ? room.held : kWindowRoom);
  std::size_t neverShown = 0;  // as the last pass over the whole file found
  bool marksTold = !marking;
  while (offset <= settings.endOffset) {
    days.clear();
    const std::int32_t last = std::min<std::int32_t>(settings.endOffset, offset + (passDays - 1));
    for (std::int32_t at = offset; at <= last; ++at) {
      days.push_back(resolveDay(today, settings.baseMonth, settings.baseDay + at));
    }
    const std::size_t block = room.dayBuffer != 0 ? room.dayBuffer : kBlockSize;
    const std::size_t held = room.held != 0        ? room.held
                             : room.dayBuffer != 0 ? room.dayBuffer * days.size()
                                                   : kWindowRoom;
    OnePass::Outcome outcome = OnePass::Outcome::kRead;
    for (;;) {
      const PassPlan plan = planPass(file, visitor, passRoom, days.size(), block, held);
      pass.reset();  // its temporary files and room go before others are made
      pass = std::make_unique<WindowPasses>(days, block, plan.held, passRoom, plan.filledWhole);
      outcome = pass->read(file, settings.hideBirthdays, visitor, plan.parts);
      if (outcome == OnePass::Outcome::kNoRoom && !readOnce && passRoom.temporaryFile) {
        // No temporary file can be made or written: from here on the room keeps what it can,
        // and each pass serves the days that fit.
        passRoom.temporaryFile = false;
        continue;
      }
      if (outcome != OnePass::Outcome::kRead) break;
      if (!pass->readInItsEncoding(file)) continue;  // read again, in the encoding voted for
      neverShown = pass->neverShown();
      const Rereads::Next next = rereads.afterPass(file, failure);
      if (next == Rereads::Next::kFailed) return false;
      if (next == Rereads::Next::kGoOn) break;
    }
    switch (outcome) {
      case OnePass::Outcome::kRead:
        break;
      case OnePass::Outcome::kNoRoom:  // a stream read once: nothing is left to read it again
        failure = noCopyCause(temporaryFolder(), pass->temporaryFailure());
        return false;
      case OnePass::Outcome::kReadFailed:
      case OnePass::Outcome::kInOnePass:  // never from the one pass
        failure = cannotRead(file);
        return false;
    }
    // The first pass read the whole file: its marks go to the visitor before any day. A file
    // edited while the visitor waited for a key is read again before the first day.
    if (!marksTold) {
      marksTold = true;
      visitor.entryDaysRead(pass->marks());
      if (visitor.waitedForKey() && file.changedOnDisk()) {
        if (!file.reload()) {
          failure = cannotRead(file);
          return false;
        }
        continue;
      }
    }
    // After a key wait, the file edited meanwhile is read again from the next day on.
    bool changed = false;
    if (pass->collected() == 0) {  // the first day's entries alone are more than a pass keeps
      bool waited = false;
      if (!visitAsRead(file, days[0], settings.hideBirthdays, visitor, rereads, waited, failure)) {
        return false;
      }
      ++offset;
      changed = waited && file.changedOnDisk();
    }
    for (std::size_t i = 0; i < pass->collected() && !changed; ++i, ++offset) {
      bool waited = false;
      if (!pass->visit(i, visitor, waited)) {
        failure = cannotReadTemporaryCause();
        return false;
      }
      changed = waited && file.changedOnDisk();
    }
    if (changed && !file.reload()) {
      failure = cannotRead(file);
      return false;
    }
  }
  visitor.linesNeverShown(neverShown);
  return true;
}

}  // namespace pirsut
