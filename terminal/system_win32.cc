// The clock, the environment, the command line and the program's location on Windows, all taken
// from the wide API so that no name passes through the ANSI code page.
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/system.h"
#include "terminal/wide_names.h"

namespace pirsut {
namespace {

std::string narrowString(const wchar_t* wide, std::size_t length) {
  return narrowName(std::u16string(wide, wide + length));
}

std::string narrowString(const std::wstring& wide) {
  return narrowString(wide.data(), wide.size());
}

// The words of the wide command line, the program's name first; empty when there are none.
std::vector<std::wstring> wideCommandLine() {
  std::vector<std::wstring> words;
  int count = 0;
  wchar_t** const list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list == nullptr) return words;
  for (int i = 0; i < count; ++i) words.emplace_back(list[i]);
  LocalFree(static_cast<void*>(list));
  return words;
}

std::wstring modulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // the name was cut: try again with more room
  }
}

}  // namespace

Today readToday() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {local.wYear - 1900, local.wMonth - 1, local.wDay, local.wDayOfWeek};
}

std::int64_t readClock() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Counted in steps of 100 nanoseconds from 1601, as the times of files are.
FileTime readPreciseClock() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const auto steps = static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) |
                                               std::uint64_t{now.dwLowDateTime});
  constexpr std::int64_t kStepsPerSecond = 10'000'000;
  constexpr std::int64_t kSecondsBefore1970 = 11'644'473'600;
  return {steps / kStepsPerSecond - kSecondsBefore1970, steps % kStepsPerSecond * 100};
}

void pauseFor(std::int64_t microseconds) {
  if (microseconds > 0) Sleep(static_cast<DWORD>((microseconds + 999) / 1000));
}

std::optional<std::string> environmentValue(const char* name) {
  const wchar_t* const value = _wgetenv(wideString(name).c_str());
  if (value == nullptr) return std::nullopt;
  std::wstring_view text{value};
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') {
    text = text.substr(1, text.size() - 2);
  }
  return narrowString(text.data(), text.size());
}

std::vector<std::string> commandWords(int argc, char** argv) {
  const std::vector<std::wstring> wide = wideCommandLine();
  std::vector<std::string> words;
  if (wide.empty()) {  // no wide command line to be had: the C library's words
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return words;
  }
  for (std::size_t i = 1; i < wide.size(); ++i) words.push_back(narrowString(wide[i]));
  return words;
}

std::string programDirectory(const char* /*argv0*/) {
  std::wstring path = modulePath();
  if (path.empty()) {
    const std::vector<std::wstring> words = wideCommandLine();
    if (!words.empty()) path = words.front();
  }
  // Looked for among whole characters: in the ANSI bytes of a name, the second byte of a
  // character such as 表 (95 5C) would pass for a backslash.
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  return narrowString(path.data(), separator + 1);
}

std::string userDataDirectory() {
  const std::optional<std::string> appData = environmentValue("APPDATA");
  if (!appData || appData->empty()) return {};
  return *appData + "\\Pirsut\\";
}

}  // namespace pirsut
