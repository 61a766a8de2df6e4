// A console and system for the unit tests: output goes into a string, keys come from a script,
// and the end of a run throws instead of ending the process.
#ifndef PIRSUT_TERMINAL_FAKE_TERMINAL_H_
#define PIRSUT_TERMINAL_FAKE_TERMINAL_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "calendar/calendar.h"
#include "terminal/console_encoder.h"
#include "text/shown_text.h"

namespace pirsut::fake {

/// Thrown by the fake `endRun`.
struct RunEnded {
  int status;
};

/// Everything the fake console and system hold; `reset` gives each test a fresh one.
struct Terminal {
  std::string output;            ///< every byte written, in order
  std::string errors;            ///< everything for standard error, in order
  bool textToError = false;      ///< sendTextToStandardError was called: writeText goes to `errors`
  bool outputIsTerminal = true;  ///< what standardOutputIsTerminal answers
  bool errorIsTerminal = false;  ///< what standardErrorIsTerminal answers
  bool colourShown = true;       ///< what colourShown answers
  int screenColumns = 0;         ///< what systemScreenColumns answers
  int rows = 0;                  ///< what systemScreenRows answers
  bool dumb = false;             ///< what dumbTerminal answers
  std::string keys;  ///< keys still to be read, first first; an Escape and its sequence is one
  int keysRead = 0;  ///< how many times a key was waited for
  std::string shownBefore;            ///< what the last key wait was told it answers
  Today today{126, 11, 20, 0};        ///< Sunday 20 December 2026
  std::int64_t clock = 1797768000;    ///< 20 December 2026, 12:00:00 UTC
  std::int64_t clockNanoseconds = 0;  ///< within the second of `clock`
  std::int64_t paused = 0;            ///< microseconds waited, each moving the clock on as much
  std::map<std::string, std::string> environment;  ///< the variables that are set
  std::string programDirectory;                    ///< with its separator, or empty
  std::string userDataDirectory;                   ///< with its separator, or empty
  std::function<void()> onWrite;    ///< called before every write to standard output, when set
  std::function<void()> onKeyWait;  ///< called at every key wait, before the key is read
  /// What standardErrorCharset answers.
  ShownCharset errorCharset = ShownCharset::kShiftJis;
  /// What outputConversion answers: by default nothing, so that every byte written goes to
  /// `output` as it is.
  OutputConversion conversion;
  /// What writeText was given to convert, where `conversion` converts it, as it came.
  std::string convertedByTheConsole;
};

/// The fake's state, reset to its defaults.
Terminal& reset();

/// The fake's state.
Terminal& terminal();

}  // namespace pirsut::fake

#endif  // PIRSUT_TERMINAL_FAKE_TERMINAL_H_
