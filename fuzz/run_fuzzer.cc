// A whole run in-process: the options, a schedule file on disk, the window, the pager's keys.
//
// Input: a first line of command-line words separated by blanks, a second line of keys for the
// pager's prompts, a third line with the length of a line of "#" put before the schedule (so that
// the records fall across the reader's 64 KiB blocks; decimal, at most kMaxPadding), and then the
// schedule file's bytes. /F words are left out, since the target chooses the file, and so is
// --holidays, whose names have a test of their own against an independent list; so are windows
// of more than kMaxDays days (kMaxPaddedDays with a padding line), which only make a run slower.
// A run with --check is only checked to end as a check does; a run that the options end (usage,
// a bad option or date) only to end with the status the options call for, without a listing.
// A run with --json or --ics is checked to write a whole output of its kind.
// Today is Tuesday 29 February 2028.
//
// The run's output is compared byte for byte with a model of the listing kept here: the record
// layout, the month, day and period tests, the birthday filter, the file's encoding, the dates
// of the window (from the standard library's calendar) and every byte the listing writes are
// written out again in this file, without the program's matcher, calendar or texts. Only the
// options are read by the program's own reader, to get the settings of the run. So a fault in
// the matcher shows as a difference, as does an entry lost or doubled where the file's bytes
// fall across the reader's blocks.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/options.h"
#include "app/run.h"
#include "app/settings.h"
#include "calendar/calendar.h"
#include "fuzz/check.h"
#include "terminal/console.h"
#include "terminal/fake_terminal.h"

namespace {

using pirsut::fuzz::check;
namespace chrono = std::chrono;

constexpr int kMaxDays = 400;
constexpr int kMaxPaddedDays = 16;
constexpr std::size_t kMaxPadding = std::size_t{3} * 64 * 1024;

// Today as the program is given it (years since 1900, month from 0, weekday from Sunday), and
// the same day as the model counts it.
constexpr pirsut::Today kToday{128, 1, 29, 2};
constexpr chrono::year_month_day kTodayDate{chrono::year{2028} / chrono::February / 29};
static_assert(static_cast<int>(kTodayDate.year()) - 1900 == kToday.yearCount &&
                  static_cast<unsigned>(kTodayDate.month()) == kToday.month + 1U &&
                  static_cast<unsigned>(kTodayDate.day()) == static_cast<unsigned>(kToday.day) &&
                  chrono::weekday{chrono::sys_days{kTodayDate}}.c_encoding() ==
                      static_cast<unsigned>(kToday.weekday),
              "the program and the model are given the same Today");

// The schedule file of the run, removed when the process ends.
class ScratchFile {
 public:
  ScratchFile()
      : path_((std::filesystem::temp_directory_path() /
               ("pirsut_fuzz_run_" + std::to_string(getpid()) + ".dat"))
                  .string()) {}
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  const std::string& write(std::string_view bytes) const {
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(file.good(), "the scratch schedule file can be written");
    return path_;
  }

 private:
  std::string path_;
};

struct Input {
  std::vector<std::string> words;
  std::string keys;
  std::string file;
  bool padded = false;
};

std::string_view takeLine(std::string_view& data) {
  const std::size_t feed = data.find('\n');
  const std::string_view line = data.substr(0, feed);
  data = feed == std::string_view::npos ? std::string_view{} : data.substr(feed + 1);
  return line;
}

Input readInput(std::string_view data) {
  Input input;
  std::string_view words = takeLine(data);
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    words = blank == std::string_view::npos ? std::string_view{} : words.substr(blank + 1);
    const bool namesFile = word.size() >= 2 && (word[0] == '/' || word[0] == '-') &&
                           (word[1] == 'f' || word[1] == 'F');
    if (!word.empty() && !namesFile && word != "--holidays") input.words.emplace_back(word);
  }
  input.keys = takeLine(data);
  std::size_t padding = 0;
  for (const char digit : takeLine(data)) {
    if (digit < '0' || digit > '9') break;
    padding = std::min(padding * 10 + static_cast<std::size_t>(digit - '0'), kMaxPadding);
  }
  if (padding > 0) {
    input.file.assign(padding - 1, '#');
    input.file += '\n';
    input.padded = true;
  }
  input.file += data;
  return input;
}

// ---- The model's own copies of the bytes of a listing (Shift_JIS) ----

namespace bytes {

// Title and separator lines, 78 columns wide. The title reads
// "ぺるねちゃんの予定表(ｫ Version 0.40".
constexpr std::string_view kTitleLine =
    "\x1b[33m====\x1b[37m "
    "\x82\xd8\x82\xe9\x82\xcb\x82\xbf\x82\xe1\x82\xf1\x82\xcc\x97\x5c\x92\xe8\x95\x5c"
    "(\xab Version 0.40 \x1b[33m=====================================\x1b[m\n";
constexpr std::string_view kSeparatorLine =
    "\x1b[33m"
    "=============================================================================="
    "\x1b[m\n";

// The date line: indent, "<year>年<month>月<day>日", a gap, the weekday, "曜日", end.
constexpr std::size_t kDateIndent = 35;
constexpr std::string_view kYearMark = "\x94\x4e";
constexpr std::string_view kMonthMark = "\x8c\x8e";
constexpr std::string_view kDayMark = "\x93\xfa";
constexpr std::string_view kWeekdayGap = "  ";
constexpr std::string_view kWeekdayWord = "\x97\x6a\x93\xfa";
constexpr std::string_view kDateLineEnd = "\x1b[m\n";
// Sunday first, as chrono::weekday::c_encoding counts; Sunday red, Saturday cyan.
constexpr std::array<std::string_view, 7> kWeekdays{"\x1b[31m\x93\xfa", "\x8c\x8e", "\x89\xce",
                                                    "\x90\x85",         "\x96\xd8", "\x8b\xe0",
                                                    "\x1b[36m\x93\x79"};

// An entry line: indent and colour, the text, its own line end or one added, colour reset.
constexpr std::string_view kEntryStart = "        \x1b[37m";
constexpr std::string_view kEntryEnd = "\x1b[m";

// Whether the parameters of a colour sequence hide the text: an 8 that is no colour number
// (behind 38, 48 or 58 and then 5 and one number, or 2 and three), nor in the form with ":".
bool conceals(std::string_view parameters) {
  std::vector<std::string> numbers(1);
  for (const char c : parameters) {
    if (c == ';') {
      numbers.emplace_back();
    } else {
      numbers.back() += c;
    }
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::string& number = numbers[i];
    if (number.find(':') != std::string::npos || number.size() > 4) continue;
    const int value = number.empty() ? 0 : std::stoi(number);
    if (value == 8) return true;
    if ((value == 38 || value == 48 || value == 58) && i + 1 < numbers.size()) {
      i += numbers[i + 1] == "5" ? 2 : numbers[i + 1] == "2" ? 4 : 0;
    }
  }
  return false;
}

// An entry's text as the terminal gets it: a control byte in caret form ("^M", "^?", a C1
// control of UTF-8 as "^[" and its 7-bit letter), but the tab, the line feed and a carriage
// return before it; an escape keeps its byte only where a colour sequence follows it (ESC, '[',
// digits, ';' and ':', then 'm') that does not conceal; elsewhere it is shown as "^[".
std::string shownEntry(std::string_view text, bool utf8) {
  std::string shown;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0U;
    if (byte == '\x1b') {
      const std::size_t end = text.find_first_not_of("0123456789;:", at + 2);
      const bool colour = text.substr(at + 1, 1) == "[" && end != std::string_view::npos &&
                          text[end] == 'm' && !conceals(text.substr(at + 2, end - at - 2));
      shown += colour ? "\x1b" : "^[";
    } else if (byte == '\r' && next == '\n') {
      shown += '\r';
    } else if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) {
      shown += '^';
      shown += byte == 0x7f ? '?' : static_cast<char>(byte + 0x40);
    } else if (utf8 && byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
      shown += "^[";
      shown += static_cast<char>(next - 0x40);
      ++at;
    } else {
      shown += text[at];
    }
  }
  return shown;
}

// The pager: "キーをおしてね☆"; back to the line's start and erase to its end; "中断します☆"
// when the key ends the run.
constexpr std::string_view kPrompt =
    "\x1b[45m\x83\x4c\x81\x5b\x82\xf0\x82\xa8\x82\xb5\x82\xc4\x82\xcb\x81\x99\x1b[0m";
constexpr std::string_view kPromptErased = "\r\x1b[K";
constexpr std::string_view kAbortText =
    "\x1b[43m\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb7\x81\x99\x1b[0m    \n";

// "誕生日" in each encoding a schedule file can have.
constexpr std::string_view kBirthdayShiftJis = "\x92\x61\x90\xb6\x93\xfa";
constexpr std::string_view kBirthdayUtf8 = "\xe8\xaa\x95\xe7\x94\x9f\xe6\x97\xa5";

}  // namespace bytes

// ---- The model of the schedule file ----

// The length of the UTF-8 character at the start of `rest`, decoded to its code point: 0 when
// it is none (a stray or missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF).
std::size_t utf8Length(std::string_view rest) {
  struct Lead {
    unsigned first, last;  // the lead bytes of this length
    std::size_t length;
    std::uint32_t bits;   // the lead byte's bits of the code point
    std::uint32_t least;  // the least code point of this length
  };
  static constexpr std::array<Lead, 3> kLeads{{
      {0xc0, 0xdf, 2, 0x1f, 0x80},
      {0xe0, 0xef, 3, 0x0f, 0x800},
      {0xf0, 0xf7, 4, 0x07, 0x10000},
  }};
  const auto lead = static_cast<unsigned char>(rest[0]);
  if (lead < 0x80) return 1;
  const auto* const kind = std::find_if(kLeads.begin(), kLeads.end(), [lead](const Lead& each) {
    return lead >= each.first && lead <= each.last;
  });
  if (kind == kLeads.end()) return 0;  // a continuation byte, or 0xf8 and above
  const std::size_t length = kind->length;
  if (rest.size() < length) return 0;
  std::uint32_t point = lead & kind->bits;
  for (std::size_t next = 1; next < length; ++next) {
    const auto byte = static_cast<unsigned char>(rest[next]);
    if ((byte & 0xc0U) != 0x80) return 0;
    point = (point << 6U) | (byte & 0x3fU);
  }
  const bool surrogate = point >= 0xd800 && point <= 0xdfff;
  return point < kind->least || point > 0x10ffff || surrogate ? 0 : length;
}

// UTF-8 when, of the lines that hold a byte above 127, more are valid UTF-8 than are not; any
// other file is Shift_JIS.
bool isUtf8File(std::string_view file) {
  std::size_t utf8 = 0;
  std::size_t other = 0;
  while (!file.empty()) {
    const std::size_t feed = file.find('\n');
    std::string_view line = file.substr(0, feed == std::string_view::npos ? file.size() : feed + 1);
    file.remove_prefix(line.size());
    bool high = false;
    bool valid = true;
    while (!line.empty()) {
      const std::size_t length = utf8Length(line);
      high = high || static_cast<unsigned char>(line[0]) >= 0x80;
      valid = valid && length > 0;
      line.remove_prefix(length > 0 ? length : 1);
    }
    if (high) ++(valid ? utf8 : other);
  }
  return utf8 > other;
}

bool isShiftJisLead(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return (value >= 0x81 && value <= 0x9f) || (value >= 0xe0 && value <= 0xfc);
}

bool isShiftJisTrail(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return (value >= 0x40 && value <= 0x7e) || (value >= 0x80 && value <= 0xfc);
}

// A line of the file as a record: its bytes after one leading "p", counted from 1. A UTF-8
// record is counted in the bytes of its Shift_JIS form: one for ASCII, for a half-width katakana
// (U+FF61 to U+FF9F) and for a byte that starts no character, two for any other character; its
// text starts at the first character that starts at byte 7 or after. Where a character of two
// bytes (of the Shift_JIS form) starts at byte 6, the text starts with it, or after it when it
// is the full-width blank U+3000.
class Record {
 public:
  Record(std::string_view line, bool utf8)
      : bytes_(!line.empty() && line[0] == 'p' ? line.substr(1) : line) {
    if (!utf8) {
      columns_ = bytes_;
      textStart_ = bytes_.size() < 7 ? std::string_view::npos : 6;
      if (bytes_.size() >= 7 && isShiftJisLead(bytes_[5]) && isShiftJisTrail(bytes_[6])) {
        textStart_ = bytes_.substr(5, 2) == "\x81\x40" ? 7 : 5;
      }
      return;
    }
    for (std::size_t at = 0; at < bytes_.size();) {
      if (columns_.size() >= 6 && textStart_ == std::string_view::npos) textStart_ = at;
      const std::size_t length = utf8Length(bytes_.substr(at));
      if (length == 1) {
        columns_ += bytes_[at];
      } else {
        const std::string_view character = bytes_.substr(at, 3);
        const auto third = character.size() == 3 ? static_cast<unsigned char>(character[2]) : 0U;
        const bool halfWidth =
            length == 3 && ((character.substr(0, 2) == "\xef\xbd" && third >= 0xa1) ||
                            (character.substr(0, 2) == "\xef\xbe" && third <= 0x9f));
        const std::size_t width = length == 0 || halfWidth ? 1 : 2;
        if (columns_.size() == 5 && width == 2) {
          textStart_ = bytes_.substr(at, length) == "\xe3\x80\x80" ? at + length : at;
        }
        columns_.append(width, '\x80');
      }
      at += length > 0 ? length : 1;
    }
    if (textStart_ == std::string_view::npos && columns_.size() >= 7) textStart_ = bytes_.size();
  }

  std::size_t size() const { return columns_.size(); }
  char at(std::size_t column) const { return columns_[column - 1]; }

  // The text up to the first zero byte.
  std::string_view text() const {
    if (textStart_ == std::string_view::npos) return {};
    const std::string_view rest = bytes_.substr(textStart_);
    return rest.substr(0, rest.find('\0'));
  }

 private:
  std::string_view bytes_;
  std::string columns_;
  std::size_t textStart_ = std::string_view::npos;
};

// The period byte of a "*" record: "1" the odd months, "0" none, any other byte d the months
// that |d - '0'| divides.
bool periodSelects(char period, unsigned month) {
  const int value = static_cast<unsigned char>(period);
  if (value == '1') return month % 2 == 1;
  const int divisor = std::abs(value - '0');
  return divisor != 0 && month % static_cast<unsigned>(divisor) == 0;
}

bool fieldIs(const Record& record, std::size_t column, unsigned number) {
  return record.at(column) == static_cast<char>('0' + number / 10) &&
         record.at(column + 1) == static_cast<char>('0' + number % 10);
}

bool belongsToDay(const Record& record, const chrono::year_month_day& date) {
  if (record.size() < 5) return false;
  if (record.size() >= 18 && record.at(18) == ',') return false;
  const auto month = static_cast<unsigned>(date.month());
  const bool monthMatches =
      record.at(1) == '*' ? periodSelects(record.at(2), month) : fieldIs(record, 1, month);
  return monthMatches && fieldIs(record, 4, static_cast<unsigned>(date.day()));
}

bool isBirthday(std::string_view text, bool utf8) {
  if (utf8) return text.find(bytes::kBirthdayUtf8) != std::string_view::npos;
  for (std::size_t at = 0; at < text.size(); at += isShiftJisLead(text[at]) ? 2 : 1) {
    if (text.substr(at, bytes::kBirthdayShiftJis.size()) == bytes::kBirthdayShiftJis) return true;
  }
  return false;
}

// The lines of the file, each with its line feed; the last one may have none.
std::vector<std::string_view> linesOf(std::string_view file) {
  std::vector<std::string_view> lines;
  while (!file.empty()) {
    const std::size_t feed = file.find('\n');
    const std::size_t length = feed == std::string_view::npos ? file.size() : feed + 1;
    lines.push_back(file.substr(0, length));
    file.remove_prefix(length);
  }
  return lines;
}

// ---- The model of the listing ----

void appendRightAligned(std::string& out, long long value, std::size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), ' ');
  out += digits;
}

std::string dateLine(const chrono::year_month_day& date) {
  std::string line(bytes::kDateIndent, ' ');
  appendRightAligned(line, static_cast<int>(date.year()), 4);
  line += bytes::kYearMark;
  appendRightAligned(line, static_cast<unsigned>(date.month()), 2);
  line += bytes::kMonthMark;
  appendRightAligned(line, static_cast<unsigned>(date.day()), 2);
  line += bytes::kDayMark;
  line += bytes::kWeekdayGap;
  line += bytes::kWeekdays[chrono::weekday{chrono::sys_days{date}}.c_encoding()];
  line += bytes::kWeekdayWord;
  line += bytes::kDateLineEnd;
  return line;
}

// What a run with these settings writes.
class ExpectedRun {
 public:
  ExpectedRun(const pirsut::RunSettings& settings, std::string keys)
      : settings_(settings), keys_(std::move(keys)) {}

  std::string list(std::string_view file) {
    utf8_ = isUtf8File(file);
    if (utf8_ && file.substr(0, 3) == "\xef\xbb\xbf") file.remove_prefix(3);
    const std::vector<std::string_view> lines = linesOf(file);
    check(settings_.baseMonth >= 0 && settings_.baseMonth < 12 && settings_.baseDay >= 1 &&
              settings_.baseDay <= 31,
          "the options give a base month and day in range");
    out_ = bytes::kTitleLine;
    const std::int32_t start = std::min(settings_.startOffset, settings_.endOffset);
    const std::int32_t end = std::max(settings_.startOffset, settings_.endOffset);
    for (std::int32_t offset = start; offset <= end; ++offset) {
      if (!listDay(dateAt(offset), lines)) break;
    }
    return out_;
  }

 private:
  // The base date (Today, or the /D date in Today's year) and `offset` days.
  chrono::year_month_day dateAt(std::int32_t offset) const {
    const chrono::year_month_day base{kTodayDate.year(),
                                      chrono::month{static_cast<unsigned>(settings_.baseMonth + 1)},
                                      chrono::day{static_cast<unsigned>(settings_.baseDay)}};
    return chrono::year_month_day{chrono::sys_days{base} + chrono::days{offset}};
  }

  // The date line, the day's entries in file order and the separator; false when Escape ended
  // the run.
  bool listDay(const chrono::year_month_day& date, const std::vector<std::string_view>& lines) {
    out_ += dateLine(date);
    if (!countLine()) return false;
    for (const std::string_view line : lines) {
      const Record record{line, utf8_};
      if (!belongsToDay(record, date)) continue;
      const std::string_view text = record.text();
      if (settings_.hideBirthdays && isBirthday(text, utf8_)) continue;
      out_ += bytes::kEntryStart;
      out_ += bytes::shownEntry(text, utf8_);
      if (text.empty() || text.back() != '\n') out_ += '\n';
      out_ += bytes::kEntryEnd;
      if (!countLine()) return false;
    }
    out_ += bytes::kSeparatorLine;
    return countLine();
  }

  // Every 21st counted line the prompt waits for a key; false when the key is Escape alone, q or
  // Q. An Escape and the bytes of its sequence are one key, and one that goes on. The end of the
  // keys is a key too, and none that ends the run.
  bool countLine() {
    constexpr std::int64_t kPageLines = 21;
    constexpr char kEscape = 27;
    if (settings_.pagingOff || ++counted_ % kPageLines != 0) return true;
    out_ += bytes::kPrompt;
    out_ += bytes::kPromptErased;
    bool ends = false;
    if (keysRead_ < keys_.size()) {
      const char key = keys_[keysRead_++];
      ends = key == 'q' || key == 'Q';
      if (key == kEscape) {
        std::string sequence;
        while (keysRead_ < keys_.size() && pirsut::keySequenceGoesOn(sequence)) {
          sequence += keys_[keysRead_++];
        }
        ends = sequence.find_first_not_of(kEscape) == std::string::npos;
      }
    }
    if (!ends) return true;
    out_ += bytes::kAbortText;
    return false;
  }

  pirsut::RunSettings settings_;
  std::string keys_;
  std::size_t keysRead_ = 0;
  std::int64_t counted_ = 0;
  bool utf8_ = false;
  std::string out_;
};

// ---- The run ----

// The whole run on the fake console, its keys those of the input; returns its status.
int run(const Input& input, const std::string& path) {
  pirsut::fake::reset();
  pirsut::fake::terminal().keys = input.keys;
  pirsut::RunInputs inputs;
  inputs.today = kToday;
  inputs.scheduleVariable = path;
  inputs.words = input.words;
  try {
    pirsut::runPirsut(inputs);
  } catch (const pirsut::fake::RunEnded& end) {
    return end.status;
  }
  return -100;
}

bool writesListing() {
  return pirsut::fake::terminal().output.find(bytes::kTitleLine) != std::string::npos;
}

// The run's output must be the model's; when it is not, where they part is where to look first.
void compareListing(const std::string& expected) {
  const std::string& actual = pirsut::fake::terminal().output;
  if (actual == expected) return;
  const auto differ = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto at = static_cast<std::size_t>(differ.first - expected.begin());
  std::fprintf(stderr, "output differs at byte %zu of %zu expected, %zu written\n", at,
               expected.size(), actual.size());
  check(false, "the run writes every entry of every listed day, in file order, and nothing else");
}

// A run whose options end it, or a check: the usage text, the error reports and the check have
// their own tests, so here the run must only end with the right status, without a listing.
void checkRunWithoutListing(const Input& input, const std::string& path,
                            std::optional<int> optionsStatus) {
  const int status = run(input, path);
  if (optionsStatus) {
    check(status == *optionsStatus, "the run ends with the status its options call for");
  } else {
    check(status == 0 || status == 4, "a check ends with status 0 or 4");
  }
  check(!writesListing(), "a run that its options end, or a check, writes no listing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  const Input input = readInput({reinterpret_cast<const char*>(data), size});
  const std::string& path = scratch.write(input.file);

  // The options alone give the settings of the listing, or end the run themselves.
  pirsut::fake::reset();
  pirsut::RunSettings settings = pirsut::startSettings(kToday, "", path);
  std::optional<int> optionsStatus;
  try {
    pirsut::readOptions(input.words, settings, kToday);
  } catch (const pirsut::fake::RunEnded& end) {
    optionsStatus = end.status;
  }
  if (optionsStatus || settings.output == pirsut::OutputKind::kCheck) {
    checkRunWithoutListing(input, path, optionsStatus);
    return 0;
  }
  if (settings.output != pirsut::OutputKind::kListing) {
    // JSON and iCalendar have their own tests; here they must end in order, with one JSON line
    // per listed day or one whole calendar, and none of the program's own texts.
    const int days = std::abs(settings.endOffset - settings.startOffset) + 1;
    if (days > (input.padded ? kMaxPaddedDays : kMaxDays)) return -1;
    check(run(input, path) == 0, "JSON and iCalendar runs end with status 0");
    const std::string& out = pirsut::fake::terminal().output;
    if (settings.output == pirsut::OutputKind::kJson) {
      check(std::count(out.begin(), out.end(), '\n') == days, "one JSON line per listed day");
    } else {
      check(out.starts_with("BEGIN:VCALENDAR\r\n") && out.ends_with("END:VCALENDAR\r\n"),
            "an iCalendar run writes one whole calendar");
    }
    check(pirsut::fake::terminal().errors.empty(), "nothing is reported");
    return 0;
  }
  const int days = std::abs(settings.endOffset - settings.startOffset) + 1;
  if (days > (input.padded ? kMaxPaddedDays : kMaxDays)) return -1;
  const std::string expected = ExpectedRun(settings, input.keys).list(input.file);

  // A listing ends with status 0, whether it runs to its end or Escape stops it.
  check(run(input, path) == 0, "the run ends with the status its inputs call for");
  compareListing(expected);
  return 0;
}
