// The settings of one run, and where the schedule file is looked for.
#ifndef PIRSUT_APP_SETTINGS_H_
#define PIRSUT_APP_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/calendar.h"

namespace pirsut {

/// What a run writes on standard output.
enum class OutputKind : std::uint8_t {
  kListing,   ///< the listing
  kCheck,     ///< the check's report of the whole file (--check)
  kJson,      ///< the window's days as JSON Lines (--json)
  kCalendar,  ///< the whole file as an iCalendar object (--ics)
};

struct RunSettings {
  std::string schedulePath;      ///< the schedule file to open
  std::string userSchedulePath;  ///< opened when `schedulePath` cannot be; empty for none
  std::int16_t startOffset = 2;  ///< first listed day, in days after the base date
  std::int16_t endOffset = 10;   ///< last listed day, in days after the base date
  std::int16_t baseMonth = 0;    ///< month of the base date, 0 = January to 11 = December
  std::int16_t baseDay = 1;      ///< day of the month of the base date, 1 to 31
  bool hideBirthdays = false;    ///< leave out entries that are birthdays (/B)
  bool pagingOff = false;        ///< never stop for a key (/M)
  bool showHolidays = false;     ///< name the national holidays on the date line (--holidays)
  bool showMonths = false;       ///< the grids of the window's months above the listing (--month)
  OutputKind output = OutputKind::kListing;  ///< --check, --json, --ics: the last of them wins
};

/// The settings before the options: the window 2 to 10 from Today, and the schedule file chosen
/// by the last of the default name, "Welmar.dat" in the program's folder `programDirectory`
/// (which ends in its separator, or is empty for the current folder), and
/// the value of "PIRSUT" (`scheduleVariable`). Without the variable, "Welmar.dat" in the user's
/// folder of the program's data `userDataDirectory` (which ends in its separator; empty for
/// none) is the file to try when the one beside the program cannot be opened.
RunSettings startSettings(const Today& today, std::string_view programDirectory,
                          const std::optional<std::string>& scheduleVariable,
                          std::string_view userDataDirectory = {});

}  // namespace pirsut

#endif  // PIRSUT_APP_SETTINGS_H_
