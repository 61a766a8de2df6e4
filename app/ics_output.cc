#include "app/ics_output.h"

#include <algorithm>
#include <string>

#include "app/reports.h"
#include "app/rereads.h"
#include "app/staged_output.h"
#include "app/texts.h"
#include "app/uid_counter.h"
#include "app/utf8_text.h"
#include "schedule/check.h"
#include "schedule/record.h"
#include "schedule/record_reader.h"
#include "schedule/schedule_file.h"
#include "terminal/files.h"
#include "text/decimal.h"
#include "text/utf8.h"

namespace pirsut {
namespace {

constexpr std::size_t kFoldWidth = 75;  // octets of a content line, its line end aside
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::int64_t kSecondsPerDay = 86400;

// YYYYMMDD, as a DATE value.
void appendDate(std::string& out, const CivilDate& date) {
  appendDecimal(out, date.year, 4, Fill::kZeros);
  appendDecimal(out, date.month, 2, Fill::kZeros);
  appendDecimal(out, date.day, 2, Fill::kZeros);
}

// YYYYMMDDTHHMMSSZ, as a DATE-TIME value in UTC.
void appendUtcTime(std::string& out, std::int64_t seconds) {
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  appendDate(out, civilFromDays(days));
  out += 'T';
  appendDecimal(out, rest / 3600, 2, Fill::kZeros);
  appendDecimal(out, rest / 60 % 60, 2, Fill::kZeros);
  appendDecimal(out, rest % 60, 2, Fill::kZeros);
  out += 'Z';
}

void appendHex(std::string& out, std::uint64_t value) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) {
    out += kHexDigits[static_cast<std::size_t>((value >> shift) & 0xf)];
  }
}

// The event of a record that shows, `days` what it names.
std::optional<CalendarEvent> eventOf(const record::RecordDays& days, std::int32_t yearCount) {
  if (!days.shows()) return std::nullopt;
  const std::optional<CivilDate> first = record::firstDayOfRecord(days, yearCount);
  if (!first) return std::nullopt;
  return CalendarEvent{days.months, days.day, *first};
}

// The event's content lines up to its summary, each folded.
std::string eventHead(const CalendarEvent& event, std::string_view uid, std::string_view stamp) {
  std::string out;
  std::string line;
  appendFoldedLine(out, "BEGIN:VEVENT");
  line = "UID:";
  line += uid;
  appendFoldedLine(out, line);
  line = "DTSTAMP:";
  line += stamp;
  appendFoldedLine(out, line);
  line = "DTSTART;VALUE=DATE:";
  appendDate(line, event.first);
  appendFoldedLine(out, line);
  line = "DTEND;VALUE=DATE:";
  appendDate(line, civilFromDays(daysFromCivil(event.first) + 1));
  appendFoldedLine(out, line);
  line = "RRULE:FREQ=YEARLY;BYMONTH=";
  bool first = true;
  for (int month = 1; month <= 12; ++month) {
    if ((event.months & record::monthBit(month)) == 0) continue;
    if (!first) line += ',';
    first = false;
    appendDecimal(line, month);
  }
  line += ";BYMONTHDAY=";
  appendDecimal(line, event.day);
  appendFoldedLine(out, line);
  return out;
}

// The event's content lines, each folded.
std::string eventText(const CalendarEvent& event, std::string_view uid, std::string_view stamp,
                      std::string_view summary) {
  std::string out = eventHead(event, uid, stamp);
  std::string line = "SUMMARY:";
  appendCalendarText(line, summary);
  appendFoldedLine(out, line);
  appendFoldedLine(out, "END:VEVENT");
  return out;
}

// Folds a content line handed over in pieces as appendFoldedLine folds it whole, holding no
// more than a piece and a line's octets.
class LineFolder {
 public:
  void add(std::string& out, std::string_view piece) {
    pending_.append(piece);
    std::size_t at = 0;
    while (pending_.size() - at > room_) {
      std::size_t cut = room_;
      while (cut > 0 && isUtf8ContinuationByte(static_cast<unsigned char>(pending_[at + cut]))) {
        --cut;
      }
      out.append(pending_, at, cut);
      out += kLineEnd;
      out += ' ';
      at += cut;
      room_ = kFoldWidth - 1;
    }
    pending_.erase(0, at);
  }
  void finish(std::string& out) {
    out += pending_;
    out += kLineEnd;
  }

 private:
  std::string pending_;
  std::size_t room_ = kFoldWidth;
};

std::uint64_t addToHash(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325u;

// What a calendar pass keeps from line to line.
struct CalendarPass {
  const RunSettings& settings;
  std::string_view stamp;
  TextEncoding encoding;
  Utf8Text utf8;
  // How many lines with each hash came before: the position of a line among its equals, which
  // keeps the UIDs of repeated lines apart. (Two different lines with one hash get apart too.)
  // The hash is that of the line's text in UTF-8, so that moving the file from Shift_JIS to
  // UTF-8 leaves every UID as it was.
  UidCounter& seen;
  std::string uid;
  StagedOutput& out;
  std::string folded;

  void setUid(std::uint64_t hash) {
    uid.clear();
    appendHex(uid, hash);
    uid += '-';
    appendDecimal(uid, seen.next(hash));
    uid += "@pirsut";
  }
};

constexpr StagedOutput::Kind kBytes = StagedOutput::Kind::kBytes;

// The event of a line longer than a piece, `line` its first bytes: its summary is held aside as
// the line is read, folded, and listed behind the event's head once the line's hash is known.
void writeLongEvent(CalendarPass& pass, RecordReader& reader, const CalendarEvent& event) {
  const std::uint64_t start = pass.out.end();
  bool ended = !reader.textGoesOn();
  std::uint64_t hash = addToHash(kHashStart, pass.utf8.convert(reader.line(), pass.encoding));
  const auto isBirthday = [&] { return pass.settings.hideBirthdays && reader.isBirthday(); };
  isBirthday();  // the search starts with the first bytes
  LineFolder folder;
  pass.folded.clear();
  folder.add(pass.folded, "SUMMARY:");
  std::string escaped;
  const auto addText = [&](std::string_view part) {
    escaped.clear();
    appendCalendarText(escaped, pass.utf8.convert(part, pass.encoding));
    folder.add(pass.folded, escaped);
    if (pass.folded.size() < ScheduleFile::kPieceSize) return;
    pass.out.addAside(pass.folded, kBytes);
    pass.folded.clear();
  };
  addText(reader.text());
  RecordPiece piece;
  while (reader.nextPiece(piece)) {
    hash = addToHash(hash, pass.utf8.convert(piece.bytes, pass.encoding));
    if (ended || isBirthday()) continue;
    addText(piece.text);
    ended = piece.textEnds;
  }
  if (isBirthday()) {
    pass.out.dropFrom(start);
    return;
  }
  folder.finish(pass.folded);
  pass.out.addAside(pass.folded, kBytes);
  const std::uint64_t summaryEnd = pass.out.end();
  pass.setUid(hash);
  pass.out.add(eventHead(event, pass.uid, pass.stamp), kBytes);
  pass.out.list(start, summaryEnd);
  pass.folded.clear();
  appendFoldedLine(pass.folded, "END:VEVENT");
  pass.out.add(pass.folded, kBytes);
}

// One pass over the file, its calendar held in `pass.out`.
void calendarPass(CalendarPass& pass, const Today& today, ScheduleFile& file) {
  std::string head;
  appendFoldedLine(head, "BEGIN:VCALENDAR");
  appendFoldedLine(head, "VERSION:2.0");
  appendFoldedLine(head, std::string{"PRODID:"} + std::string{texts::kCalendarProductId});
  appendFoldedLine(head, "CALSCALE:GREGORIAN");
  pass.out.add(head, kBytes);

  RecordReader reader(file);
  reader.startPass();
  while (reader.next()) {
    const std::optional<CalendarEvent> event = eventOf(reader.days(), today.yearCount);
    if (!event) continue;
    if (reader.lineGoesOn()) {
      writeLongEvent(pass, reader, *event);
      continue;
    }
    const std::string_view text = reader.text();
    if (pass.settings.hideBirthdays && reader.isBirthday()) continue;
    pass.setUid(lineHash(pass.utf8.convert(reader.line(), pass.encoding)));
    pass.out.add(eventText(*event, pass.uid, pass.stamp, pass.utf8.convert(text, pass.encoding)),
                 kBytes);
  }
  std::string tail;
  appendFoldedLine(tail, "END:VCALENDAR");
  pass.out.add(tail, kBytes);
}

}  // namespace

std::optional<CalendarEvent> calendarEvent(std::string_view line, std::int32_t yearCount,
                                           TextEncoding encoding) {
  return eventOf(record::recordDays(line, encoding), yearCount);
}

void appendCalendarText(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    // A C1 control, U+0080 to U+009F: 0xC2 and its code.
    const bool c1 = byte == 0xc2 && at + 1 < text.size() &&
                    static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[at + 1]) <= 0x9f;
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f || c1) {
      out += kReplacementCharacter;
      at += c1 ? 1 : 0;
    } else {
      out += c;
    }
  }
}

void appendFoldedLine(std::string& out, std::string_view line) {
  std::size_t room = kFoldWidth;
  while (line.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && isUtf8ContinuationByte(static_cast<unsigned char>(line[cut])))
      --cut;  // before the character it splits
    out.append(line.substr(0, cut));
    out += kLineEnd;
    out += ' ';
    line.remove_prefix(cut);
    room = kFoldWidth - 1;  // the blank that begins a folded line counts
  }
  out.append(line);
  out += kLineEnd;
}

std::uint64_t lineHash(std::string_view line) {
  return addToHash(kHashStart, withoutLineEnd(line));
}

bool writeCalendar(const RunSettings& settings, const Today& today, std::int64_t clock,
                   ScheduleFile& file, std::string& failure) {
  std::string stamp;
  appendUtcTime(stamp, clock);
  StagedOutput out;
  Rereads rereads;
  for (;;) {
    UidCounter seen;
    const TextEncoding readAs = file.encoding();
    CalendarPass pass{settings, stamp, readAs, {}, seen, {}, out, {}};
    calendarPass(pass, today, file);
    if (out.failed() || (seen.failed() && !seen.readFailed())) {
      failure = cannotWriteTemporaryCause(temporaryFolder(),
                                          out.failed() ? out.failure() : seen.failure());
      return false;
    }
    if (seen.readFailed()) {
      failure = cannotReadTemporaryCause();
      return false;
    }
    if (file.readFailed()) break;  // written up to the failure, which the run then reports
    // A pass read in an encoding assumed settles it, and may find it was the other: the calendar
    // is written again, in the encoding voted for.
    if (readAs != file.encoding()) {
      out.clear();
      continue;
    }
    const Rereads::Next next = rereads.afterPass(file, failure);
    if (next == Rereads::Next::kFailed) return false;
    if (next == Rereads::Next::kGoOn) break;
    out.clear();
  }
  if (!out.writeOut()) {
    failure = cannotReadTemporaryCause();
    return false;
  }
  return true;
}

}  // namespace pirsut
