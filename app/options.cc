#include "app/options.h"

#include "app/exit_status.h"
#include "app/reports.h"
#include "calendar/calendar.h"
#include "terminal/console.h"

namespace pirsut {
namespace {

constexpr std::string_view kCheckWord = "--check";
constexpr std::string_view kJsonWord = "--json";
constexpr std::string_view kCalendarWord = "--ics";
constexpr std::string_view kHolidaysWord = "--holidays";
constexpr std::string_view kMonthWord = "--month";

// Whether `word` is one of the words that choose what the run writes.
bool choosesOutput(std::string_view word) {
  return word == kCheckWord || word == kJsonWord || word == kCalendarWord;
}

OutputKind outputOf(std::string_view word) {
  if (word == kCheckWord) return OutputKind::kCheck;
  if (word == kJsonWord) return OutputKind::kJson;
  if (word == kCalendarWord) return OutputKind::kCalendar;
  return OutputKind::kListing;
}

// /Dmm/dd: the month is read from the text before the first "/", the day from the text after it.
void setBaseDate(std::string_view value, RunSettings& settings, const Today& today) {
  const std::size_t slash = value.find('/');
  const std::string_view monthText = value.substr(0, slash);
  const std::string_view dayText =
      slash == std::string_view::npos ? std::string_view{} : value.substr(slash + 1);
  const std::int16_t month = readNumber(monthText);
  const std::int16_t day = readNumber(dayText);
  if (!dateExists(month, day, today.yearCount)) {
    reportError(ERR_BAD_DATE, badDateCause(value, today.yearCount + 1900));
  }
  settings.baseMonth = static_cast<std::int16_t>(month - 1);
  settings.baseDay = day;
  settings.startOffset = 0;
}

[[noreturn]] void showUsageAndEnd() {
  printBanner();
  printUsage();
  endRun(kStatusOk);
}

// A word beginning with "--". "--help" and "--version" are typed by habit by users of Unix
// tools, "--check" asks for the schedule file to be checked instead of listed, "--json" and
// "--ics" for it in a form for other programs, and "--holidays" for the national holidays on the
// date lines; every other such word is passed over, as is any word whose letter is no option
// letter.
void applyLongWordOrEnd(std::string_view word, RunSettings& settings) {
  if (choosesOutput(word)) settings.output = outputOf(word);
  if (word == kHolidaysWord) settings.showHolidays = true;
  if (word == kMonthWord) settings.showMonths = true;
  if (word == "--help") {
    printBanner();
    printHelp();
    endRun(kStatusOk);
  }
  if (word == "--version") {
    printBanner();
    endRun(kStatusOk);
  }
}

void applyOption(std::string_view word, RunSettings& settings, const Today& today) {
  if (word.empty() || (word[0] != '/' && word[0] != '-')) {
    reportError(ERR_BAD_OPTION, badOptionCause(word));
  }
  if (word.size() < 2) return;
  const std::string_view value = word.substr(2);
  switch (word[1]) {
    case '?':
      showUsageAndEnd();
    case '-':
      if (word[0] == '-') applyLongWordOrEnd(word, settings);
      break;
    case 'm':
    case 'M':
      settings.pagingOff = true;
      break;
    case 'd':
    case 'D':
      setBaseDate(value, settings, today);
      break;
    case 's':
    case 'S':
      settings.startOffset = readNumber(value);
      break;
    case 'e':
    case 'E':
      settings.endOffset = readNumber(value);
      break;
    case 'b':
    case 'B':
      settings.hideBirthdays = true;
      break;
    case 'f':
    case 'F':
      settings.schedulePath = value;
      settings.userSchedulePath.clear();  // a name given is the only file tried
      break;
    default:  // other letters are passed over
      break;
  }
}

}  // namespace

std::int16_t readNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  std::uint16_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[at] - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);  // modulo 2^16
}

void readOptions(const std::vector<std::string>& words, RunSettings& settings, const Today& today) {
  for (const std::string& word : words) applyOption(word, settings, today);
  // The grid goes above the listing alone.
  if (settings.showMonths && settings.output != OutputKind::kListing) {
    reportError(ERR_BAD_OPTION, monthWithoutListingCause(settings.output));
  }
}

OutputKind requestedOutput(const std::vector<std::string>& words) {
  OutputKind output = OutputKind::kListing;
  for (const std::string& word : words) {
    if (choosesOutput(word)) output = outputOf(word);
  }
  return output;
}

}  // namespace pirsut
