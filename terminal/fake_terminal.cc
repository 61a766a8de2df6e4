/*
 * Stands in for the console and system functions with versions that read and change one shared
 * in-memory state. A test resets that state, sets the answers, keys and hooks it wants, runs the
 * code under test, then looks at what was collected. Writes and key waits call their hooks first,
 * so a test can change the state in the middle of a run.
 */
#include "terminal/fake_terminal.h"

#include "terminal/console.h"
#include "terminal/screen.h"
#include "terminal/system.h"

namespace pirsut {
namespace fake {

Terminal& terminal() {
  static Terminal state;
  return state;
}

// Assigns over the one object instead of replacing it, so references from `terminal()` stay valid
// while hooks, keys and collected output go.
Terminal& reset() { return terminal() = Terminal{}; }

}  // namespace fake

void initConsole(int /*failureStatus*/) {}

bool standardOutputIsTerminal() { return fake::terminal().outputIsTerminal; }

bool standardErrorIsTerminal() { return fake::terminal().errorIsTerminal; }
bool colourShown() { return fake::terminal().colourShown; }

int systemScreenColumns() { return fake::terminal().screenColumns; }

// Bytes whose conversion is set are converted as the console would.
void writeText(std::string_view bytes, TextEncoding encoding) {
  fake::Terminal& state = fake::terminal();
  if (state.onWrite && !state.textToError) state.onWrite();
  // Keeps the bytes as they came, before the conversion below changes them.
  if (state.conversion.converts(encoding)) state.convertedByTheConsole.append(bytes);
  state.conversion.append(bytes, encoding, state.textToError ? state.errors : state.output);
}

OutputConversion outputConversion() { return fake::terminal().conversion; }

void writeConverted(std::string_view bytes) {
  fake::Terminal& state = fake::terminal();
  if (state.onWrite && !state.textToError) state.onWrite();
  (state.textToError ? state.errors : state.output).append(bytes);
}

ShownCharset standardErrorCharset() { return fake::terminal().errorCharset; }

// Goes to `output` even after `sendTextToStandardError`, which redirects text only.
void writeBytes(std::string_view bytes) {
  fake::Terminal& state = fake::terminal();
  if (state.onWrite) state.onWrite();
  state.output.append(bytes);
}

void sendTextToStandardError() { fake::terminal().textToError = true; }

void writeError(std::string_view line) {
  fake::terminal().errors.append(line);
  fake::terminal().errors += '\n';
}

bool dumbTerminal() { return fake::terminal().dumb; }

int systemScreenRows() { return fake::terminal().rows; }

// Keys come as a terminal sends them, all at once: an Escape with the bytes of its sequence.
int waitForKey(std::string_view shownBefore) {
  fake::Terminal& state = fake::terminal();
  ++state.keysRead;
  state.shownBefore = shownBefore;
  // Runs before the check for an empty script, so the hook can still supply the key.
  if (state.onKeyWait) state.onKeyWait();
  if (state.keys.empty()) return kEndOfInput;
  // Unsigned, so a byte such as 0x83 comes back as 131 and not as a negative number.
  const auto key = static_cast<unsigned char>(state.keys.front());
  state.keys.erase(0, 1);
  if (key != '\x1b') return key;
  std::size_t length = 0;
  while (length < state.keys.size() && keySequenceGoesOn(state.keys.substr(0, length))) ++length;
  const std::string sequence = state.keys.substr(0, length);
  state.keys.erase(0, length);
  // An Escape followed by nothing, or only by more Escapes, is the Escape key itself.
  return sequence.find_first_not_of('\x1b') == std::string::npos ? key : kFunctionKey;
}

void endRun(int status) { throw fake::RunEnded{status}; }

void endRunAtOnce(std::string_view line, int status) {
  writeError(line);
  endRun(status);
}

Today readToday() { return fake::terminal().today; }

std::int64_t readClock() { return fake::terminal().clock; }

FileTime readPreciseClock() {
  const fake::Terminal& state = fake::terminal();
  return {state.clock, state.clockNanoseconds};
}

void pauseFor(std::int64_t microseconds) {
  fake::Terminal& state = fake::terminal();
  if (microseconds <= 0) return;
  state.paused += microseconds;
  // Carries whole seconds into `clock`: at 999,999,000 nanoseconds, a pause of 2 microseconds
  // gives 1,000,001,000, so one second more and 1,000 nanoseconds.
  const std::int64_t nanoseconds = state.clockNanoseconds + microseconds * 1000;
  state.clock += nanoseconds / 1'000'000'000;
  state.clockNanoseconds = nanoseconds % 1'000'000'000;
}

std::optional<std::string> environmentValue(const char* name) {
  const auto& environment = fake::terminal().environment;
  const auto found = environment.find(name);
  // A variable set to an empty string is still found, and differs from one not set.
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

std::string programDirectory(const char* /*argv0*/) { return fake::terminal().programDirectory; }

std::string userDataDirectory() { return fake::terminal().userDataDirectory; }

}  // namespace pirsut
