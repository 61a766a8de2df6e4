/*
 * Turns a Windows error number into text: the system allocates a wide message, which is copied,
 * freed, trimmed at its end and narrowed.
 */
#include "terminal/system_message_win32.h"

#include <windows.h>

#include "terminal/wide_names.h"

namespace pirsut {

std::string systemMessage(unsigned long error, const char* fallback) {
  wchar_t* text = nullptr;
  // IGNORE_INSERTS leaves marks such as %1 in the message as they are, since no arguments are
  // passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return fallback != nullptr ? fallback : "error " + std::to_string(error);
  std::u16string wide(text, text + length);
  LocalFree(text);
  while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' ')) {
    wide.pop_back();
  }
  return narrowName(wide);
}

}  // namespace pirsut
