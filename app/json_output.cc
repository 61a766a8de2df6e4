#include "app/json_output.h"

#include <algorithm>
#include <vector>

#include "schedule/scan.h"
#include "schedule/schedule_file.h"
#include "terminal/console.h"

namespace pirsut {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

// ISO 8601 counts the weekdays from Monday, 1, to Sunday, 7.
int isoWeekday(int weekday) { return weekday == 0 ? 7 : weekday; }

// The line of a day up to its first entry.
std::string dayLineStart(const Today& today, const DayKey& key) {
  std::string line = "{\"date\":\"";
  appendIsoDate(line, today, key);
  line += "\",\"weekday\":";
  appendZeroPadded(line, isoWeekday(weekdayOf(today, key)), 1);
  line += ",\"entries\":[";
  return line;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHexDigits[byte >> 4];
          out += kHexDigits[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void appendIsoDate(std::string& out, const Today& today, const DayKey& key) {
  appendZeroPadded(out, listedYear(today, key), 4);
  out += '-';
  appendZeroPadded(out, key.month, 2);
  out += '-';
  appendZeroPadded(out, key.day, 2);
}

std::string jsonDayLine(const Today& today, const DayKey& key,
                        std::span<const std::string_view> entries, TextEncoding encoding,
                        Utf8Text& utf8) {
  std::string line = dayLineStart(today, key);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) line += ',';
    appendJsonString(line, utf8.convert(entries[i], encoding));
  }
  line += "]}\n";
  return line;
}

// The days in runs, each run's entries collected in one pass, as the listing takes them; there
// is no key to wait for, so a run is written whole from the pass that read it.
void writeJsonWindow(const RunSettings& settings, const Today& today, ScheduleFile& file) {
  Utf8Text utf8;
  DayScan scan;
  std::vector<DayKey> days;
  std::vector<std::string_view> entries;
  std::int32_t offset = settings.startOffset;  // 32 bits: the window may reach the 16-bit ends
  while (offset <= settings.endOffset) {
    const std::int32_t runLength =
        std::min<std::int32_t>(DayScan::kMaxDays, settings.endOffset - offset + 1);
    days.clear();
    for (std::int32_t i = 0; i < runLength; ++i) {
      days.push_back(resolveDay(today, settings.baseMonth, settings.baseDay + offset + i));
    }
    if (file.changedOnDisk()) file.reload();
    const std::size_t collected = scan.collect(file, days, settings.hideBirthdays);
    if (collected == 0) {  // the day's entries alone fill more than the room: one at a time
      std::string line = dayLineStart(today, days[0]);
      bool first = true;
      scanDay(file, days[0], settings.hideBirthdays, [&](std::string_view text) {
        if (!first) line += ',';
        first = false;
        appendJsonString(line, utf8.convert(text, file.encoding()));
        writeBytes(line);
        line.clear();
      });
      line += "]}\n";
      writeBytes(line);
      ++offset;
      continue;
    }
    for (std::size_t i = 0; i < collected; ++i, ++offset) {
      writeBytes(jsonDayLine(today, days[i], scan.entries(i), file.encoding(), utf8));
    }
  }
}

}  // namespace pirsut
