/*
 * Answers what the program asks of a POSIX system: the time, the environment, the command line and
 * where its own file and the user's data lie. The functions keep no state between calls and can be
 * called in any order. Only the program's folder takes two steps: the system is asked for the
 * executable's path first, and `argv0` stands in when that comes back empty.
 */
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "terminal/system.h"

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace pirsut {
namespace {

std::string executablePath() {
#ifdef __APPLE__
  std::uint32_t size = 0;
  // With no room given, this call only stores the size needed, the closing zero byte included.
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
#else
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    // readlink cuts a long path without an error, so a full buffer counts as cut: 256 bytes in 256
    // lead to another try with 512.
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);  // the link may have been cut: try again with more room
  }
#endif
}

}  // namespace

Today readToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Years count from 1900 and months from 0: 3 July 2025, a Thursday, gives {125, 6, 3, 4}.
  return {local.tm_year, local.tm_mon, local.tm_mday, local.tm_wday};
}

std::int64_t readClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

FileTime readPreciseClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return {std::int64_t{now.tv_sec}, std::int64_t{now.tv_nsec}};
}

void pauseFor(std::int64_t microseconds) {
  if (microseconds <= 0) return;
  constexpr std::int64_t kPerSecond = 1'000'000;
  // 2,500,000 becomes 2 s and 500,000,000 ns; nanosleep refuses a nanosecond part of a full second
  // or more.
  const timespec wait{static_cast<std::time_t>(microseconds / kPerSecond),
                      static_cast<long>(microseconds % kPerSecond * 1000)};
  nanosleep(&wait, nullptr);
}

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string{value};
}

std::vector<std::string> commandWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

std::string programDirectory(const char* argv0) {
  std::string path = executablePath();
  if (path.empty() && argv0 != nullptr) path = argv0;
  // "/opt/bin/pirsut" gives "/opt/bin/"; with no slash, npos + 1 wraps to 0.
  return path.substr(0, path.rfind('/') + 1);  // nothing without a "/"
}

std::string userDataDirectory() {
  const char* const dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return std::string{dataHome} + "/pirsut/";
  const char* const home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string{home} + "/.local/share/pirsut/";
}

}  // namespace pirsut
