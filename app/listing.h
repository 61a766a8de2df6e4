// A whole run: settings, the schedule file, and one block of lines for every listed day.
#ifndef PIRSUT_APP_LISTING_H_
#define PIRSUT_APP_LISTING_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "text/encoding.h"

namespace pirsut {

/// Everything a run takes from outside the program.
struct RunInputs {
  Today today;
  std::string programDirectory;   ///< the program's folder with its separator, or empty
  std::string userDataDirectory;  ///< the user's folder of the program's data, or empty
  std::optional<std::string> scheduleVariable;  ///< the value of "PIRSUT", when it is set
  std::vector<std::string> words;               ///< the command-line words after the name
  std::int64_t clock = 0;  ///< the time of the run in seconds since 1970, UTC (for --ics)
};

/// The inputs of a real run: the command line, the environment and the program's location,
/// with `today` as read from the clock. From here on, a run that the system refuses memory ends
/// as `reportOutOfMemory` ends it.
RunInputs gatherInputs(int argc, char** argv, const Today& today);

/// The date line of the listed day `key`: its year, month, day and weekday. With
/// `showHolidays`, on a national holiday the weekday is red and the holiday's name follows it.
std::string dateLine(const Today& today, const DayKey& key, bool showHolidays = false);

/// Appends the entry line of `text` to `line`: indented and white, and always ending its console
/// line, whether or not the text has a line end; bytes in the text's own encoding. An escape in
/// the text that does not begin a colour sequence is shown as "^[" (see appendShownEntry), so
/// that colour written into a schedule file works and nothing else in it acts on the terminal.
void entryLine(std::string_view text, std::string& line);

/// The entry line of `text` alone.
inline std::string entryLine(std::string_view text) {
  std::string line;
  entryLine(text, line);
  return line;
}

/// Performs the run and ends it.
[[noreturn]] void runPirsut(const RunInputs& inputs);

}  // namespace pirsut

#endif  // PIRSUT_APP_LISTING_H_
