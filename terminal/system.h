// The clock, the environment and the program's own location.
#ifndef PIRSUT_TERMINAL_SYSTEM_H_
#define PIRSUT_TERMINAL_SYSTEM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "terminal/files.h"

namespace pirsut {

/// Reads the local date of the current time, in the system's time zone.
Today readToday();

/// Reads the current time: seconds since 1 January 1970, 00:00:00 UTC.
std::int64_t readClock();

/// Reads the current time as finely as the system tells it, on the clock that the times of
/// files are set by.
FileTime readPreciseClock();

/// Waits about `microseconds` (less when a signal comes meanwhile).
void pauseFor(std::int64_t microseconds);

/// The value of the environment variable with exactly this name (on Windows, in any case), or
/// nothing when it is unset. On Windows a value wholly enclosed in one pair of double quotes
/// comes without them: cmd's `set NAME="C:\My files\plan.dat"` keeps the quotes, and no file
/// name there can hold one.
std::optional<std::string> environmentValue(const char* name);

/// The command-line words after the program's name. On Windows they come from the wide command
/// line, file names in them carried as terminal/wide_names.h says; elsewhere they are `argv`'s.
std::vector<std::string> commandWords(int argc, char** argv);

/// The folder of the running program's file, with the separator that ends it, as the system
/// reports the file's path; taken from `argv0` when the system reports none and `argv0` names a
/// folder; otherwise empty, for the current folder.
std::string programDirectory(const char* argv0);

/// The folder where the user keeps the program's data, with the separator that ends it:
/// $XDG_DATA_HOME/pirsut/, or ~/.local/share/pirsut/ when XDG_DATA_HOME is unset or not absolute
/// (empty when HOME is unset or empty too); on Windows %APPDATA%\\Pirsut\\ (empty when APPDATA
/// is unset or empty).
std::string userDataDirectory();

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_SYSTEM_H_
