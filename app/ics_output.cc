#include "app/ics_output.h"

#include <string>
#include <unordered_map>

#include "app/texts.h"
#include "app/utf8_text.h"
#include "schedule/check.h"
#include "schedule/record.h"
#include "schedule/scan.h"
#include "schedule/schedule_file.h"
#include "terminal/console.h"

namespace pirsut {
namespace {

constexpr std::size_t kFoldWidth = 75;  // octets of a content line, its line end aside
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::int64_t kSecondsPerDay = 86400;

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) == 0x80; }

// YYYYMMDD, as a DATE value.
void appendDate(std::string& out, const CivilDate& date) {
  appendZeroPadded(out, date.year, 4);
  appendZeroPadded(out, date.month, 2);
  appendZeroPadded(out, date.day, 2);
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
  appendZeroPadded(out, rest / 3600, 2);
  appendZeroPadded(out, rest / 60 % 60, 2);
  appendZeroPadded(out, rest % 60, 2);
  out += 'Z';
}

void appendHex(std::string& out, std::uint64_t value) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) {
    out += kHexDigits[static_cast<std::size_t>((value >> shift) & 0xf)];
  }
}

// The event's content lines, each folded.
std::string eventText(const CalendarEvent& event, std::string_view uid, std::string_view stamp,
                      std::string_view summary) {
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
    appendZeroPadded(line, month, 1);
  }
  line += ";BYMONTHDAY=";
  appendZeroPadded(line, event.day, 1);
  appendFoldedLine(out, line);
  line = "SUMMARY:";
  appendCalendarText(line, summary);
  appendFoldedLine(out, line);
  appendFoldedLine(out, "END:VEVENT");
  return out;
}

}  // namespace

std::optional<CalendarEvent> calendarEvent(std::string_view line, std::int32_t yearCount,
                                           TextEncoding encoding) {
  const record::RecordDays days = record::recordDays(line, encoding);
  if (!days.shows()) return std::nullopt;
  const std::optional<CivilDate> first = record::firstDayOfRecord(days, yearCount);
  if (!first) return std::nullopt;
  return CalendarEvent{days.months, days.day, *first};
}

void appendCalendarText(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == ';' || c == ',') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      out += kReplacementCharacter;
    } else {
      out += c;
    }
  }
}

void appendFoldedLine(std::string& out, std::string_view line) {
  std::size_t room = kFoldWidth;
  while (line.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && isContinuationByte(line[cut])) --cut;  // before the character it splits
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
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : withoutLineEnd(line)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

void writeCalendar(const RunSettings& settings, const Today& today, std::int64_t clock,
                   ScheduleFile& file) {
  std::string head;
  appendFoldedLine(head, "BEGIN:VCALENDAR");
  appendFoldedLine(head, "VERSION:2.0");
  appendFoldedLine(head, std::string{"PRODID:"} + std::string{texts::kCalendarProductId});
  appendFoldedLine(head, "CALSCALE:GREGORIAN");
  writeBytes(head);

  std::string stamp;
  appendUtcTime(stamp, clock);
  Utf8Text utf8;
  // How many lines with each hash came before: the position of a line among its equals, which
  // keeps the UIDs of repeated lines apart. (Two different lines with one hash get apart too.)
  // The hash is that of the line's text in UTF-8, so that moving the file from Shift_JIS to
  // UTF-8 leaves every UID as it was.
  std::unordered_map<std::uint64_t, std::uint32_t> seen;
  std::string uid;
  file.startPass();
  const TextEncoding encoding = file.encoding();
  std::string_view line;
  std::string whole;  // a line longer than a piece
  while (file.nextLine(line)) {
    if (file.lineGoesOn()) {
      whole.assign(line);
      file.appendRest(whole);
      line = whole;
    }
    const std::optional<CalendarEvent> event = calendarEvent(line, today.yearCount, encoding);
    if (!event) continue;
    const std::string_view text = record::entryText(line, encoding);
    if (settings.hideBirthdays && isBirthdayEntry(text, encoding)) continue;
    const std::uint64_t hash = lineHash(utf8.convert(line, encoding));
    uid.clear();
    appendHex(uid, hash);
    uid += '-';
    appendZeroPadded(uid, ++seen[hash], 1);
    uid += "@pirsut";
    writeBytes(eventText(*event, uid, stamp, utf8.convert(text, encoding)));
  }
  std::string tail;
  appendFoldedLine(tail, "END:VCALENDAR");
  writeBytes(tail);
}

}  // namespace pirsut
