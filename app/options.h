// The command-line options.
#ifndef PIRSUT_APP_OPTIONS_H_
#define PIRSUT_APP_OPTIONS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "calendar/calendar.h"

namespace pirsut {

/// Reads a decimal number as the options do: blanks and tabs skipped, one optional sign, then
/// digits up to the first other byte, wrapping at 16 bits. A text without digits gives 0.
std::int16_t readNumber(std::string_view text);

/// Applies the command-line `words` to `settings` from left to right, each at once. Ends the run
/// instead of returning for /? and --help (the usage text), for --version (the banner line), for
/// a word that is not an option (among them every word beginning with "--" that is none of the
/// long options) and for a /D date that does not exist in Today's year. The word
/// "--check", "--json" and "--ics" set `output`; the last of the three wins. "--holidays" sets
/// `showHolidays`, "--month" `showMonths`, which goes with none of the three: the run ends as for
/// a word that is not an option, once all words are read.
void readOptions(const std::vector<std::string>& words, RunSettings& settings, const Today& today);

/// The long option that `word` (beginning with "--") is a slip for: the one word whose name is
/// closest to it, compared in lower case and without a value after "=", when that is close
/// enough; empty when none is, or two are as close.
std::string_view closestLongWord(std::string_view word);

/// The output that `words` ask for, by the last of "--check", "--json" and "--ics" among them,
/// known before the words are read (a word before it may end the run).
OutputKind requestedOutput(const std::vector<std::string>& words);

}  // namespace pirsut

#endif  // PIRSUT_APP_OPTIONS_H_
