#include "app/settings.h"

#include "terminal/texts.h"

namespace pirsut {

RunSettings startSettings(const Today& today, std::string_view programLocation,
                          const std::optional<std::string>& scheduleVariable) {
  RunSettings settings;
  settings.baseMonth = static_cast<std::int16_t>(today.month);
  settings.baseDay = static_cast<std::int16_t>(today.day);

  // Without a directory in the program's location the name stays relative to the current one.
  const std::size_t separator = programLocation.rfind(kDirectorySeparator);
  settings.schedulePath = separator == std::string_view::npos
                              ? std::string{}
                              : std::string{programLocation.substr(0, separator + 1)};
  settings.schedulePath += texts::kDefaultScheduleName;

  if (scheduleVariable) settings.schedulePath = *scheduleVariable;
  return settings;
}

}  // namespace pirsut
