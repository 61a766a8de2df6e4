// The option reader, over a list of command-line words.
//
// Input: the words, one per line (a last line feed ends the last word; zero bytes stay inside a
// word). Each list is read twice: on Today Sunday 20 December 2026 and on Tuesday 29 February
// 2028, so that /D meets a common and a leap year.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/settings.h"
#include "app/texts.h"
#include "calendar/calendar.h"
#include "fuzz/check.h"
#include "terminal/fake_terminal.h"

namespace {

using pirsut::fuzz::check;

constexpr const char* kStartPath = "start.dat";

std::vector<std::string> wordsOf(std::string_view data) {
  std::vector<std::string> words;
  while (!data.empty()) {
    const std::size_t feed = data.find('\n');
    words.emplace_back(data.substr(0, feed));
    data = feed == std::string_view::npos ? std::string_view{} : data.substr(feed + 1);
  }
  return words;
}

// A word beginning with "--" is an option only as one of the long options.
bool isOption(const std::string& word) {
  if (word.starts_with("--")) {
    return word == "--help" || word == "--version" || word == "--check" || word == "--json" ||
           word == "--ics" || word == "--holidays" || word == "--month";
  }
  return !word.empty() && (word[0] == '/' || word[0] == '-');
}

// Whether `word` is the option `letter` (given in lower case), in either case.
bool hasLetter(const std::string& word, char letter) {
  if (!isOption(word) || word.size() < 2) return false;
  const char upper =
      letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
  return word[1] == letter || word[1] == upper;
}

std::string usage() {
  std::string text;
  for (const pirsut::SjisText* line : pirsut::texts::kUsage) text += line->bytes;
  return text;
}

// The words that end a run with status 0: /?, --help and --version.
bool showsAndEnds(const std::string& word) {
  return hasLetter(word, '?') || word == "--help" || word == "--version";
}

// What such a word writes after the banner line.
std::string shownBy(const std::string& word) {
  if (word == "--version") return {};
  if (word == "--help") {
    std::string text = usage();
    const std::string_view last = pirsut::texts::kUsage.back()->bytes;
    const std::string longWords = std::string{pirsut::texts::kUsageCheck.bytes} +
                                  std::string{pirsut::texts::kUsageJson.bytes} +
                                  std::string{pirsut::texts::kUsageCalendar.bytes} +
                                  std::string{pirsut::texts::kUsageHolidays.bytes} +
                                  std::string{pirsut::texts::kUsageMonth.bytes};
    text.insert(text.size() - last.size(), longWords);
    return text;
  }
  return usage();
}

// Whether `words` hold --month and ask for another output than the listing.
bool monthWithoutListing(const std::vector<std::string>& words) {
  bool month = false;
  for (const std::string& word : words) month = month || word == "--month";
  return month && pirsut::requestedOutput(words) != pirsut::OutputKind::kListing;
}

void checkRead(const std::vector<std::string>& words, const pirsut::Today& today) {
  pirsut::fake::reset();
  pirsut::RunSettings settings = pirsut::startSettings(today, "", std::string{kStartPath});
  const std::string banner =
      std::string{pirsut::texts::kBannerStart} + std::string{pirsut::texts::kBannerNotice};
  // The first word that surely ends the run; a /D before it may end it sooner.
  std::size_t ending = 0;
  while (ending < words.size() && isOption(words[ending]) && !showsAndEnds(words[ending])) {
    ++ending;
  }
  bool dateBefore = false;
  for (std::size_t i = 0; i < ending; ++i) dateBefore = dateBefore || hasLetter(words[i], 'd');
  try {
    pirsut::readOptions(words, settings, today);
  } catch (const pirsut::fake::RunEnded& end) {
    const std::string& output = pirsut::fake::terminal().output;
    switch (end.status) {
      case 0:
        check(ending < words.size() && showsAndEnds(words[ending]),
              "status 0 comes from /?, --help or --version");
        check(output == banner + shownBy(words[ending]),
              "/? and --help write the banner and the usage text, --version the banner");
        return;
      case 2:
        // Once all words are read, --month with an output other than the listing.
        check((ending < words.size() && !isOption(words[ending])) ||
                  (ending == words.size() && monthWithoutListing(words)),
              "status 2 comes from a word that is not an option, or --month with another output");
        check(output == banner + std::string{pirsut::texts::kBadOptionMessage.bytes} + usage(),
              "a word that is not an option is reported with the usage text");
        return;
      case 3:
        check(dateBefore, "status 3 comes from a /D before any word that ends the run");
        check(output == banner + std::string{pirsut::texts::kBadDateMessage.bytes},
              "a date that does not exist is reported");
        return;
      default:
        check(false, "the option reader ends a run with status 0, 2 or 3");
    }
  }
  check(ending == words.size(),
        "a run whose words hold /?, --help, --version or a non-option word does not go on");
  check(pirsut::fake::terminal().output.empty(), "reading options writes nothing");
  check(settings.baseMonth >= 0 && settings.baseMonth <= 11, "the base month is a month");
  check(settings.baseDay >= 1 &&
            settings.baseDay <= pirsut::daysInMonth(settings.baseMonth, today.yearCount),
        "the base date exists in Today's year");
  bool namesFile = false;
  for (const std::string& word : words) namesFile = namesFile || hasLetter(word, 'f');
  check(namesFile || settings.schedulePath == kStartPath, "only /F changes the schedule file");
  check(settings.output == pirsut::requestedOutput(words),
        "the output asked for before the words are read is the one they set");
  bool holidays = false;
  for (const std::string& word : words) holidays = holidays || word == "--holidays";
  check(settings.showHolidays == holidays, "only --holidays names the holidays");
  check(!monthWithoutListing(words), "--month goes on with the listing alone");
  bool month = false;
  for (const std::string& word : words) month = month || word == "--month";
  check(settings.showMonths == month, "only --month draws the months");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> words = wordsOf({reinterpret_cast<const char*>(data), size});
  checkRead(words, {126, 11, 20, 0});
  checkRead(words, {128, 1, 29, 2});
  return 0;
}
