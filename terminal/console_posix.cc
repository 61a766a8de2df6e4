#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "terminal/console.h"
#include "terminal/console_encoder.h"
#include "terminal/pending_signal.h"

namespace pirsut {
namespace {

// Output to a file or a pipe is collected up to this size before it is written.
constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;
// The most bytes converted at once: what they become may be three times as long (a half-width
// katakana is three bytes of UTF-8), and the output written at once stays near a chunk.
constexpr std::size_t kConvertedAtOnce = kOutputChunk / 2;
// What a pipe to the reader of a long output is asked to hold: a pipe holds 64 KiB unless asked,
// one chunk, so that the run and its reader would take turns at every chunk.
#ifdef F_SETPIPE_SZ
constexpr std::size_t kPipeRoom = std::size_t{1024} * 1024;
#endif

// The most bytes after an Escape read as one key's, so that a stream of bytes cannot hold the
// run; the longest sequence a key sends ("[1;2P", "[15;2~") is far shorter.
constexpr std::size_t kSequenceBytesAtMost = 32;
constexpr int kEscape = 27;

int failedStatus = 1;

std::string collected;
// Output that is no terminal's keeps the bytes of writeText as they came, the last run of one
// encoding, and converts them a span at a time, when they go out or the encoding changes: the
// converter then runs over spans of up to half a chunk, not once for every line. Bytes that make
// a span on their own are converted as they come.
std::string unconverted;
TextEncoding unconvertedEncoding = TextEncoding::kShiftJis;
// Where writeText's bytes go: standard output, or standard error once machine output is asked for.
int textDescriptor = STDOUT_FILENO;
std::string collectedText;  // for standard error, written out line by line
// Bytes that came from a terminal in one read with a key's sequence, typed ahead: they answer the
// next prompts.
std::string typedAhead;
bool outputIsTerminal = false;
ConsoleEncoder encoder;

// A stop asked for by SIGTSTP and a continue after any stop, while a key is read from a
// terminal: neither ends the run.
volatile std::sig_atomic_t stopAsked = 0;
volatile std::sig_atomic_t continued = 0;

void noteSignal(int signal) { signals::pending = signal; }
void noteStop(int /*signal*/) { stopAsked = 1; }
void noteContinue(int /*signal*/) { continued = 1; }

ColourOnTerminal colourOnTerminal;

// Ends a colour left on the terminal; only what a signal handler may do.
void endColourOnTerminal() {
  if (!colourOnTerminal.mayBeOn()) return;
  [[maybe_unused]] const ssize_t written =
      write(STDOUT_FILENO, kColourReset.data(), kColourReset.size());
}

// Standard error gets whole lines, unconverted, each in as few writes as it takes.
void writeErrorBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void writeToStandardError(std::string_view what, int error) {
  writeErrorBytes(std::string{"pirsut: "} + std::string{what} + ": " + std::strerror(error) + "\n");
}

[[noreturn]] void failOutput(int error) {
  writeToStandardError("cannot write the output", error);
  std::_Exit(failedStatus);
}

// A handler of ours in place of the action the run started with, which is put back after.
struct CaughtSignal {
  int signal = 0;
  struct sigaction before {};
  bool installed = false;
};

// Installs `handler` for `signal`, unless the run started with it ignored: a signal the parent
// chose to ignore (nohup, a background job of a shell) stays ignored.
CaughtSignal catchSignal(int signal, void (*handler)(int)) {
  CaughtSignal caught;
  caught.signal = signal;
  if (sigaction(signal, nullptr, &caught.before) != 0 || caught.before.sa_handler == SIG_IGN) {
    return caught;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns, and we look
  caught.installed = sigaction(signal, &action, nullptr) == 0;
  return caught;
}

void release(const CaughtSignal& caught) {
  if (caught.installed) sigaction(caught.signal, &caught.before, nullptr);
}

// Keeps the terminal's attributes while a key is read in raw mode, so that every way out of the
// wait can put them back. `active` is set before the terminal is switched and cleared after it
// is put back, so that a signal handler that finds it set may put it back at any moment.
struct SavedTerminal {
  termios attributes{};
  termios raw{};
  std::atomic<bool> active{false};
} savedTerminal;
static_assert(std::atomic<bool>::is_always_lock_free, "read by signal handlers");

bool setAttributes(const termios& attributes) {
  for (;;) {
    if (tcsetattr(STDIN_FILENO, TCSANOW, &attributes) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// A terminal left raw would show no typing and take no line: the user must hear of it.
void restoreTerminal() {
  if (!savedTerminal.active) return;
  const bool restored = setAttributes(savedTerminal.attributes);
  const int error = errno;
  savedTerminal.active = false;
  if (!restored) writeToStandardError("cannot restore the terminal", error);
}

// Where the raw mode cannot be had, the key is read as the terminal gives it.
void enterKeyMode() {
  savedTerminal.active = true;
  if (!setAttributes(savedTerminal.raw)) savedTerminal.active = false;
}

// Signals whose default action ends the process and that cannot wait to be acted on where the
// run looks: a fault, after which the code cannot go on, and those that come at a write, from a
// limit of the system or from anyone at all while the run may be anywhere. Caught for the whole
// run, unless it started with them ignored; the handler puts the terminal back, then the signal
// takes the action the run started with (which another part of the run may change for a while,
// SIGXFSZ ignored around a write, say).
constexpr std::array kEndingAtOnce{SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
                                   SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT, SIGTRAP};
std::array<struct sigaction, kEndingAtOnce.size()> startedWith{};

// Room for the handler to run in when the fault is an overflow of the stack itself.
alignas(16) std::array<char, std::size_t{64} * 1024> handlerStack;

// A fault the processor raised makes the instruction that caused it run again on return.
bool raisedByTheFault(int signal, const siginfo_t* info) {
  const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
  return fault && info != nullptr && info->si_code > 0;
}

// Only what may be done in a signal handler: write, tcsetattr, sigaction, raise, sigprocmask,
// _exit.
void endAtOnce(int signal, siginfo_t* info, void* /*context*/) {
  const int error = errno;
  endColourOnTerminal();
  if (savedTerminal.active) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal.attributes);
  std::size_t at = 0;
  while (at < kEndingAtOnce.size() && kEndingAtOnce[at] != signal) ++at;
  if (at == kEndingAtOnce.size()) return;
  sigaction(signal, &startedWith[at], nullptr);
  errno = error;
  // The faulting instruction, run again, meets the action the run started with, which then has
  // the fault's own details (a sanitizer's report, a core dump).
  if (raisedByTheFault(signal, info)) return;
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // ends the run here, as the signal does by default
  _exit(failedStatus);  // reached only when the run started with a handler of its own that returns
}

void catchEndingSignals() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ours{};
    ours.ss_sp = handlerStack.data();
    ours.ss_size = handlerStack.size();
    sigaltstack(&ours, nullptr);
  }
  for (std::size_t at = 0; at < kEndingAtOnce.size(); ++at) {
    const int signal = kEndingAtOnce[at];
    if (sigaction(signal, nullptr, &startedWith[at]) != 0 ||
        startedWith[at].sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_sigaction = endAtOnce;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(signal, &action, nullptr);
  }
}

// A user interrupt ends the run with status 1; a signal that ends it otherwise is taken again
// with its default action, so the parent sees how the run ended. Caught signals are handled
// only with the caught ones blocked, or nowhere near a wait: the signal is let through here.
[[noreturn]] void endBySignal(int signal) {
  endColourOnTerminal();
  restoreTerminal();
  if (signal == SIGINT) std::_Exit(failedStatus);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  std::raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::_Exit(failedStatus);  // not reached while the signal ends a process by default
}

// Standard output can be handed over in non-blocking mode, shared with whoever started the run:
// a write that would block then fails with EAGAIN. Waits until the output takes more.
void waitUntilWritable(int descriptor) {
  const signals::Blocked blocked;
  if (signals::pending != 0) return;
  pollfd output{descriptor, POLLOUT, 0};
  signals::pollWithMask(&output, 1, -1, blocked.waitMask());
}

void flushCollected(int descriptor, std::string& bytes) {
  const bool followed = descriptor == STDOUT_FILENO && outputIsTerminal;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write that a signal cuts short once it has taken some bytes returns their count, not
    // EINTR: the signal is looked for before every write, or the next one would wait for the
    // reader with the signal taken and not acted on.
    signals::actOnPending();
    if (followed) colourOnTerminal.writing({bytes.data() + done, bytes.size() - done});
    const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (followed) colourOnTerminal.follow({});     // nothing went out
      if (errno == EPIPE) std::_Exit(failedStatus);  // the reader has gone: end quietly
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        waitUntilWritable(descriptor);
      } else if (errno != EINTR) {
        failOutput(errno);
      }
      continue;
    }
    if (written == 0) failOutput(EIO);  // output that takes nothing would be tried forever
    if (followed) colourOnTerminal.follow({bytes.data() + done, static_cast<std::size_t>(written)});
    done += static_cast<std::size_t>(written);
  }
  bytes.clear();
}

// Asks a pipe on standard output to hold more, once, when the output has passed as much as it
// asks for (a short run asks nothing, and a reader that goes early still finds the run
// writing). Where the pipe cannot be widened it stays as it is.
void widenOutputPipe(std::size_t written) {
#ifdef F_SETPIPE_SZ
  static std::size_t before = 0;
  if (before >= kPipeRoom || outputIsTerminal) return;
  before += written;
  if (before < kPipeRoom) return;
  struct stat status {};
  if (fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode)) {
    static_cast<void>(fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(kPipeRoom)));
  }
#else
  static_cast<void>(written);
#endif
}

void convertCollected() {
  if (unconverted.empty()) return;
  encoder.encode(unconverted, unconvertedEncoding, collected);
  unconverted.clear();
}

void flushCollected() {
  convertCollected();
  if (!collectedText.empty()) flushCollected(textDescriptor, collectedText);
  widenOutputPipe(collected.size());
  flushCollected(STDOUT_FILENO, collected);
}

// Stops the run as SIGTSTP asked, with the terminal as it was for whoever takes it meanwhile;
// back in the key-reading mode once the run is continued. Called with the caught signals
// blocked.
void stopHere(const CaughtSignal& stop) {
  restoreTerminal();
  struct sigaction ours {};
  if (sigaction(SIGTSTP, &stop.before, &ours) == 0) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    std::raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the stop happens here
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
  }
  enterKeyMode();
}

void flushText() {
  convertCollected();
  encoder.finish(textDescriptor == STDOUT_FILENO ? collected : collectedText);
  flushCollected();
}

// Waits for one byte of standard input. Acts on signals that come meanwhile. `stop`: the
// catching of SIGTSTP, on a terminal, where `shownBefore` is written again once the run goes on
// after a stop.
int readByte(bool fromTerminal, const CaughtSignal* stop, std::string_view shownBefore) {
  if (fromTerminal && !typedAhead.empty()) {
    const auto byte = static_cast<unsigned char>(typedAhead.front());
    typedAhead.erase(0, 1);
    return byte;
  }
  for (;;) {
    {
      const signals::Blocked blocked;
      if (signals::pending != 0) endBySignal(signals::pending);
      if (stopAsked != 0) {
        stopAsked = 0;
        if (stop != nullptr) stopHere(*stop);
        continue;
      }
      if (continued == 0 || !fromTerminal) {
        continued = 0;
        pollfd watched{STDIN_FILENO, POLLIN, 0};
        const int ready = signals::pollWithMask(&watched, 1, -1, blocked.waitMask());
        if (ready < 0) {
          if (errno == EINTR || errno == EAGAIN) continue;
          return kEndOfInput;
        }
        if (watched.revents == 0) continue;
        unsigned char byte = 0;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return got == 1 ? byte : kEndOfInput;
      }
      continued = 0;
      enterKeyMode();  // whoever had the terminal may have changed it
    }
    // Written with the signals let through, so that one that ends the run is not held up by a
    // terminal that does not take output (Ctrl-S).
    writeText(shownBefore);
    flushText();
  }
}

// Waits up to `milliseconds` for more of a key's sequence from a terminal, and reads what has
// come, but no more than `most` bytes; returns the first of them, and keeps the rest for the next
// reads. kEndOfInput when none comes.
int readSequenceByteWithin(int milliseconds, std::size_t most) {
  if (!typedAhead.empty()) {
    const auto byte = static_cast<unsigned char>(typedAhead.front());
    typedAhead.erase(0, 1);
    return byte;
  }
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    {
      const signals::Blocked blocked;
      if (signals::pending != 0) endBySignal(signals::pending);
      ready = signals::pollWithMask(&input, 1, milliseconds, blocked.waitMask());
    }
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (input.revents & POLLIN) == 0) return kEndOfInput;
    std::array<char, kSequenceBytesAtMost> bytes{};
    const ssize_t got = read(STDIN_FILENO, bytes.data(), most);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return kEndOfInput;
    typedAhead.append(bytes.data() + 1, static_cast<std::size_t>(got) - 1);
    return static_cast<unsigned char>(bytes[0]);
  }
}

// An Escape from a terminal may be the first byte of a key's sequence (an arrow key, Page Down,
// a function key), whose other bytes follow at once. They are read with it as one key, so that
// none of them is left to answer the next prompt or reach whoever reads the terminal next.
int readRestOfKey() {
  std::string sequence;
  while (sequence.size() < kSequenceBytesAtMost && keySequenceGoesOn(sequence)) {
    const int byte =
        readSequenceByteWithin(kKeySequenceGapMilliseconds, kSequenceBytesAtMost - sequence.size());
    if (byte == kEndOfInput) break;
    sequence += static_cast<char>(byte);
  }
  return sequence.find_first_not_of('\x1b') == std::string::npos ? kEscape : kFunctionKey;
}

// A run started with a standard descriptor closed gets /dev/null there, opened for reading only.
// Otherwise the schedule file would be opened on it: a key read from a closed standard input
// would take bytes out of the middle of the file, and output for a closed standard output would
// go to the file's descriptor. Reads from the stand-in end at once, writes to it fail as writes to
// a closed descriptor do, so a run with no output to write to still ends with status 1.
void holdStandardDescriptors() {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);  // the lowest free descriptor: this one
    if (held >= 0 && held != descriptor) close(held);
  }
}

// The console's character set from the locale, as setlocale(LC_CTYPE, "") would choose it: the
// first of LC_ALL, LC_CTYPE and LANG that is set names it. A name whose codeset part tells the
// character set (ja_JP.UTF-8) decides without loading the locale, which costs more than the rest
// of a short run; so does a locale that is named but not installed (a login over ssh, a
// container). Only a name that tells nothing (ja_JP) is loaded, for the character set it has;
// one that is not installed counts as the C locale.
void takeCharacterSet() {
  const char* name = "C";
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') {
      name = value;
      break;
    }
  }
  const std::string_view codeset = codesetOfLocaleName(name);
  if (!codeset.empty()) {
    encoder.setTarget(name, codeset);
    return;
  }
  const std::string_view named{name};
  if (named != "C" && named != "POSIX") {
    if (const char* locale = std::setlocale(LC_CTYPE, "")) {
      // Where the system cannot convert to the locale's character set, bytes go out as they are.
      encoder.setTarget(locale, nl_langinfo(CODESET));
      return;
    }
  }
  encoder.setTarget("C", "");
}

}  // namespace

void initConsole(int failureStatus) {
  failedStatus = failureStatus;
  holdStandardDescriptors();
  outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  signals::endRunBySignal = endBySignal;
  catchSignal(SIGINT, noteSignal);  // for the whole run
  if (outputIsTerminal) {
    // Acted on where the run looks, so that a colour it cuts short on the terminal is ended.
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
      catchSignal(signal, noteSignal);
    }
  }
  catchEndingSignals();
  takeCharacterSet();
  const char* noColour = std::getenv("NO_COLOR");
  encoder.setColourOff((noColour != nullptr && noColour[0] != '\0') || dumbTerminal());
}

bool dumbTerminal() {
  const char* type = std::getenv("TERM");
  return type != nullptr && std::string_view{type} == "dumb";
}

bool standardOutputIsTerminal() { return outputIsTerminal; }

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool colourShown() { return !encoder.colourOff(); }

void writeText(std::string_view bytes, TextEncoding encoding) {
  signals::actOnPending();
  if (textDescriptor != STDOUT_FILENO) {
    encoder.encode(bytes, encoding, collectedText);
    if (!collectedText.empty() && collectedText.back() == '\n') {
      flushCollected(textDescriptor, collectedText);
    }
    return;
  }
  if (outputIsTerminal) {
    encoder.encode(bytes, encoding, collected);
    // A terminal shows each line as soon as it is whole.
    if (!collected.empty() && collected.back() == '\n') flushCollected();
    return;
  }
  if (encoder.passesUnchanged(encoding)) {
    convertCollected();
    collected.append(bytes);
  } else if (unconverted.size() + bytes.size() >= kConvertedAtOnce) {
    // Enough for a span: converted as it comes, without a copy kept first.
    convertCollected();
    encoder.encode(bytes, encoding, collected);
  } else {
    if (encoding != unconvertedEncoding) convertCollected();
    unconvertedEncoding = encoding;
    unconverted.append(bytes);
  }
  if (collected.size() + unconverted.size() >= kOutputChunk ||
      unconverted.size() >= kConvertedAtOnce) {
    flushCollected();
  }
}

OutputConversion outputConversion() { return encoder.conversion(); }

void writeConverted(std::string_view bytes) {
  signals::actOnPending();
  if (textDescriptor != STDOUT_FILENO) {
    collectedText.append(bytes);
    if (!collectedText.empty() && collectedText.back() == '\n') {
      flushCollected(textDescriptor, collectedText);
    }
    return;
  }
  convertCollected();
  collected.append(bytes);
  const bool lineDone = outputIsTerminal && !collected.empty() && collected.back() == '\n';
  if (lineDone || collected.size() >= kOutputChunk) flushCollected();
}

void writeError(std::string_view line) {
  std::string message{line};
  message += '\n';
  writeErrorBytes(message);
}

ShownCharset standardErrorCharset() { return encoder.shownCharset(); }

void writeBytes(std::string_view bytes) {
  signals::actOnPending();
  convertCollected();
  collected.append(bytes);
  const bool lineDone = outputIsTerminal && !collected.empty() && collected.back() == '\n';
  if (lineDone || collected.size() >= kOutputChunk) flushCollected();
}

void sendTextToStandardError() {
  convertCollected();
  encoder.finish(collected);
  flushCollected();
  textDescriptor = STDERR_FILENO;
}

int waitForKey(std::string_view shownBefore) {
  flushText();
  termios attributes{};
  if (tcgetattr(STDIN_FILENO, &attributes) != 0) {  // not a terminal
    const int key = readByte(false, nullptr, {});
    signals::actOnPending();
    return key;
  }

  // Whatever ends the run during the wait must not leave the terminal raw; a stop gives the
  // terminal back as it was until the run goes on.
  std::array<CaughtSignal, 8> caught{
      catchSignal(SIGTERM, noteSignal),   catchSignal(SIGHUP, noteSignal),
      catchSignal(SIGQUIT, noteSignal),   catchSignal(SIGUSR1, noteSignal),
      catchSignal(SIGUSR2, noteSignal),   catchSignal(SIGALRM, noteSignal),
      catchSignal(SIGCONT, noteContinue), catchSignal(SIGTSTP, noteStop)};
  const CaughtSignal& stop = caught.back();
  savedTerminal.attributes = attributes;
  savedTerminal.raw = attributes;
  savedTerminal.raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // The interrupt and quit characters are keys like any other here (Ctrl-C comes as byte 3); the
  // suspend character still stops the run, as at the shell. Where a stop is not taken (SIGTSTP
  // ignored from the start), it is a key as well.
  savedTerminal.raw.c_cc[VINTR] = _POSIX_VDISABLE;
  savedTerminal.raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  if (!stop.installed) savedTerminal.raw.c_lflag &= static_cast<tcflag_t>(~ISIG);
  savedTerminal.raw.c_cc[VMIN] = 1;
  savedTerminal.raw.c_cc[VTIME] = 0;
  stopAsked = 0;
  continued = 0;
  enterKeyMode();
  int key = readByte(true, stop.installed ? &stop : nullptr, shownBefore);
  if (key == kEscape) key = readRestOfKey();
  restoreTerminal();
  for (const CaughtSignal& signal : caught) release(signal);
  signals::actOnPending();
  return key;
}

void endRunAtOnce(std::string_view line, int status) {
  if (savedTerminal.active) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal.attributes);
  writeErrorBytes(line);
  writeErrorBytes("\n");
  std::_Exit(status);
}

void endRun(int status) {
  flushText();
  restoreTerminal();
  std::exit(status);
}

}  // namespace pirsut
