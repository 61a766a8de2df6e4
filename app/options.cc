#include "app/options.h"

#include <algorithm>
#include <array>
#include <cctype>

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
constexpr std::string_view kHelpWord = "--help";
constexpr std::string_view kVersionWord = "--version";

// Every word beginning with "--" that means something; any other is no option.
constexpr std::array kLongWords{kHelpWord,     kVersionWord,  kCheckWord, kJsonWord,
                                kCalendarWord, kHolidaysWord, kMonthWord};

// The word that names the schedule file in other programs, alone or with "=" and the name.
constexpr std::string_view kFileWord = "--file";

// The edits (a byte put in, left out, changed, or two neighbours swapped) that make `from`
// into `to`.
std::size_t editDistance(std::string_view from, std::string_view to) {
  // Three rows of the table: two before the current one, for the swaps.
  std::vector<std::size_t> before(to.size() + 1);
  std::vector<std::size_t> last(to.size() + 1);
  std::vector<std::size_t> row(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t changed = last[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, changed});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[to.size()];
}

// Whether `word` is /F or -f (either case) with no name behind the letter.
bool isFileLetterAlone(std::string_view word) {
  return word.size() == 2 && (word[0] == '/' || word[0] == '-') &&
         (word[1] == 'f' || word[1] == 'F');
}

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
// date lines. Any other such word is a slip (a long word mistyped, or the form of another
// program) and ends the run as a word that is not an option, with a hint where one fits; a word
// beginning with "/-" keeps the rule of the letters and is passed over.
void applyLongWordOrEnd(std::string_view word, RunSettings& settings) {
  if (choosesOutput(word)) settings.output = outputOf(word);
  if (word == kHolidaysWord) settings.showHolidays = true;
  if (word == kMonthWord) settings.showMonths = true;
  if (word == kHelpWord) {
    printBanner();
    printHelp();
    endRun(kStatusOk);
  }
  if (word == kVersionWord) {
    printBanner();
    endRun(kStatusOk);
  }
  if (std::find(kLongWords.begin(), kLongWords.end(), word) != kLongWords.end()) return;
  if (word == kFileWord || word.starts_with(std::string{kFileWord} + "=")) {
    const std::string_view name = word.substr(std::min(word.size(), kFileWord.size() + 1));
    reportError(ERR_BAD_OPTION, fileWordCause(word, name));
  }
  reportError(ERR_BAD_OPTION, unknownLongWordCause(word, closestLongWord(word)));
}

void applyOption(std::string_view word, std::string_view before, RunSettings& settings,
                 const Today& today) {
  if (word.empty() || (word[0] != '/' && word[0] != '-')) {
    // A name given as a word of its own, after a /F that was left without one.
    if (!word.empty() && isFileLetterAlone(before)) {
      reportError(ERR_BAD_OPTION, nameApartCause(word));
    }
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

std::string_view closestLongWord(std::string_view word) {
  // Compared without the "--", without a value after "=", and in lower case.
  std::string typed{word.substr(std::min<std::size_t>(word.size(), 2))};
  typed = typed.substr(0, typed.find('='));
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view closest;
  std::size_t closestDistance = 0;
  bool tied = false;
  for (const std::string_view longWord : kLongWords) {
    const std::string_view name = longWord.substr(2);
    const std::size_t distance = editDistance(typed, name);
    // Close: at most two edits, and at most a third of the word's letters.
    if (distance > 2 || 3 * distance > name.size()) continue;
    if (closest.empty() || distance < closestDistance) {
      closest = longWord;
      closestDistance = distance;
      tied = false;
    } else if (distance == closestDistance) {
      tied = true;
    }
  }
  return tied ? std::string_view{} : closest;
}

void readOptions(const std::vector<std::string>& words, RunSettings& settings, const Today& today) {
  std::string_view before;
  for (const std::string& word : words) {
    applyOption(word, before, settings, today);
    before = word;
  }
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
