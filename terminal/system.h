// The clock, the environment and the program's own location.
#ifndef PIRSUT_TERMINAL_SYSTEM_H_
#define PIRSUT_TERMINAL_SYSTEM_H_

#include <cstdint>
#include <optional>
#include <string>

namespace pirsut {

/// The local date, read once at the start of a run.
struct Today {
  std::int32_t yearCount = 0;  ///< years since 1900
  int month = 0;               ///< 0 = January to 11 = December
  int day = 1;                 ///< day of the month, 1 to 31
  int weekday = 0;             ///< 0 = Sunday to 6 = Saturday
};

/// Separates the directories of a path on this platform.
#ifdef _WIN32
inline constexpr char kDirectorySeparator = '\\';
#else
inline constexpr char kDirectorySeparator = '/';
#endif

/// Reads the local date of the current time, in the system's time zone.
Today readToday();

/// The value of the environment variable with exactly this name, or nothing when it is unset.
std::optional<std::string> environmentValue(const char* name);

/// The path of the running program's file as the system reports it; `argv0` when the system
/// reports none and `argv0` names a directory; otherwise empty.
std::string programLocation(const char* argv0);

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_SYSTEM_H_
