// The program as shipped, except that Today comes from PIRSUT_TEST_TODAY (YYYY-MM-DD) when the
// end-to-end tests set it, and the clock then stands at 00:00:00 UTC of that day.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>

#include "app/exit_status.h"
#include "app/reports.h"
#include "app/run.h"
#include "calendar/calendar.h"
#include "terminal/console.h"
#include "terminal/system.h"

namespace {

// The test's day as days since 1 January 1970, when it sets a valid one.
std::optional<std::int64_t> testDays() {
  const char* text = std::getenv("PIRSUT_TEST_TODAY");
  int year = 0;
  int month = 0;
  int day = 0;
  if (text == nullptr || std::sscanf(text, "%d-%d-%d", &year, &month, &day) != 3 ||
      !pirsut::dateExists(month, day, year - 1900)) {
    return std::nullopt;
  }
  return pirsut::daysFromCivil({year, month, day});
}

}  // namespace

int main(int argc, char** argv) {
  // Memory the system refuses ends the run with a line that says so, from the first allocation
  // on (the console's set-up allocates), never with an abort.
  std::set_new_handler(pirsut::reportOutOfMemory);
  pirsut::initConsole(pirsut::kStatusInterrupted);
  const std::optional<std::int64_t> days = testDays();
  if (!days) pirsut::runPirsut(pirsut::gatherInputs(argc, argv, pirsut::readToday()));
  const pirsut::CivilDate date = pirsut::civilFromDays(*days);
  const int weekday = static_cast<int>(((*days + 4) % 7 + 7) % 7);  // 1 January 1970: Thursday
  pirsut::RunInputs inputs = pirsut::gatherInputs(
      argc, argv, {static_cast<std::int32_t>(date.year - 1900), date.month - 1, date.day, weekday});
  inputs.clock = *days * 86400;
  pirsut::runPirsut(inputs);
}
