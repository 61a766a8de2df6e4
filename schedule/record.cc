#include "schedule/record.h"

#include <array>
#include <cstring>

#include "text/utf8.h"

namespace pirsut::record {
namespace {

// Whether the valid UTF-8 character of `length` bytes at `bytes` is a half-width katakana,
// U+FF61 to U+FF9F: one byte in Shift_JIS.
bool isUtf8HalfWidthKatakana(const unsigned char* bytes, std::size_t length) {
  if (length != 3 || bytes[0] != 0xef) return false;
  return (bytes[1] == 0xbd && bytes[2] >= 0xa1) || (bytes[1] == 0xbe && bytes[2] <= 0x9f);
}

// The head of the UTF-8 `record` as shiftJisHead makes it, up to `wanted` bytes of the form:
// where the text starts and what stands at byte 6 are told within the first 7.
ShiftJisHead headUpTo(std::string_view record, std::size_t wanted) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  const std::size_t size = record.size();
  // Its size and where the text starts are kept in locals until the end, which the stores to
  // its bytes cannot change.
  ShiftJisHead head;
  char* const form = head.bytes.data();
  // The ASCII the record starts with is its form's bytes as they are, a word at a time.
  std::size_t at = firstByteAbove127(record.substr(0, wanted));
  if (at > 0) std::memcpy(form, bytes, at);
  std::size_t columns = at;
  std::size_t entryStart = at >= kEntryColumn ? kEntryColumn - 1 : std::string_view::npos;
  Separator separator = Separator::kByte;
  while (at < size && columns < wanted) {
    if (columns >= kEntryColumn - 1 && entryStart == std::string_view::npos) entryStart = at;
    const unsigned char byte = bytes[at];
    if (byte < 0x80) {
      form[columns++] = static_cast<char>(byte);
      ++at;
      continue;
    }
    std::size_t length = size - at >= sizeof(std::uint32_t)
                             ? utf8MultibyteLength(bytes + at)
                             : utf8SequenceLength(bytes + at, size - at);
    std::size_t width = 2;
    if (length == 0) {
      length = 1;  // a byte that starts no character: one byte, like a stray byte of Shift_JIS
      width = 1;
    } else if (isUtf8HalfWidthKatakana(bytes + at, length)) {
      width = 1;
    }
    // A character of two bytes at byte 6: the separator, or the start of the text.
    if (columns == kSeparatorColumn - 1 && width == 2) {
      const bool blank = record.substr(at, length) == kWideBlankUtf8;
      separator = blank ? Separator::kWideBlank : Separator::kWideText;
      entryStart = blank ? at + length : at;
    }
    form[columns] = ShiftJisHead::kStandIn;
    if (width == 2 && columns + 1 < wanted) form[columns + 1] = ShiftJisHead::kStandIn;
    columns += width;
    at += length;
  }
  head.size = columns < wanted ? columns : wanted;
  head.separator = separator;
  head.entryStart = entryStart;
  // The record ended before a character started at byte 7: its last one holds byte 6 and 7.
  if (head.entryStart == std::string_view::npos && head.size >= kEntryColumn) {
    head.entryStart = record.size();
  }
  return head;
}

}  // namespace

ShiftJisHead shiftJisHead(std::string_view record) { return headUpTo(record, kRemovalColumn); }

std::size_t utf8EntryStart(std::string_view record) {
  return headUpTo(record, kEntryColumn).entryStart;
}

Separator utf8Separator(std::string_view record) {
  return headUpTo(record, kEntryColumn).separator;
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
