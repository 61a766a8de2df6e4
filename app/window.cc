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

#include "app/day_spool.h"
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
// whatever the window's length: a day of many entries may hold more than one of few. The days
// of one month and day share their entries, so that a pass of any length keeps at most a year's;
// a window of more days than a pass lists (about 22 years) takes a pass for each run of as many.
constexpr std::size_t kWindowRoom = std::size_t{2} * 1024 * 1024;
// A day's last block is half empty on the whole: the smaller the blocks, the more of the room
// holds entries, and the larger the chunks that days go to the temporary file in, which takes
// fewer to keep track of (for 1 KiB blocks a fifth more over a large file).
constexpr std::size_t kBlockSize = 512;
constexpr std::int32_t kMostDaysInAPass = 8192;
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
static_assert(DaySink::kLongestInRun + 1 == kUtf8Only);
constexpr std::size_t kFrameHead = 1 + sizeof(FrameLength);  // the most a length takes
constexpr std::size_t kFrameRoom = 1 + kFrameHead;           // with a mark before it
constexpr std::uint32_t kNoDay = std::numeric_limits<std::uint32_t>::max();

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
std::size_t visitFrames(std::string_view bytes, TextEncoding encoding, DaySink& visitor,
                        std::size_t& needed) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The whole entries of one-byte lengths from here on go to the visitor together.
    std::size_t runEnd = at;
    while (runEnd < bytes.size()) {
      const auto length = static_cast<unsigned char>(bytes[runEnd]);
      if (length > DaySink::kLongestInRun || bytes.size() - runEnd - 1 < length) break;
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
void takeNextPiece(RecordReader& reader, std::string_view& piece, EntryFormatter::Part& part) {
  RecordPiece next;
  reader.nextPiece(next);  // the line goes on: there is one, if only an empty last
  piece = next.text;
  part = next.textEnds ? EntryFormatter::Part::kLast : EntryFormatter::Part::kMiddle;
}

// Hands the whole frames of a day's bytes to the visitor.
class FramesToVisitor final : public DaySpool::Reader {
 public:
  FramesToVisitor(TextEncoding encoding, DaySink& visitor)
      : encoding_(encoding), visitor_(visitor) {}
  std::size_t take(std::string_view bytes, std::size_t& needed) override {
    return visitFrames(bytes, encoding_, visitor_, needed);
  }

 private:
  TextEncoding encoding_;
  DaySink& visitor_;
};

// The whole window (or the rest of it) in one pass over the file: each entry is made once into
// a frame, which goes to the spool of every listed day it falls on.
class OnePass {
 public:
  // kInOnePass: a pass over a part met a line longer than a piece, or a read failed, which a
  // pass over the whole file on one thread takes instead.
  enum class Outcome : std::uint8_t { kRead, kNoRoom, kReadFailed, kInOnePass };

  // The blocks lie in `room`, `held` bytes (at least one block) that outlive the pass.
  // The entries of a day are those of its month and day in any year: the days of the window that
  // share one share its spool day, so that a window of any length keeps at most a year's.
  OnePass(std::span<const DayKey> days, std::size_t blockSize, std::size_t held, bool temporaryFile,
          std::size_t mostChunks, char* room)
      : dayOf_(spoolDays(days, cellDay_, firstOf_)),
        spool_(firstOf_.size() - 1, blockSize, held, temporaryFile, mostChunks, room) {}

  [[nodiscard]] Outcome read(ScheduleFile& file, bool hideBirthdays,
                             const EntryFormatter& formatter, std::uint16_t markMonths) {
    markMonths_ = markMonths;  // a stream read once is held for those (visitWindow)
    if (file.encodingOpen()) return readBothWays(file, hideBirthdays, formatter);
    encoding_ = file.encoding();
    return encoding_ == TextEncoding::kUtf8
               ? readPass<TextEncoding::kUtf8>(file, hideBirthdays, formatter)
               : readPass<TextEncoding::kShiftJis>(file, hideBirthdays, formatter);
  }

  // The pass over the part that `part` was started on (ScheduleFile::startPartPass), which may
  // run at the same time as those over other parts: the formatter formats on any thread.
  [[nodiscard]] Outcome readPart(ScheduleFile& part, bool hideBirthdays,
                                 const EntryFormatter& formatter, std::uint16_t markMonths) {
    inPart_ = true;
    const Outcome outcome = read(part, hideBirthdays, formatter, markMonths);
    return outcome == Outcome::kReadFailed ? Outcome::kInOnePass : outcome;
  }

  // Why the temporary file could not be made or written, once the pass found no room.
  const std::string& temporaryFailure() const { return spool_.temporaryFailure(); }

  // How many of the first days the pass collected whole.
  std::size_t collected() const { return firstOf_[spool_.served()]; }

  // How many of the lines the pass read can never show on any day.
  std::size_t neverShown() const { return neverShown_; }

  // The days of the visitor's months to mark on which an entry of what the pass read shows.
  const EntryDays& marks() const { return marks_; }

  // Hands the entries this pass kept of day `index` to the visitor, what went to the temporary
  // file read back through `readBack`; false when that cannot be read back.
  [[nodiscard]] bool visitEntries(std::size_t index, DaySink& visitor, std::string& readBack) {
    FramesToVisitor frames(encoding_, visitor);
    return spool_.read(dayOf_[index], frames, readBack);
  }

 private:
  // The spool day of each of `days`, numbered as they first come; `cellDay` set to that of each
  // month and day (kNoDay where none), `firstOf` to the first of `days` of each spool day, and
  // after them the number of days.
  static std::vector<std::uint32_t> spoolDays(std::span<const DayKey> days,
                                              std::array<std::uint32_t, kCells>& cellDay,
                                              std::vector<std::uint32_t>& firstOf) {
    cellDay.fill(kNoDay);
    std::vector<std::uint32_t> dayOf(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
      std::uint32_t& own = cellDay[cellOf(days[i].month, days[i].day)];
      if (own == kNoDay) {
        own = static_cast<std::uint32_t>(firstOf.size());
        firstOf.push_back(static_cast<std::uint32_t>(i));
      }
      dayOf[i] = own;
    }
    firstOf.push_back(static_cast<std::uint32_t>(days.size()));
    return dayOf;
  }

  // The spool day of the record's day in the month of bit `months`' lowest; kNoDay where the
  // window has none.
  std::uint32_t spoolDay(std::uint16_t months, int day) const {
    return cellDay_[cellOf(std::countr_zero(months) + 1, day)];
  }

  // The encoding fixed, so that the loop over a Shift_JIS file reads the layout's bytes with no
  // question of encoding at every line.
  template <TextEncoding kEncoding>
  [[nodiscard]] Outcome readPass(ScheduleFile& file, bool hideBirthdays,
                                 const EntryFormatter& formatter) {
    RecordReader reader(file);
    if (!inPart_) reader.startPass();
    while (reader.next<kEncoding>()) {
      const record::RecordDays& record = reader.days();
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
        if (inPart_) return Outcome::kInOnePass;  // a line in pieces is the whole pass's
        const Outcome streamed = streamEntry(reader, record, text, hideBirthdays, formatter);
        if (streamed != Outcome::kRead) return streamed;
        continue;
      }
      if (hideBirthdays && reader.isBirthday()) continue;
      if (keepInPlace(record, text, kEncoding, formatter)) continue;
      frame_.resize(kFrameRoom);
      formatter.formatEntry(text, kEncoding, frame_);
      std::string_view frame;
      if (!sealFrame(frame_, FrameKind::kEntry, kNoMark, frame)) return Outcome::kNoRoom;
      if (!keepOnDays(record, frame)) return Outcome::kNoRoom;
    }
    if (file.readFailed()) return Outcome::kReadFailed;
    return spool_.finish() ? Outcome::kRead : Outcome::kNoRoom;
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

  // Makes the frame of an entry whose record falls on one month's day alone straight in that
  // spool day's last block, where it fits there with its length in one byte (as most do); false
  // when it is to be made and kept as any other.
  [[nodiscard]] bool keepInPlace(const record::RecordDays& record, std::string_view text,
                                 TextEncoding encoding, const EntryFormatter& formatter) {
    if ((record.months & (record.months - 1)) != 0) return false;  // one month alone
    const std::uint32_t index = spoolDay(record.months, record.day);
    const std::span<char> free = spool_.roomInPlace(index);
    if (free.size() < 2) return false;
    char* const frame = free.data();
    const std::size_t room = std::min<std::size_t>(free.size() - 1, kUtf8Only - 1);
    const std::size_t length = formatter.formatEntryInto(text, encoding, {frame + 1, room});
    if (length > room) return false;
    frame[0] = static_cast<char>(length);
    spool_.madeInPlace(index, length + 1);
    return true;
  }

  // Keeps `frame` in the spool of every listed day the record falls on.
  [[nodiscard]] bool keepOnDays(const record::RecordDays& record, std::string_view frame) {
    for (std::uint16_t months = record.months; months != 0; months &= months - 1) {
      const std::uint32_t index = spoolDay(months, record.day);
      if (index < spool_.served() && !spool_.append(index, frame)) return false;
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
    EntryFormatter::PieceCarry carry;
    std::string cut;  // the bytes of the pieces not handed over yet
    std::string joined;
    std::vector<DaySpool::Region> regions;
  };

  // The pass over a stream read once, whose encoding is decided only at its end: every line is
  // judged and shown in both readings, kept once where they agree (as almost every line does)
  // and otherwise as two frames, each marked with the encoding it shows in. The mark of each is
  // read when the days are visited, once the encoding is known.
  [[nodiscard]] Outcome readBothWays(ScheduleFile& file, bool hideBirthdays,
                                     const EntryFormatter& formatter) {
    spool_.keepEveryChunk();  // the stream gives no second pass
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
      // The same text is formatted once where the formatter makes the same of it either way.
      const bool formatOnce = sameEntry && shiftJis.text.data() == utf8.text.data() &&
                              shiftJis.text.size() == utf8.text.size() &&
                              formatter.formatsAlikeInBothEncodings();
      std::array<std::string_view, 2> frames;
      for (std::size_t i = 0; i < (formatOnce ? 1 : readings.size()); ++i) {
        Reading& reading = readings[i];
        if (!reading.kept || reading.streamed) continue;
        reading.frame.resize(kFrameRoom);
        formatter.formatEntry(reading.text, reading.encoding, reading.frame);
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
        const Outcome outcome = streamBothWays(reader, readings, hideBirthdays, formatter);
        if (outcome != Outcome::kRead) return outcome;
      }
    }
    if (file.readFailed() || file.encodingOpen()) return Outcome::kReadFailed;
    encoding_ = file.encoding();
    neverShown_ = neverShownAs_[encoding_ == readings[0].encoding ? 0 : 1];
    return spool_.finish() ? Outcome::kRead : Outcome::kNoRoom;
  }

  // The entries of the readings of a line longer than a piece that go on in pieces, as
  // `streamEntry` makes one, every frame marked. The file cuts its pieces as a Shift_JIS file's
  // are; the UTF-8 reading cuts them again where a UTF-8 character is split.
  [[nodiscard]] Outcome streamBothWays(RecordReader& reader, std::array<Reading, 2>& readings,
                                       bool hideBirthdays, const EntryFormatter& formatter) {
    if (!spool_.temporaryAllowed()) return Outcome::kNoRoom;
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
    EntryFormatter::Part part = EntryFormatter::Part::kFirst;
    for (;;) {
      for (std::size_t i = 0; i < readings.size(); ++i) {
        if (!live[i]) continue;
        Reading& reading = readings[i];
        std::string_view own = part == EntryFormatter::Part::kFirst ? reading.text : piece;
        if (reading.encoding != cutAs) {
          reading.joined.assign(reading.cut);
          reading.joined.append(own);
          own = reading.joined;
          std::size_t end = own.size();
          if (part != EntryFormatter::Part::kLast) {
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
        formatter.formatPiece(own, reading.encoding, part, reading.carry, reading.frame);
        std::string_view frame;
        const FrameKind kind =
            part == EntryFormatter::Part::kLast ? FrameKind::kLastPiece : FrameKind::kPiece;
        if (!sealFrame(reading.frame, kind, reading.mark, frame) ||
            !spool_.stage(reading.regions, frame)) {
          return Outcome::kNoRoom;
        }
      }
      if (part == EntryFormatter::Part::kLast || (!live[0] && !live[1])) break;
      takeNextPiece(reader, piece, part);
    }
    if (reader.file().readFailed()) return Outcome::kReadFailed;
    for (std::size_t i = 0; i < readings.size(); ++i) {
      if (live[i] && !chainOnDays(readings[i].record, readings[i].regions)) return Outcome::kNoRoom;
    }
    return Outcome::kRead;
  }

  // Chains the regions of a long entry to every listed day the record falls on.
  [[nodiscard]] bool chainOnDays(const record::RecordDays& record,
                                 const std::vector<DaySpool::Region>& regions) {
    for (std::uint16_t months = record.months; months != 0; months &= months - 1) {
      const std::uint32_t index = spoolDay(months, record.day);
      if (index < spool_.served() && !spool_.chain(index, regions)) return false;
    }
    return true;
  }

  // The entry of a line longer than a piece, its text starting with `text`: its pieces are shown
  // into frames one at a time, which go to the temporary file together; once the line has ended
  // (with no birthday in it where those are left out), they are chained to each of its days.
  [[nodiscard]] Outcome streamEntry(RecordReader& reader, const record::RecordDays& record,
                                    std::string_view text, bool hideBirthdays,
                                    const EntryFormatter& formatter) {
    if (!spool_.temporaryAllowed()) {  // its pieces cannot be held: a later pass serves its days
      if ((record.months & markMonths_) != 0) mark(reader, record, hideBirthdays);
      spool_.giveUp(firstListedDay(record));
      return Outcome::kRead;
    }
    regions_.clear();
    std::string_view piece = text;
    EntryFormatter::Part part = EntryFormatter::Part::kFirst;
    EntryFormatter::PieceCarry carry;
    for (;;) {
      // What was written of a birthday stays unchained.
      if (hideBirthdays && reader.isBirthday()) return Outcome::kRead;
      frame_.resize(kFrameRoom);
      formatter.formatPiece(piece, encoding_, part, carry, frame_);
      std::string_view frame;
      const FrameKind kind =
          part == EntryFormatter::Part::kLast ? FrameKind::kLastPiece : FrameKind::kPiece;
      if (!sealFrame(frame_, kind, kNoMark, frame) || !spool_.stage(regions_, frame)) {
        return Outcome::kNoRoom;
      }
      if (part == EntryFormatter::Part::kLast) break;
      takeNextPiece(reader, piece, part);
    }
    if (reader.file().readFailed()) return Outcome::kReadFailed;
    marks_.add(static_cast<std::uint16_t>(record.months & markMonths_), record.day);
    return chainOnDays(record, regions_) ? Outcome::kRead : Outcome::kNoRoom;
  }

  // The first spool day of the record that the pass still serves; served() when none.
  std::uint32_t firstListedDay(const record::RecordDays& record) const {
    auto first = static_cast<std::uint32_t>(spool_.served());
    for (std::uint16_t months = record.months; months != 0; months &= months - 1) {
      first = std::min(first, spoolDay(months, record.day));
    }
    return first;
  }

  // Whether a listed day that the pass still serves falls on one of the record's months on its
  // day.
  bool listed(const record::RecordDays& record) const {
    for (std::uint16_t months = record.months; months != 0; months &= months - 1) {
      if (spoolDay(months, record.day) < spool_.served()) return true;
    }
    return false;
  }

  TextEncoding encoding_ = TextEncoding::kShiftJis;
  std::array<std::uint32_t, kCells> cellDay_{};  // the spool day of each month and day
  std::vector<std::uint32_t> firstOf_;           // the first day of each spool day, then all
  std::vector<std::uint32_t> dayOf_;             // the spool day of each day
  DaySpool spool_;
  bool inPart_ = false;                    // the pass reads a part of the file
  std::vector<DaySpool::Region> regions_;  // of the long entry being read
  std::string frame_;
  std::array<Reading, 2> readings_{Reading{TextEncoding::kShiftJis, kShiftJisOnly},
                                   Reading{TextEncoding::kUtf8, kUtf8Only}};

  // The lines read that can never show; while the encoding is open, in each reading.
  std::size_t neverShown_ = 0;
  std::array<std::size_t, 2> neverShownAs_{};
  std::uint16_t markMonths_ = 0;  // the sink's months to mark
  EntryDays marks_;
};

// Visits the day `key` as the file is read, each entry as it is found: a day whose entries
// alone are more than a pass can keep. `waited` tells whether a key was waited for meanwhile.
// False, with `failure` set to the line for standard error, when a read fails.
[[nodiscard]] bool visitAsRead(ScheduleFile& file, const DayKey& key, bool hideBirthdays,
                               const EntryFormatter& formatter, DaySink& visitor, Rereads& rereads,
                               bool& waited, std::string& failure) {
  const TextEncoding encoding = file.encoding();
  std::string shown;
  visitor.beginDay(key);
  EntryFormatter::Part part = EntryFormatter::Part::kFirst;
  EntryFormatter::PieceCarry carry;
  scanDay(file, key, hideBirthdays, [&](std::string_view text, bool last) {
    shown.clear();
    if (last && part == EntryFormatter::Part::kFirst) {
      formatter.formatEntry(text, encoding, shown);
      visitor.entry(shown, encoding);
    } else if (last) {
      formatter.formatPiece(text, encoding, EntryFormatter::Part::kLast, carry, shown);
      visitor.entry(shown, encoding);
      part = EntryFormatter::Part::kFirst;
    } else {
      formatter.formatPiece(text, encoding, part, carry, shown);
      visitor.entryPiece(shown, encoding);
      part = EntryFormatter::Part::kMiddle;
    }
  });
  if (file.readFailed()) {
    failure = cannotRead(file);
    return false;
  }
  rereads.afterOutputPass(file);
  waited = visitor.endDay() == Shown::kAfterKeyWait;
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
PassPlan planPass(const ScheduleFile& file, const WindowRoom& room, std::size_t days,
                  std::size_t blockSize, std::size_t held) {
  constexpr std::size_t kMostParts = 3;
  constexpr std::size_t kPartsWhereFilledOften = 2;
  constexpr std::size_t kFilledOften = 4;  // rooms full
  constexpr std::size_t kFilledTooOften = 16;
  constexpr std::size_t kFewestBlocks = 16;
  PassPlan plan{1, held, entriesFillRoom(file, days, held)};
  if (!file.readsInParts() || !room.temporaryFile) return plan;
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
  [[nodiscard]] OnePass::Outcome read(ScheduleFile& file, bool hideBirthdays,
                                      const EntryFormatter& formatter, std::uint16_t markMonths,
                                      std::size_t parts) {
    readAs_ = file.encoding();
    if (parts > 1) {
      const OnePass::Outcome outcome =
          readInParts(file, hideBirthdays, formatter, markMonths, parts);
      if (outcome != OnePass::Outcome::kInOnePass) return outcome;
      passes_.clear();  // their temporary files go before another is made
    }
    passes_.push_back(std::make_unique<OnePass>(days_, blockSize_, held_, temporaryFile_,
                                                mostChunks_, memory_.data()));
    const bool bothWays = file.encodingOpen();
    const OnePass::Outcome outcome =
        passes_.back()->read(file, hideBirthdays, formatter, markMonths);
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
  // a temporary file cannot be read back. `waited`: whether the sink waited for a key during
  // the day, as it tells at its end.
  [[nodiscard]] bool visit(std::size_t index, DaySink& visitor, bool& waited) {
    visitor.beginDay(days_[index]);
    for (const auto& pass : passes_) {
      if (!pass->visitEntries(index, visitor, readBack_)) return false;
    }
    waited = visitor.endDay() == Shown::kAfterKeyWait;
    return true;
  }

 private:
  // Each part is the lines that start in its share of the file's bytes as loaded (the last
  // reads on to wherever the file ends), read into its share of the room.
  [[nodiscard]] OnePass::Outcome readInParts(ScheduleFile& file, bool hideBirthdays,
                                             const EntryFormatter& formatter,
                                             std::uint16_t markMonths, std::size_t parts) {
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
      outcomes[part] = passes_[part]->readPart(readers[part], hideBirthdays, formatter, markMonths);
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

void DaySink::entries(std::string_view run, TextEncoding encoding) {
  for (std::size_t at = 0; at < run.size();) {
    const auto length = static_cast<unsigned char>(run[at]);
    entry(run.substr(at + 1, length), encoding);
    at += 1 + std::size_t{length};
  }
}

bool visitWindow(const RunSettings& settings, const Today& today, ScheduleFile& file,
                 const EntryFormatter& formatter, DaySink& visitor, std::string& failure,
                 const WindowRoom& room) {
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
  std::size_t neverShown = 0;  // as the last pass over the whole file found
  bool marksTold = !marking;
  while (offset <= settings.endOffset) {
    days.clear();
    const std::int32_t last =
        std::min<std::int32_t>(settings.endOffset, offset + (kMostDaysInAPass - 1));
    for (std::int32_t at = offset; at <= last; ++at) {
      days.push_back(resolveDay(today, settings.baseMonth, settings.baseDay + at));
    }
    const std::size_t block = room.dayBuffer != 0 ? room.dayBuffer : kBlockSize;
    const std::size_t held = room.held != 0        ? room.held
                             : room.dayBuffer != 0 ? room.dayBuffer * days.size()
                                                   : kWindowRoom;
    OnePass::Outcome outcome = OnePass::Outcome::kRead;
    for (;;) {
      const PassPlan plan = planPass(file, passRoom, days.size(), block, held);
      pass.reset();  // its temporary files and room go before others are made
      pass = std::make_unique<WindowPasses>(days, block, plan.held, passRoom, plan.filledWhole);
      outcome =
          pass->read(file, settings.hideBirthdays, formatter, visitor.monthsToMark(), plan.parts);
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
    // The first pass read the whole file: its marks go to the sink before any day. A file
    // edited while the sink waited for a key is read again before the first day.
    if (!marksTold) {
      marksTold = true;
      if (visitor.entryDaysRead(pass->marks()) == Shown::kAfterKeyWait && file.changedOnDisk()) {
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
      if (!visitAsRead(file, days[0], settings.hideBirthdays, formatter, visitor, rereads, waited,
                       failure)) {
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
