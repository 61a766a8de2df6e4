#include "app/json_output.h"

#include <array>

#include "app/utf8_text.h"
#include "app/window.h"
#include "calendar/holidays.h"
#include "terminal/console.h"
#include "text/decimal.h"
#include "text/line_end.h"
#include "text/shift_jis.h"
#include "text/utf8.h"

namespace pirsut {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kDayLineEnd = "]}\n";
// The most bytes of an entry text made UTF-8 on the stack: 3 for each Shift_JIS byte at most.
constexpr std::size_t kOnStack = std::size_t{3} * 1024;

// ISO 8601 counts the weekdays from Monday, 1, to Sunday, 7.
int isoWeekday(int weekday) { return weekday == 0 ? 7 : weekday; }

// The line of a day up to its first entry. A national holiday's name is the readable form of its
// text, which is UTF-8.
std::string dayLineStart(const Today& today, const DayKey& key) {
  std::string line = "{\"date\":\"";
  appendIsoDate(line, today, key);
  line += "\",\"weekday\":";
  appendDecimal(line, isoWeekday(weekdayOf(today, key)));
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

// Of every byte, whether it may be escaped: a control byte, the quote, the backslash, DEL, and
// 0xC2, which begins the C1 controls U+0080 to U+009F.
constexpr std::array<bool, 256> kMayBeEscaped = [] {
  std::array<bool, 256> table{};
  for (std::size_t byte = 0; byte < 0x20; ++byte) table[byte] = true;
  for (const std::size_t byte : {0x22U, 0x5cU, 0x7fU, 0xc2U}) table[byte] = true;  // " \ DEL
  return table;
}();

void appendJsonEscaped(std::string& out, std::string_view text) {
  // The bytes between two that are escaped go out together.
  std::size_t plain = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (!kMayBeEscaped[byte]) continue;
    // A C1 control, U+0080 to U+009F: its second byte is its code.
    const bool c1 = byte == 0xc2 && at + 1 < text.size() &&
                    static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[at + 1]) <= 0x9f;
    if (byte == 0xc2 && !c1) continue;
    out.append(text.substr(plain, at - plain));
    plain = at + 1;
    if (c1) {
      out += "\\u00";
      out += kHexDigits[static_cast<unsigned char>(text[at + 1]) >> 4];
      out += kHexDigits[static_cast<unsigned char>(text[at + 1]) & 0xf];
      plain = ++at + 1;
      continue;
    }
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
        out += "\\u00";
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xf];
    }
  }
  out.append(text.substr(plain));
}

void appendIsoDate(std::string& out, const Today& today, const DayKey& key) {
  appendDecimal(out, listedYear(today, key), 4, Fill::kZeros);
  out += '-';
  appendDecimal(out, key.month, 2, Fill::kZeros);
  out += '-';
  appendDecimal(out, key.day, 2, Fill::kZeros);
}

JsonDayWriter::JsonDayWriter(const Today& today) : today_(today) {}

JsonDayWriter::~JsonDayWriter() = default;

// What is kept of an entry is the inside of its string; the quotes go around it as it is written.
// Most texts are escaped straight from where they are: valid UTF-8 as it is, a short Shift_JIS
// text once made UTF-8 on the stack.
void JsonEntryFormatter::formatEntry(std::string_view text, TextEncoding encoding,
                                     std::string& out) const {
  const std::string_view body = withoutLineEnd(text);
  if (encoding == TextEncoding::kUtf8) {
    if (endOfValidUtf8(body) == body.size()) {
      appendJsonEscaped(out, body);
      return;
    }
  } else {
    std::array<char, kOnStack> utf8;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::size_t taken = 0;
    const std::size_t size = writeShiftJisInUtf8(body, utf8, taken);
    if (size <= utf8.size() && taken == body.size()) {
      appendJsonEscaped(out, {utf8.data(), size});
      return;
    }
  }
  Utf8Text valid;
  appendJsonEscaped(out, valid.convert(text, encoding));
}

void JsonDayWriter::beginDay(const DayKey& key) {
  line_ = dayLineStart(today_, key);
  first_ = true;
}

void JsonEntryFormatter::formatPiece(std::string_view text, TextEncoding encoding, Part part,
                                     PieceCarry& /*carry*/, std::string& out) const {
  if (part == Part::kFirst) out += '"';
  Utf8Text valid;
  appendJsonEscaped(out, valid.convert(text, encoding));
  if (part == Part::kLast) out += '"';
}

void JsonDayWriter::entryPiece(std::string_view shown, TextEncoding encoding) {
  add(shown, encoding, false);
  inEntry_ = true;
}

void JsonDayWriter::entry(std::string_view shown, TextEncoding encoding) {
  // The last piece of an entry in pieces is whole as formatPiece made it.
  add(shown, encoding, !inEntry_);
  inEntry_ = false;
}

// No entry of a run is in pieces.
void JsonDayWriter::entries(std::string_view run, TextEncoding encoding) {
  for (std::size_t at = 0; at < run.size();) {
    const auto length = static_cast<unsigned char>(run[at]);
    add(run.substr(at + 1, length), encoding, true);
    at += 1 + std::size_t{length};
  }
}

void JsonDayWriter::add(std::string_view shown, TextEncoding /*encoding*/, bool quoted) {
  if (!first_ && !inEntry_) line_ += ',';
  first_ = false;
  if (quoted) line_ += '"';
  line_ += shown;
  if (quoted) line_ += '"';
  if (line_.size() >= kChunk) {
    writeBytes(line_);
    line_.clear();
  }
}

Shown JsonDayWriter::endDay() {
  line_ += kDayLineEnd;
  writeBytes(line_);
  return Shown::kWentOn;
}

bool writeJsonWindow(const RunSettings& settings, const Today& today, ScheduleFile& file,
                     std::string& failure, const WindowRoom& room) {
  const JsonEntryFormatter formatter;
  JsonDayWriter writer(today);
  return visitWindow(settings, today, file, formatter, writer, failure, room);
}

}  // namespace pirsut
