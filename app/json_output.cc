#include "app/json_output.h"

#include "app/window.h"
#include "calendar/holidays.h"
#include "terminal/console.h"

namespace pirsut {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kDayLineEnd = "]}\n";

// ISO 8601 counts the weekdays from Monday, 1, to Sunday, 7.
int isoWeekday(int weekday) { return weekday == 0 ? 7 : weekday; }

// The line of a day up to its first entry. A national holiday's name is the readable form of its
// text, which is UTF-8.
std::string dayLineStart(const Today& today, const DayKey& key) {
  std::string line = "{\"date\":\"";
  appendIsoDate(line, today, key);
  line += "\",\"weekday\":";
  appendZeroPadded(line, isoWeekday(weekdayOf(today, key)), 1);
  const Holiday holiday = holidayOn({listedYear(today, key), key.month, key.day});
  if (holiday != Holiday::kNone) {
    line += ",\"holiday\":";
    appendJsonString(line, holidayName(holiday).readable);
  }
  line += ",\"entries\":[";
  return line;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  appendJsonEscaped(out, text);
  out += '"';
}

void appendJsonEscaped(std::string& out, std::string_view text) {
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
  line += kDayLineEnd;
  return line;
}

namespace {

// A day's line, written when the day ends; a day whose entries fill more than a chunk is written
// in pieces, so that memory stays bounded whatever the day holds.
class JsonDayWriter final : public DayVisitor {
 public:
  explicit JsonDayWriter(const Today& today) : today_(today) {}

  void beginDay(const DayKey& key) override {
    line_ = dayLineStart(today_, key);
    first_ = true;
  }
  void formatEntry(std::string_view text, TextEncoding encoding, std::string& out) override {
    appendJsonString(out, utf8_.convert(text, encoding));
  }
  void formatPiece(std::string_view text, TextEncoding encoding, Part part,
                   std::string& out) override {
    if (part == Part::kFirst) out += '"';
    appendJsonEscaped(out, utf8_.convert(text, encoding));
    if (part == Part::kLast) out += '"';
  }
  void entryPiece(std::string_view shown, TextEncoding encoding) override {
    add(shown, encoding);
    inEntry_ = true;
  }
  void entry(std::string_view shown, TextEncoding encoding) override {
    add(shown, encoding);
    inEntry_ = false;
  }
  void endDay() override {
    line_ += kDayLineEnd;
    writeBytes(line_);
  }
  bool waitedForKey() override { return false; }

 private:
  static constexpr std::size_t kChunk = std::size_t{64} * 1024;

  void add(std::string_view shown, TextEncoding /*encoding*/) {
    if (!first_ && !inEntry_) line_ += ',';
    first_ = false;
    line_ += shown;
    if (line_.size() >= kChunk) {
      writeBytes(line_);
      line_.clear();
    }
  }

  const Today& today_;
  Utf8Text utf8_;
  std::string line_;
  bool first_ = true;
  bool inEntry_ = false;  // a piece of an entry came, and its last has not
};

}  // namespace

bool writeJsonWindow(const RunSettings& settings, const Today& today, ScheduleFile& file,
                     std::string& failure) {
  JsonDayWriter writer(today);
  return visitWindow(settings, today, file, writer, failure);
}

}  // namespace pirsut
