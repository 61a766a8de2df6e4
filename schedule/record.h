// The layout of a record: one line of the schedule file.
//
// An optional lowercase "p" comes first and is skipped. Counting from the byte after it, from 1:
// bytes 1-2 are the month field ("01" to "12", or "*" and a period byte for a record of every
// month the period selects), byte 3 is any byte, bytes 4-5 the day field ("01" to "31"), byte 6
// any byte, and the entry text runs from byte 7 to the line's end. A "," at byte 18 switches the
// record off. The listing and the schedule check both read records through this header.
#ifndef PIRSUT_SCHEDULE_RECORD_H_
#define PIRSUT_SCHEDULE_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pirsut::record {

inline constexpr char kSkippedPrefix = 'p';
inline constexpr char kPeriodMark = '*';
inline constexpr char kRemovalMark = ',';

/// Positions counted from 1 from the record start, as a reader of the file counts them.
inline constexpr std::size_t kMonthColumn = 1;
inline constexpr std::size_t kPeriodColumn = 2;  ///< the period byte, behind kPeriodMark
inline constexpr std::size_t kDayColumn = 4;
inline constexpr std::size_t kDayFieldEnd = 5;  ///< a record needs bytes 1 to 5 to name a day
inline constexpr std::size_t kEntryColumn = 7;
inline constexpr std::size_t kRemovalColumn = 18;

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

/// The months (bit 0 = January) that the period byte `period` of a record "*p" selects: the
/// months whose number divides by |p - '0'|, except that "1" selects the odd months; "0", and
/// bytes far from the digits, select none.
std::uint16_t periodMonths(unsigned char period);

/// The bit of month `month` (1 = January) in a set of months as `periodMonths` gives it.
constexpr std::uint16_t monthBit(int month) {
  return static_cast<std::uint16_t>(1u << (month - 1));
}

/// What a line names as a record: the months it shows in and its day; `months` is 0 when the
/// line names no day (too short, a month or day field that no listed day has, a period that
/// selects no month) or is switched off.
struct RecordDays {
  std::uint16_t months = 0;  ///< bit 0 = January
  int day = 0;               ///< 1 to 31 where `months` is not 0
};

/// Reads `line` (as read, its line end included) by the layout above.
inline RecordDays recordDays(std::string_view line) {
  const std::string_view record = recordStart(line);
  if (record.size() < kDayFieldEnd || isRemoved(record)) return {};
  const int day = twoDigitField(record, kDayColumn);
  if (day < 1 || day > 31) return {};
  if (isPeriodRecord(record)) {
    return {periodMonths(static_cast<unsigned char>(at(record, kPeriodColumn))), day};
  }
  const int month = twoDigitField(record, kMonthColumn);
  if (month < 1 || month > 12) return {};
  return {monthBit(month), day};
}

/// The entry text of a record: its bytes from byte 7 on, its line end included, up to the
/// first zero byte; empty when the record is shorter.
inline std::string_view entryText(std::string_view line) {
  const std::string_view record = recordStart(line);
  if (record.size() < kEntryColumn) return {};
  const std::string_view text = record.substr(kEntryColumn - 1);
  return text.substr(0, text.find('\0'));
}

}  // namespace pirsut::record

#endif  // PIRSUT_SCHEDULE_RECORD_H_
