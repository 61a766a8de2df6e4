/*
 * Fills the settings a run starts with, before readOptions applies the command-line words: today's
 * month and day, and where to look for the schedule.
 */
#include "app/settings.h"

#include "app/texts.h"

namespace pirsut {

RunSettings startSettings(const Today& today, std::string_view programDirectory,
                          const std::optional<std::string>& scheduleVariable,
                          std::string_view userDataDirectory) {
  RunSettings settings;
  settings.baseMonth = static_cast<std::int16_t>(today.month);
  settings.baseDay = static_cast<std::int16_t>(today.day);

  // Without the program's folder the name stays relative to the current one.
  settings.schedulePath = std::string{programDirectory} + std::string{texts::kDefaultScheduleName};

  if (!userDataDirectory.empty()) {
    settings.userSchedulePath =
        std::string{userDataDirectory} + std::string{texts::kDefaultScheduleName};
  }

  // A variable that is set, even to an empty string, replaces both places: runPirsut tries no
  // second file when userSchedulePath is empty.
  if (scheduleVariable) {
    settings.schedulePath = *scheduleVariable;
    settings.userSchedulePath.clear();
  }
  return settings;
}

}  // namespace pirsut
