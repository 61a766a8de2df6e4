// The tests' own listing of a window, worked out from a schedule's bytes by the record layout's
// rules alone, one day and one line at a time, with none of the program's reading code: what
// the window's visits are compared with.
#ifndef PIRSUT_APP_INDEPENDENT_LISTING_H_
#define PIRSUT_APP_INDEPENDENT_LISTING_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/window_fixture.h"
#include "calendar/calendar.h"
#include "text/encoding.h"

namespace pirsut::independent {

// The columns of a record as the layout counts them: in a Shift_JIS file its bytes; in a UTF-8
// file one column for an ASCII character, for a half-width katakana (U+FF61 to U+FF9F) and for a
// byte that starts no character, two for any other character, each column of a character not
// ASCII holding a byte (0x80) that no field takes. `starts[i]` is where in the record the
// character that column i belongs to starts, when it starts there.
struct Columns {
  std::string bytes;
  std::vector<std::size_t> starts;
};

inline std::size_t utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead >= 0xc2 && lead <= 0xdf) length = 2;
  if (lead >= 0xe0 && lead <= 0xef) length = 3;
  if (lead >= 0xf0 && lead <= 0xf4) length = 4;
  if (length == 0 || text.size() < length) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 1;
  }
  // The shortest forms, no surrogates, nothing past U+10FFFF.
  const auto second = static_cast<unsigned char>(text[1]);
  if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) ||
      (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f)) {
    return 1;
  }
  return length;
}

// The columns up to 19 or more: as far as the layout reads, and the character after.
inline Columns columnsOf(std::string_view record, TextEncoding encoding) {
  Columns columns;
  for (std::size_t at = 0; at < record.size() && columns.bytes.size() < 19;) {
    if (encoding == TextEncoding::kShiftJis || static_cast<unsigned char>(record[at]) < 0x80) {
      columns.bytes += record[at];
      columns.starts.push_back(at);
      ++at;
      continue;
    }
    const std::size_t length = utf8Length(record.substr(at));
    const std::string_view character = record.substr(at, length);
    const bool halfWidth =
        character.size() == 3 && (character >= "\xef\xbd\xa1" && character <= "\xef\xbe\x9f");
    const std::size_t width = length == 1 || halfWidth ? 1 : 2;
    for (std::size_t i = 0; i < width; ++i) {
      columns.bytes += '\x80';
      columns.starts.push_back(i == 0 ? at : std::string_view::npos);
    }
    at += length;
  }
  return columns;
}

// Whether the record `columns` falls on month `month` (1 to 12), day `day`.
inline bool fallsOn(const Columns& columns, int month, int day) {
  const std::string& c = columns.bytes;
  if (c.size() < 5) return false;
  const auto isNumber = [&c](std::size_t at, int value) {
    return c[at] == '0' + value / 10 && c[at + 1] == '0' + value % 10;
  };
  if (!isNumber(3, day)) return false;
  if (c.size() >= 18 && c[17] == ',') return false;
  if (c[0] != '*') return isNumber(0, month);
  const int period = static_cast<unsigned char>(c[1]);
  if (period == '1') return month % 2 == 1;
  const int divisor = period >= '0' ? period - '0' : '0' - period;
  return divisor != 0 && month % divisor == 0;
}

// The entry text of a record, from the first character that starts at column 7 or after, up to
// the first zero byte; where a character of two columns starts at column 6, from it, or after
// it when it is the full-width blank.
inline std::string_view textOf(std::string_view record, const Columns& columns,
                               TextEncoding encoding) {
  std::size_t start = record.size();
  for (std::size_t column = 6; column < columns.starts.size(); ++column) {
    if (columns.starts[column] != std::string_view::npos) {
      start = columns.starts[column];
      break;
    }
  }
  if (encoding == TextEncoding::kShiftJis && record.size() >= 7) {
    const auto lead = static_cast<unsigned char>(record[5]);
    const auto trail = static_cast<unsigned char>(record[6]);
    const bool isLead = (lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc);
    const bool isTrail = (trail >= 0x40 && trail <= 0x7e) || (trail >= 0x80 && trail <= 0xfc);
    if (isLead && isTrail) start = record.substr(5, 2) == "\x81\x40" ? 7 : 5;
  }
  if (encoding == TextEncoding::kUtf8 && columns.starts.size() >= 7 &&
      columns.starts[5] != std::string_view::npos && columns.bytes[5] == '\x80' &&
      columns.starts[6] == std::string_view::npos) {
    const std::size_t at = columns.starts[5];
    start = record.substr(at, 3) == "\xe3\x80\x80" ? at + 3 : at;
  }
  const std::string_view text = record.substr(start);
  return text.substr(0, text.find('\0'));
}

inline bool holdsBirthday(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) {
    return text.find("\xe8\xaa\x95\xe7\x94\x9f\xe6\x97\xa5") != std::string_view::npos;
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.substr(at, 6) == "\x92\x61\x90\xb6\x93\xfa") return true;
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc)) ++at;
  }
  return false;
}

// What a RecordingVisitor writes down of `window` over a file of `bytes` in `encoding`.
inline std::string listing(std::string_view bytes, TextEncoding encoding, const Window& window) {
  if (encoding == TextEncoding::kUtf8 && bytes.substr(0, 3) == "\xef\xbb\xbf") {
    bytes.remove_prefix(3);
  }
  struct Line {
    Columns columns;
    std::string_view text;
    bool birthday;
  };
  std::vector<Line> lines;
  while (!bytes.empty()) {
    const std::size_t feed = bytes.find('\n');
    const std::size_t length = feed == std::string_view::npos ? bytes.size() : feed + 1;
    std::string_view record = bytes.substr(0, length);
    bytes.remove_prefix(length);
    if (record[0] == 'p') record.remove_prefix(1);
    Columns columns = columnsOf(record, encoding);
    const std::string_view text = textOf(record, columns, encoding);
    lines.push_back({std::move(columns), text, holdsBirthday(text, encoding)});
  }
  std::string log;
  for (int offset = window.start; offset <= window.end; ++offset) {
    const DayKey key = resolveDay(window.today, window.baseMonth, window.baseDay + offset);
    log += "day " + std::to_string(key.month) + "/" + std::to_string(key.day) + " (" +
           std::to_string(key.yearCarry) + ")\n";
    for (const Line& line : lines) {
      if (!fallsOn(line.columns, key.month, key.day)) continue;
      if (window.hideBirthdays && line.birthday) continue;
      if (!window.formatsAlike) log += encoding == TextEncoding::kUtf8 ? "<u>" : "<s>";
      log += line.text;
      log += '|';
    }
    log += "end\n";
  }
  return log;
}

}  // namespace pirsut::independent

#endif  // PIRSUT_APP_INDEPENDENT_LISTING_H_
