#include "schedule/record.h"

#include <array>

namespace pirsut::record {
namespace {

// Whether the UTF-8 character `character` is a half-width katakana, U+FF61 to U+FF9F: one byte
// in Shift_JIS.
bool isUtf8HalfWidthKatakana(std::string_view character) {
  if (character.size() != 3 || character[0] != '\xef') return false;
  const auto second = static_cast<unsigned char>(character[1]);
  const auto third = static_cast<unsigned char>(character[2]);
  return (second == 0xbd && third >= 0xa1) || (second == 0xbe && third <= 0x9f);
}

}  // namespace

ShiftJisHead shiftJisHead(std::string_view record) {
  ShiftJisHead head;
  std::size_t at = 0;
  while (at < record.size() && head.size < kRemovalColumn) {
    if (head.size >= kEntryColumn - 1 && head.entryStart == std::string_view::npos) {
      head.entryStart = at;
    }
    const char byte = record[at];
    if (static_cast<unsigned char>(byte) < 0x80) {
      head.bytes[head.size++] = byte;
      ++at;
      continue;
    }
    std::size_t length = utf8CharacterLength(record.substr(at));
    std::size_t width = 2;
    if (length == 0) {
      length = 1;  // a byte that starts no character: one byte, like a stray byte of Shift_JIS
      width = 1;
    } else if (isUtf8HalfWidthKatakana(record.substr(at, length))) {
      width = 1;
    }
    // A character of two bytes at byte 6: the separator, or the start of the text.
    if (head.size == kSeparatorColumn - 1 && width == 2) {
      const bool blank = record.substr(at, length) == kWideBlankUtf8;
      head.separator = blank ? Separator::kWideBlank : Separator::kWideText;
      head.entryStart = blank ? at + length : at;
    }
    for (; width > 0 && head.size < kRemovalColumn; --width) {
      head.bytes[head.size++] = ShiftJisHead::kStandIn;
    }
    at += length;
  }
  // The record ended before a character started at byte 7: its last one holds byte 6 and 7.
  if (head.entryStart == std::string_view::npos && head.size >= kEntryColumn) {
    head.entryStart = record.size();
  }
  return head;
}

RecordDays judgeUtf8Record(std::string_view record) {
  return judgeLayout(shiftJisHead(record).view());
}

RecordDays judgeAnyLine(std::string_view line, TextEncoding encoding) {
  if (line.empty() || !startsRecord(line[0])) return {};
  if (line[0] == 'P') return {0, 0, Verdict::kCapitalP, 0};
  const std::string_view record = recordStart(line);
  if (encoding == TextEncoding::kUtf8 && !headIsAscii(record)) return judgeUtf8Record(record);
  return judgeLayout(record);
}

std::optional<CivilDate> firstDayOfRecord(const RecordDays& days, std::int32_t yearCount) {
  // 29 February comes back after eight years at the most (2096, then 2104).
  constexpr std::int32_t kYearsToFirstDay = 8;
  for (std::int32_t year = yearCount; year <= yearCount + kYearsToFirstDay; ++year) {
    for (int month = 1; month <= 12; ++month) {
      if ((days.months & monthBit(month)) != 0 && days.day <= daysInMonth(month - 1, year)) {
        return CivilDate{std::int64_t{year} + 1900, month, days.day};
      }
    }
  }
  return std::nullopt;
}

}  // namespace pirsut::record
