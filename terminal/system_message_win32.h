// The system's own words for a Windows error, in the language of the system.
#ifndef PIRSUT_TERMINAL_SYSTEM_MESSAGE_WIN32_H_
#define PIRSUT_TERMINAL_SYSTEM_MESSAGE_WIN32_H_

#include <string>

namespace pirsut {

/// The system's message for the Windows error `error` (FormatMessageW), in UTF-8 and without
/// its line end; `fallback` when the system has none, or "error N" without one.
std::string systemMessage(unsigned long error, const char* fallback = nullptr);

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_SYSTEM_MESSAGE_WIN32_H_
