// The layout of a record: one line of the schedule file.
//
// An optional lowercase "p" comes first and is skipped. Counting from the byte after it, from 1:
// bytes 1-2 are the month field ("01" to "12", or "*" and a period byte for a record of every
// month the period selects), byte 3 is any byte, bytes 4-5 the day field ("01" to "31"), byte 6
// any byte, and the entry text runs from byte 7 to the line's end. A "," at byte 18 switches the
// record off. The listing and the schedule check both read records through this header.
//
// A line of a UTF-8 file is read as its Shift_JIS (CP932) form would be, so that a file lists the
// same in either encoding: its columns are counted in the bytes each character takes in that
// form (one for ASCII and for the half-width katakana U+FF61 to U+FF9F, two for every other
// character, two as well for one CP932 cannot hold, and one for a byte that starts no UTF-8
// character), and the entry text is the UTF-8 text from the first character that starts at
// byte 7 or later. Only a line with a byte above 127 among its first 18 bytes needs this
// counting: up to its first such byte, a UTF-8 line and its Shift_JIS form are the same bytes.
//
// Byte 6 is the separator, never shown, when it is a character of one byte (a blank by habit).
// Where a two-byte character begins there, as an input method gives it behind a date, it is the
// separator when it is the full-width blank, and the text starts after it; any other starts the
// text, the blank having been left out ("01/11病院" shows 病院). Both encodings go by the
// character's Shift_JIS form, so a file shows the same in either.
#ifndef PIRSUT_SCHEDULE_RECORD_H_
#define PIRSUT_SCHEDULE_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "calendar/calendar.h"
#include "text/encoding.h"

namespace pirsut::record {

inline constexpr char kSkippedPrefix = 'p';
inline constexpr char kPeriodMark = '*';
inline constexpr char kRemovalMark = ',';

/// Positions counted from 1 from the record start, as a reader of the file counts them.
inline constexpr std::size_t kMonthColumn = 1;
inline constexpr std::size_t kPeriodColumn = 2;  ///< the period byte, behind kPeriodMark
inline constexpr std::size_t kDayColumn = 4;
inline constexpr std::size_t kDayFieldEnd = 5;  ///< a record needs bytes 1 to 5 to name a day
inline constexpr std::size_t kSeparatorColumn = 6;
inline constexpr std::size_t kEntryColumn = 7;
inline constexpr std::size_t kRemovalColumn = 18;

/// The full-width blank (U+3000), the one two-byte character taken for the separator.
inline constexpr std::string_view kWideBlankShiftJis = "\x81\x40";
inline constexpr std::string_view kWideBlankUtf8 = "\xe3\x80\x80";

/// What stands at byte 6, between the day field and the entry text.
enum class Separator : std::uint8_t {
  kByte,       ///< a character of one byte, or a byte that is none: never shown
  kWideBlank,  ///< the full-width blank: never shown, the text starts after it
  kWideText,   ///< the start of any other two-byte character, which starts the text
};

/// The byte at column `column` (from 1) of `record`; the record must hold it.
inline char at(std::string_view record, std::size_t column) { return record[column - 1]; }

/// The line without its skipped "p".
inline std::string_view recordStart(std::string_view line) {
  if (!line.empty() && line.front() == kSkippedPrefix) line.remove_prefix(1);
  return line;
}

/// The value of the two ASCII digits at `column` and the one after it, or -1.
inline int twoDigitField(std::string_view record, std::size_t column) {
  const auto tens = static_cast<unsigned>(at(record, column) - '0');
  const auto ones = static_cast<unsigned>(at(record, column + 1) - '0');
  if (tens > 9 || ones > 9) return -1;
  return static_cast<int>(tens * 10 + ones);
}

/// Whether `record` is a period record (its month field starts with "*").
inline bool isPeriodRecord(std::string_view record) {
  return !record.empty() && record.front() == kPeriodMark;
}

/// Whether the "," at byte 18 switches `record` off.
inline bool isRemoved(std::string_view record) {
  return record.size() >= kRemovalColumn && at(record, kRemovalColumn) == kRemovalMark;
}

/// The bit of month `month` (1 = January) in a set of months as `periodMonths` gives it.
constexpr std::uint16_t monthBit(int month) {
  return static_cast<std::uint16_t>(1u << (month - 1));
}

/// Of every period byte, the months it selects, as `periodMonths` tells.
inline constexpr std::array<std::uint16_t, 256> kPeriodMonths = [] {
  std::array<std::uint16_t, 256> table{};
  for (std::size_t period = 0; period < table.size(); ++period) {
    const int offset = static_cast<int>(period) - '0';
    const int divisor = offset < 0 ? -offset : offset;
    for (int month = 1; month <= 12; ++month) {
      const bool selected = period == '1' ? month % 2 == 1 : divisor != 0 && month % divisor == 0;
      if (selected) table[period] = static_cast<std::uint16_t>(table[period] | monthBit(month));
    }
  }
  return table;
}();

/// The months (bit 0 = January) that the period byte `period` of a record "*p" selects: the
/// months whose number divides by |p - '0'|, except that "1" selects the odd months; "0", and
/// bytes far from the digits, select none.
inline std::uint16_t periodMonths(unsigned char period) { return kPeriodMonths[period]; }

/// What becomes of a line: it shows, or why it never does.
enum class Verdict : std::uint8_t {
  kShows,        ///< on its day of `months`
  kComment,      ///< not meant to be a record: it starts with none of a digit, "*", "p", "P"
  kSwitchedOff,  ///< would show, but the "," at byte 18 switches it off
  // Faults: meant to be a record, it never shows.
  kCapitalP,   ///< starts with "P": only a lowercase "p" is skipped
  kSecondP,    ///< "pp": only one "p" is skipped
  kTooShort,   ///< fewer than 5 bytes from the record start, its line end included
  kBadMonth,   ///< bytes 1-2 are neither "01" to "12" nor "*" and a period byte
  kBadDay,     ///< bytes 4-5 are not "01" to "31"
  kNoMonth,    ///< the period byte selects no month ("*0", or a byte far from the digits)
  kNoSuchDay,  ///< none of the record's months has that day (02/30, 04/31, *9/31)
};

/// The judgement of one line: what it names and whether it shows. The one place that reads the
/// layout: the listing, the check and the calendar output all go by it.
struct RecordDays {
  /// The months it names that have its day (bit 0 = January; February with its 29th, of leap
  /// years), for kShows and kSwitchedOff; 0 otherwise.
  std::uint16_t months = 0;
  int day = 0;  ///< 1 to 31, for kShows and kSwitchedOff
  Verdict verdict = Verdict::kComment;
  unsigned char period = 0;  ///< the period byte of a period record, for kShows and kSwitchedOff

  bool shows() const { return verdict == Verdict::kShows; }
};

/// Of every day 1 to 31, the months that have it, in a leap year for February.
inline constexpr std::array<std::uint16_t, 32> kMonthsWithDay = [] {
  constexpr std::array<int, 12> kLongest{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::array<std::uint16_t, 32> table{};
  for (int day = 1; day <= 31; ++day) {
    for (int month = 1; month <= 12; ++month) {
      if (day <= kLongest[static_cast<std::size_t>(month - 1)]) {
        table[static_cast<std::size_t>(day)] |= monthBit(month);
      }
    }
  }
  return table;
}();

/// Judges the layout bytes `record` (the record without its skipped "p"; for a UTF-8 record
/// whose first bytes are not all ASCII, its Shift_JIS form's first bytes).
inline RecordDays judgeLayout(std::string_view record) {
  RecordDays judged;
  if (!record.empty() && record[0] == kSkippedPrefix) return {0, 0, Verdict::kSecondP, 0};
  if (!record.empty() && record[0] == 'P') return {0, 0, Verdict::kCapitalP, 0};
  if (record.size() < kDayFieldEnd) return {0, 0, Verdict::kTooShort, 0};
  std::uint16_t months = 0;
  if (isPeriodRecord(record)) {
    judged.period = static_cast<unsigned char>(at(record, kPeriodColumn));
    months = periodMonths(judged.period);
    if (months == 0) return {0, 0, Verdict::kNoMonth, 0};
  } else {
    const int month = twoDigitField(record, kMonthColumn);
    if (month < 1 || month > 12) return {0, 0, Verdict::kBadMonth, 0};
    months = monthBit(month);
  }
  const int day = twoDigitField(record, kDayColumn);
  if (day < 1 || day > 31) return {0, 0, Verdict::kBadDay, 0};
  judged.months =
      static_cast<std::uint16_t>(months & kMonthsWithDay[static_cast<std::size_t>(day)]);
  if (judged.months == 0) return {0, 0, Verdict::kNoSuchDay, 0};
  judged.day = day;
  judged.verdict = isRemoved(record) ? Verdict::kSwitchedOff : Verdict::kShows;
  return judged;
}

/// Whether a line starting with `byte` is meant to be a record.
inline bool startsRecord(char byte) {
  return (byte >= '0' && byte <= '9') || byte == kPeriodMark || byte == kSkippedPrefix ||
         byte == 'P';
}

/// The first bytes of a UTF-8 record's Shift_JIS form, up to byte 18, as far as the layout looks
/// at them: ASCII as it is, and a stand-in byte that no field accepts for each byte of any other
/// character.
struct ShiftJisHead {
  static constexpr char kStandIn = '\x80';
  std::array<char, kRemovalColumn> bytes{};
  std::size_t size = 0;  ///< the bytes of the form, up to kRemovalColumn
  /// Where the entry text starts in the UTF-8 record; npos when the form is shorter than 7 bytes
  /// and no character of two bytes starts at byte 6.
  std::size_t entryStart = std::string_view::npos;
  Separator separator = Separator::kByte;  ///< what stands at byte 6 of the form

  std::string_view view() const { return {bytes.data(), size}; }
};

/// Counts the columns of the UTF-8 `record` (without its skipped "p") as described above.
ShiftJisHead shiftJisHead(std::string_view record);

/// shiftJisHead(record).entryStart, from the columns up to byte 7 alone.
std::size_t utf8EntryStart(std::string_view record);

/// shiftJisHead(record).separator, from the columns up to byte 7 alone.
Separator utf8Separator(std::string_view record);

/// Whether the first 18 bytes of `record` (or all of a shorter one) are ASCII, so that they are
/// its Shift_JIS form too, whatever its encoding.
inline bool headIsAscii(std::string_view record) {
  const std::size_t size = record.size() < kRemovalColumn ? record.size() : kRemovalColumn;
  unsigned bits = 0;
  for (std::size_t i = 0; i < size; ++i) bits |= static_cast<unsigned char>(record[i]);
  return bits < 0x80;
}

/// The bytes of `record` (without its skipped "p") that the layout reads, for a line of a file in
/// `encoding`: the record itself, or where its first bytes are not all ASCII in a UTF-8 file, its
/// Shift_JIS form's first bytes, which `head` holds.
inline std::string_view layoutBytes(std::string_view record, TextEncoding encoding,
                                    ShiftJisHead& head) {
  if (encoding == TextEncoding::kShiftJis || headIsAscii(record)) return record;
  head = shiftJisHead(record);
  return head.view();
}

/// What the UTF-8 `record` (without its skipped "p") names, read through its Shift_JIS form's
/// first bytes.
RecordDays judgeUtf8Record(std::string_view record);

/// Judges `line` (as read, its line end included) of a file in `encoding` by the layout above:
/// recordDays for any line.
RecordDays judgeAnyLine(std::string_view line, TextEncoding encoding);

/// Judges `line` (as read, its line end included) of a file in `encoding` by the layout above.
/// Inline for the listing's pass over every line: most records are a month and a day of two
/// digits each, or a period and a day, on a day that one of their months has, behind a "p" or
/// not, which is told here, in the caller's loop; any other line goes to judgeAnyLine.
inline RecordDays recordDays(std::string_view line,
                             TextEncoding encoding = TextEncoding::kShiftJis) {
  const std::string_view record = recordStart(line);
  if (record.size() >= kDayFieldEnd &&
      (encoding == TextEncoding::kShiftJis || headIsAscii(record))) {
    const auto day = static_cast<unsigned>(twoDigitField(record, kDayColumn));
    std::uint16_t months = 0;
    unsigned char period = 0;
    if (isPeriodRecord(record)) {
      period = static_cast<unsigned char>(at(record, kPeriodColumn));
      months = periodMonths(period);
    } else {
      // A second "p" or a "P" is no digit: judgeAnyLine tells what it is.
      const auto month = static_cast<unsigned>(twoDigitField(record, kMonthColumn) - 1);
      if (month < 12) months = static_cast<std::uint16_t>(1u << month);
    }
    if (day - 1 < 31) {
      months = static_cast<std::uint16_t>(months & kMonthsWithDay[day]);
      if (months != 0) {
        return {months, static_cast<int>(day),
                isRemoved(record) ? Verdict::kSwitchedOff : Verdict::kShows, period};
      }
    }
  }
  return judgeAnyLine(line, encoding);
}

/// The first day on or after 1 January of the year `yearCount` (years since 1900) that the
/// record `days` (one that shows) falls on; nothing when none comes within the years a 29
/// February takes to come back.
std::optional<CivilDate> firstDayOfRecord(const RecordDays& days, std::int32_t yearCount);

/// What stands at byte 6 of the Shift_JIS `record` (without its skipped "p"). Byte 6 begins a
/// character wherever the record names a day: bytes 1 to 5 then hold no lead byte of one.
inline Separator shiftJisSeparator(std::string_view record) {
  if (record.size() < kEntryColumn ||
      !isShiftJisLeadByte(static_cast<unsigned char>(at(record, kSeparatorColumn))) ||
      !isShiftJisTrailByte(static_cast<unsigned char>(at(record, kEntryColumn)))) {
    return Separator::kByte;
  }
  return record.substr(kSeparatorColumn - 1, kWideBlankShiftJis.size()) == kWideBlankShiftJis
             ? Separator::kWideBlank
             : Separator::kWideText;
}

/// What stands at byte 6 of `record` (without its skipped "p") in a file in `encoding`.
inline Separator separatorOf(std::string_view record, TextEncoding encoding) {
  if (encoding == TextEncoding::kShiftJis) return shiftJisSeparator(record);
  return headIsAscii(record) ? Separator::kByte : utf8Separator(record);
}

/// The entry text of a record: its bytes from byte 7 on, or from byte 6 or byte 8 where a
/// two-byte character starts at byte 6 (in a UTF-8 file, from the character that starts at the
/// column of the Shift_JIS form's byte), its line end included, up to the first zero byte; empty
/// when the record is shorter.
inline std::string_view entryText(std::string_view line,
                                  TextEncoding encoding = TextEncoding::kShiftJis) {
  const std::string_view record = recordStart(line);
  std::size_t start = kEntryColumn - 1;
  if (encoding == TextEncoding::kUtf8 && !headIsAscii(record)) {
    start = utf8EntryStart(record);
  } else if (encoding == TextEncoding::kShiftJis) {
    const Separator separator = shiftJisSeparator(record);
    if (separator == Separator::kWideText) start = kSeparatorColumn - 1;
    if (separator == Separator::kWideBlank) start = kEntryColumn;
  }
  if (start >= record.size()) return {};
  const std::string_view text = record.substr(start);
  return text.substr(0, text.find('\0'));
}

/// `recordDays` of `line`, with `text` set to its `entryText` where it shows: for a UTF-8 line
/// whose first bytes are not all ASCII, its Shift_JIS form's head is made once for both.
inline RecordDays recordDaysAndText(std::string_view line, TextEncoding encoding,
                                    std::string_view& text) {
  text = {};
  const std::string_view record = recordStart(line);
  if (encoding == TextEncoding::kShiftJis || line.empty() || !startsRecord(line[0]) ||
      line[0] == 'P' || headIsAscii(record)) {
    const RecordDays days = recordDays(line, encoding);
    if (days.shows()) text = entryText(line, encoding);
    return days;
  }
  const ShiftJisHead head = shiftJisHead(record);
  const RecordDays days = judgeLayout(head.view());
  if (days.shows() && head.entryStart < record.size()) {
    text = record.substr(head.entryStart);
    text = text.substr(0, text.find('\0'));
  }
  return days;
}

}  // namespace pirsut::record

#endif  // PIRSUT_SCHEDULE_RECORD_H_
