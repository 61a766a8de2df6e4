// The program as shipped, except that Today comes from PIRSUT_TEST_TODAY (YYYY-MM-DD) when the
// end-to-end tests set it.
#include <cstdio>
#include <cstdlib>

#include "app/exit_status.h"
#include "app/listing.h"
#include "calendar/calendar.h"
#include "terminal/console.h"
#include "terminal/system.h"

namespace {

pirsut::Today testToday() {
  const char* text = std::getenv("PIRSUT_TEST_TODAY");
  int year = 0;
  int month = 0;
  int day = 0;
  if (text == nullptr || std::sscanf(text, "%d-%d-%d", &year, &month, &day) != 3 ||
      !pirsut::dateExists(month, day, year - 1900)) {
    return pirsut::readToday();
  }
  const std::int64_t days = pirsut::daysFromCivil({year, month, day});
  const int weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1 January 1970: Thursday
  return {year - 1900, month - 1, day, weekday};
}

}  // namespace

int main(int argc, char** argv) {
  pirsut::initConsole(pirsut::kStatusInterrupted);
  pirsut::runPirsut(pirsut::gatherInputs(argc, argv, testToday()));
}
