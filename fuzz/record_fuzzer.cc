// The record matcher and the entry line, over one record and one listed day.
//
// Input: a first line naming the day as "mm/dd" (read like the /D option's numbers, in the leap
// year 2028, walked into a real day as the listing walks its offsets; a "B" anywhere in it hides
// birthdays), then the record: every byte after that first line feed, as one line of the
// schedule file would be handed over. Without a line feed the whole input is the record of
// 3 July.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/listing.h"
#include "app/options.h"
#include "calendar/calendar.h"
#include "fuzz/check.h"
#include "schedule/record.h"
#include "schedule/scan.h"
#include "schedule/texts.h"

namespace {

using pirsut::fuzz::check;

constexpr std::int32_t kYear2028 = 128;  // years since 1900: a leap year, so 29 February occurs
const pirsut::Today kToday{kYear2028, 0, 1, 6};  // Saturday 1 January 2028

struct Input {
  pirsut::DayKey key;
  bool hideBirthdays = false;
  std::string_view record;
};

Input readInput(std::string_view data) {
  Input input;
  const std::size_t feed = data.find('\n');
  if (feed == std::string_view::npos) {
    input.key = pirsut::resolveDay(kToday, 6, 3);
    input.record = data;
    return input;
  }
  const std::string_view header = data.substr(0, feed);
  const std::size_t slash = header.find('/');
  const int month = pirsut::readNumber(header.substr(0, slash));
  const int day =
      slash == std::string_view::npos ? 1 : pirsut::readNumber(header.substr(slash + 1));
  input.key = pirsut::resolveDay(kToday, ((month - 1) % 12 + 12) % 12, day);
  input.hideBirthdays = header.find('B') != std::string_view::npos;
  input.record = data.substr(feed + 1);
  return input;
}

void checkKey(const pirsut::DayKey& key) {
  check(key.month >= 1 && key.month <= 12, "a month from 01 to 12");
  check(key.day >= 1 && key.day <= pirsut::daysInMonth(key.month - 1, kYear2028 + key.yearCarry),
        "a day that exists in its month");
}

std::string twoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

void checkMatch(std::string_view line, const pirsut::DayKey& key) {
  const bool matched = pirsut::matchRecord(line, key);
  const std::string_view record = !line.empty() && line[0] == 'p' ? line.substr(1) : line;
  const bool fieldsFit = record.size() >= 5 && record.substr(3, 2) == twoDigits(key.day) &&
                         (record[0] == '*' || record.substr(0, 2) == twoDigits(key.month)) &&
                         !(record.size() >= 18 && record[17] == ',');
  check(!matched || fieldsFit, "a record shown on a day has that day's fields and no comma");
  if (!fieldsFit) return;
  if (record[0] != '*') {
    check(matched, "a fixed record with the day's fields is shown");
    return;
  }
  const char period = record[1];
  if (period < '0' || period > '9') return;  // not a period digit: left open by the format
  const int month = key.month;
  const bool selected = period == '1'   ? month % 2 == 1
                        : period == '0' ? false
                                        : month % (period - '0') == 0;
  check(matched == selected, "a period record shows in exactly the months its digit selects");
}

// Where the entry text of the Shift_JIS `record` starts, from 0: at byte 7, but where a
// two-byte character begins at byte 6, there, or behind it when it is the full-width blank.
std::size_t entryStart(std::string_view record) {
  if (record.size() < 7) return 6;
  const auto lead = static_cast<unsigned char>(record[5]);
  const auto trail = static_cast<unsigned char>(record[6]);
  const bool pair = ((lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc)) &&
                    ((trail >= 0x40 && trail <= 0x7e) || (trail >= 0x80 && trail <= 0xfc));
  if (!pair) return 6;
  return lead == 0x81 && trail == 0x40 ? 7 : 5;
}

// Whether the parameters of a colour sequence hide the text: an 8 that is no colour number
// (behind 38, 48 or 58 and then 5 and one number, or 2 and three), nor in the form with ":".
bool conceals(std::string_view parameters) {
  std::vector<std::string_view> numbers;
  for (std::size_t semicolon; (semicolon = parameters.find(';')) != std::string_view::npos;) {
    numbers.push_back(parameters.substr(0, semicolon));
    parameters.remove_prefix(semicolon + 1);
  }
  numbers.push_back(parameters);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    std::string_view digits = numbers[i];
    if (digits.find(':') != std::string_view::npos) continue;
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    if (digits == "8") return true;
    const bool colour = digits == "38" || digits == "48" || digits == "58";
    if (colour && i + 1 < numbers.size() && numbers[i + 1] == "5") {
      i += 2;
    } else if (colour && i + 1 < numbers.size() && numbers[i + 1] == "2") {
      i += 4;
    }
  }
  return false;
}

void checkEntry(std::string_view line, bool hideBirthdays) {
  const std::string_view record = !line.empty() && line[0] == 'p' ? line.substr(1) : line;
  const std::string_view text = pirsut::record::entryText(line);
  const std::size_t start = entryStart(record);
  const std::string_view rest = record.size() < start ? std::string_view{} : record.substr(start);
  check(rest.substr(0, text.size()) == text,
        "the entry text starts at byte 7, or at a two-byte character at byte 6");
  check(text.find('\0') == std::string_view::npos, "the entry text holds no zero byte");
  check(text.size() == rest.size() || rest[text.size()] == '\0',
        "the entry text ends only at a zero byte or the record's end");

  const std::string_view word = pirsut::texts::kBirthdayWord.bytes;
  const bool birthday = pirsut::isBirthdayEntry(text, pirsut::TextEncoding::kShiftJis);
  check(!birthday || text.find(word) != std::string_view::npos, "a birthday holds 誕生日");
  check(birthday || text.substr(0, word.size()) != word, "a text that starts with 誕生日");

  if (hideBirthdays && birthday) return;
  const std::string written = pirsut::entryLine(text);
  std::string expected = "        \x1b[37m";
  // A control byte is shown in caret form, but the tab, the line feed and a carriage return
  // before it; an escape keeps its byte only before the rest of a colour sequence that does not
  // conceal: '[', digits, ';' and ':', then 'm'.
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      expected += '\r';
    } else if (byte == 0x7f) {
      expected += "^?";
    } else if (byte == 0x1b) {
      std::size_t end = at + 1;
      const bool bracket = end < text.size() && text[end] == '[';
      for (end += 1; end < text.size() &&
                     std::string_view{"0123456789;:"}.find(text[end]) != std::string_view::npos;) {
        ++end;
      }
      const bool colour = bracket && end < text.size() && text[end] == 'm' &&
                          !conceals(text.substr(at + 2, end - at - 2));
      expected += colour ? "\x1b" : "^[";
    } else if (byte < 0x20 && byte != '\t' && byte != '\n') {
      expected += '^';
      expected += static_cast<char>(byte + 0x40);
    } else {
      expected += text[at];
    }
  }
  if (text.empty() || text.back() != '\n') expected += '\n';
  expected += "\x1b[m";
  check(written == expected,
        "the entry line is the text, whole, on a console line of its own, "
        "only its characters and colour sequences left to act");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = readInput({reinterpret_cast<const char*>(data), size});
  checkKey(input.key);
  checkMatch(input.record, input.key);
  checkEntry(input.record, input.hideBirthdays);
  return 0;
}
