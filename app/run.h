// A whole run: the inputs it takes from outside, then the settings, the schedule file and the
// output they ask for, and the end of the process.
#ifndef PIRSUT_APP_RUN_H_
#define PIRSUT_APP_RUN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/calendar.h"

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
/// with `today` as read from the clock. (In a file of its own, app/run_inputs.cc, so that the
/// unit tests, which make their inputs, need none of the system's.)
RunInputs gatherInputs(int argc, char** argv, const Today& today);

/// Performs the run and ends it.
[[noreturn]] void runPirsut(const RunInputs& inputs);

}  // namespace pirsut

#endif  // PIRSUT_APP_RUN_H_
