// The console: output, the key read and the one way out of a run.
//
// The program's texts are bytes in the console's historical encoding, Shift_JIS; entry texts are
// in the schedule file's own. Both come here as bytes, tagged with their encoding.
#ifndef PIRSUT_TERMINAL_CONSOLE_H_
#define PIRSUT_TERMINAL_CONSOLE_H_

#include <atomic>
#include <string_view>

#include "terminal/console_encoder.h"
#include "text/encoding.h"
#include "text/shown_text.h"

namespace pirsut {

/// What `waitForKey` returns when standard input has no more bytes.
inline constexpr int kEndOfInput = -1;

/// What `waitForKey` returns for a key that is no character: an arrow, Page Up or Page Down,
/// Home, End, Insert, Delete, a function key. A terminal sends one as Escape and the bytes that
/// follow it at once; the Windows console as a key event of its own.
inline constexpr int kFunctionKey = 256;

/// How long, after an Escape from a terminal, the next byte of a key's sequence is waited for,
/// and each byte after it: Escape that nothing follows within this time is the Escape key.
inline constexpr int kKeySequenceGapMilliseconds = 100;

/// Whether a key's sequence that began with Escape and has `afterEscape` behind it so far goes
/// on: nothing yet; "[" and the parameters of a control sequence up to its final byte ("[A",
/// "[6~", "[15;2~"); "O" and one more ("OP"); "[[" and one more (the Linux console's F1, "[[A").
/// An Escape before it (Alt with the key) adds nothing; any other byte (Alt with a letter) is the
/// sequence's last.
bool keySequenceGoesOn(std::string_view afterEscape);

/// What ends a colour on a terminal, or on a console that takes escape sequences.
inline constexpr std::string_view kColourReset = "\x1b[m";

/// Follows the colour sequences (ESC "[" parameters "m") in what has gone out to a terminal, a
/// sequence cut between two writes included, so that a run ended in the middle of a colour can
/// end it with `kColourReset`. `mayBeOn` may be read by a signal handler or another thread while
/// the writer goes on; the rest belongs to the writer.
class ColourOnTerminal {
 public:
  /// Before a write of `bytes`: a handler that ends the run while they are written cannot know
  /// how far the write came.
  void writing(std::string_view bytes);

  /// After a write, with what it wrote (nothing, when it failed).
  void follow(std::string_view written);

  /// Whether a colour is on, or may be.
  bool mayBeOn() const { return mayBeOn_; }

 private:
  enum class State : unsigned char { kText, kAfterEscape, kParameters };
  State state_ = State::kText;
  bool resetsSoFar_ = true;  // the parameters so far are those of a reset: none, 0 or ;
  bool on_ = false;
  std::atomic<bool> mayBeOn_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "read by signal handlers");
};

/// Whether TERM names a terminal that takes no control sequences at all, "dumb" (an editor's
/// shell window): no colour, no cursor movement, no erasing.
bool dumbTerminal();

/// Sets the console up for a run: checks what standard output is, takes the character set from
/// the locale (from the locale's name where it is not installed) and colour from NO_COLOR and
/// TERM (a "dumb" terminal shows none), and
/// catches the user interrupt, unless the run started with it ignored. A user interrupt at any
/// moment, also in a read of the schedule file, and output that cannot be written, end the run
/// with `failureStatus`. Every other signal whose default action ends the process at once (a
/// fault, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGABRT) still ends it by that
/// signal, with the terminal put back first; one the run started with ignored stays ignored.
/// On a terminal, so do SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM; and a run that
/// a signal or the interrupt ends in the middle of a colour there ends that colour first
/// (ESC "[m"), so that the shell's text after it is not coloured.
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

/// What `writeText` makes of whole texts, for those encodings that any thread can convert as the
/// console does (see OutputConversion): set up by initConsole.
OutputConversion outputConversion();

/// Writes `bytes` that `outputConversion` made, as `writeText` writes what it converts them to:
/// they go out as they are.
void writeConverted(std::string_view bytes);

/// Writes `text`, then a line feed.
void writeLine(std::string_view text);

/// Writes `line`, then a line feed, to standard error at once, as it is: plain text that names
/// the cause of an error report, for the user and for scripts. A line that cannot be written
/// is dropped; the run goes on as it would.
void writeError(std::string_view line);

/// The character set the lines of standard error are read in: the terminal's, as the locale
/// tells it (the C locale's is Shift_JIS, as for standard output); on Windows, UTF-8.
ShownCharset standardErrorCharset();

/// Writes `bytes` to standard output exactly as they are, never converted nor stripped of
/// colour: output in an encoding of its own, whatever the locale (JSON, iCalendar). Collected
/// and written out as `writeText` does.
void writeBytes(std::string_view bytes);

/// From now on sends what `writeText` and `writeLine` write to standard error instead, converted
/// as before, so that standard output carries nothing but what `writeBytes` writes. A failure
/// to write there ends the run as one on standard output does.
void sendTextToStandardError();

/// Waits for one key of standard input without echo and returns it: a byte (0 to 255), or
/// `kFunctionKey`; Ctrl-C comes back as 3, Ctrl-\ as 28. The terminal's suspend character
/// (Ctrl-Z) stops the run, unless it started with SIGTSTP ignored, when it is a key too.
/// `kEndOfInput` when standard input has ended. Everything written before is out before the wait
/// begins.
///
/// From a terminal, an Escape that other bytes follow at once (`kKeySequenceGapMilliseconds`,
/// as `keySequenceGoesOn` tells) is read with them as one `kFunctionKey`; Escape alone comes back
/// as 27, once that time has passed. The terminal is in its own mode again as soon as the key is
/// read, whatever ends the wait: a signal that ends the run (but those the run started with
/// ignored), or a stop, after which the wait goes on. Once the run is continued after a stop,
/// `shownBefore` (the prompt the wait answers) is written again, since whoever had the terminal
/// meanwhile has written over the screen.
int waitForKey(std::string_view shownBefore = {});

/// Writes `line`, then a line feed, to standard error, restores the terminal and ends the process
/// with `status` at once, taking no memory on the way: output not written yet is dropped. For a
/// run that cannot go on, out of memory.
[[noreturn]] void endRunAtOnce(std::string_view line, int status);

/// Writes out what is collected, restores the terminal and ends the process with `status`.
/// When the output cannot be written, says so on standard error and ends with status 1.
[[noreturn]] void endRun(int status);

}  // namespace pirsut

#endif  // PIRSUT_TERMINAL_CONSOLE_H_
