#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "terminal/own_folder.h"
#include "terminal/system.h"

// Where the system tells the path of the running program's file: macOS by a call of its own, the
// BSDs that have it by sysctl, Linux (and others with the same /proc) by a symbolic link.
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__) || defined(__NetBSD__)
#include <sys/sysctl.h>
#endif

namespace pirsut {
namespace {

// The path of the running program's file as the system reports it, or empty.
std::string executablePath() {
#if defined(__APPLE__)
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);  // fails, telling the size it needs
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
#elif defined(KERN_PROC_PATHNAME)
#if defined(__NetBSD__)
  const std::array<int, 4> name{CTL_KERN, KERN_PROC_ARGS, -1, KERN_PROC_PATHNAME};
#else
  const std::array<int, 4> name{CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
#endif
  const auto length = static_cast<unsigned>(name.size());
  std::size_t size = 0;
  if (sysctl(name.data(), length, nullptr, &size, nullptr, 0) != 0 || size == 0) return {};
  std::string path(size, '\0');
  if (sysctl(name.data(), length, path.data(), &size, nullptr, 0) != 0) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
#else
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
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
  return folderOfProgramFile(executablePath(), argv0);
}

std::string userDataDirectory() {
  const char* const dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return std::string{dataHome} + "/pirsut/";
  const char* const home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string{home} + "/.local/share/pirsut/";
}

}  // namespace pirsut
