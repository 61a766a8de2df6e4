// The console: output, the key read and the one way out of a run.
//
// The program's texts are bytes in the console's historical encoding, Shift_JIS; entry texts are
// in the schedule file's own. Both come here as bytes, tagged with their encoding.
#ifndef PIRSUT_TERMINAL_CONSOLE_H_
#define PIRSUT_TERMINAL_CONSOLE_H_

#include <string_view>

#include "text/encoding.h"

namespace pirsut {

/// What `waitForKey` returns when standard input has no more bytes.
inline constexpr int kEndOfInput = -1;

/// Sets the console up for a run: checks what standard output is, takes the character set from
/// the locale (from the locale's name where it is not installed) and colour from NO_COLOR and
/// TERM (a "dumb" terminal shows none), and
/// catches the user interrupt, unless the run started with it ignored. A user interrupt at any
/// moment, also in a read of the schedule file, and output that cannot be written, end the run
/// with `failureStatus`. Every other signal whose default action ends the process at once (a
/// fault, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGABRT) still ends it by that
/// signal, with the terminal put back first; one the run started with ignored stays ignored.
/// Called once, before anything is written.
void initConsole(int failureStatus);

/// Whether standard output is a terminal (on Windows a console), where a key prompt can be seen
/// and answered. Output to a file or a pipe is read later or by another program.
bool standardOutputIsTerminal();

/// Whether standard error is a terminal (on Windows a console), where a person reads it.
bool standardErrorIsTerminal();
/// Whether what is written keeps its colour sequences: not with NO_COLOR, nor on a terminal that
/// shows none (TERM=dumb, a Windows console without them).
bool colourShown();

/// Writes `bytes`, in `encoding`, to standard output, converted for the console's character
/// set. Output to a terminal goes out a line at a time, each line in one write; other output may
/// be collected until a key wait or the end of the run.
void writeText(std::string_view bytes, TextEncoding encoding = TextEncoding::kShiftJis);

/// Writes `text`, then a line feed.
void writeLine(std::string_view text);

/// Writes `line`, then a line feed, to standard error at once, as it is: plain text that names
/// the cause of an error report, for the user and for scripts. A line that cannot be written
/// is dropped; the run goes on as it would.
void writeError(std::string_view line);

/// Writes `bytes` to standard output exactly as they are, never converted nor stripped of
/// colour: output in an encoding of its own, whatever the locale (JSON, iCalendar). Collected
/// and written out as `writeText` does.
void writeBytes(std::string_view bytes);

/// From now on sends what `writeText` and `writeLine` write to standard error instead, converted
/// as before, so that standard output carries nothing but what `writeBytes` writes. A failure
/// to write there ends the run as one on standard output does.
void sendTextToStandardError();

/// Waits for one byte of standard input without echo and returns it (0 to 255); Ctrl-C comes
/// back as 3, Ctrl-\ as 28. The terminal's suspend character (Ctrl-Z) stops the run, unless it
/// started with SIGTSTP ignored, when it is a key too. `kEndOfInput` when standard input has
/// ended. Everything written before is out
/// before the wait begins.
///
/// From a terminal, the terminal is in its own mode again as soon as the byte is read, whatever
/// ends the wait: a signal that ends the run (but those the run started with ignored), or a stop,
/// after which the wait goes on. An Escape from a terminal comes with the rest of its key's
/// sequence (an arrow key's, a function key's), which is dropped from the terminal's input.
int waitForKey();

/// Writes `line`, then a line feed, to standard error, restores the terminal and ends the process
/// with `status` at once, taking no memory on the way: output not written yet is dropped. For a
/// run that cannot go on, out of memory.
[[noreturn]] void endRunAtOnce(std::string_view line, int status);

/// Writes out what is collected, restores the terminal and ends the process with `status`.
/// When the output cannot be written, says so on standard error and ends with status 1.
[[noreturn]] void endRun(int status);

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_CONSOLE_H_
