#include <fcntl.h>
#include <langinfo.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terminal/console.h"
#include "terminal/console_encoder.h"

namespace pirsut {
namespace {

// Output to a file or a pipe is collected up to this size before it is written.
constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;

volatile std::sig_atomic_t pendingSignal = 0;
int failedStatus = 1;

std::string collected;
bool outputIsTerminal = false;
// Where writeText's bytes go: standard output, or standard error once machine output is asked for.
int textDescriptor = STDOUT_FILENO;
std::string collectedText;  // for standard error, written out line by line
ConsoleEncoder encoder;

void noteSignal(int signal) { pendingSignal = signal; }

void catchSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns, and we look
  sigaction(signal, &action, nullptr);
}

void restoreDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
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

[[noreturn]] void failOutput(int error) {
  writeErrorBytes(std::string{"pirsut: cannot write the output: "} + std::strerror(error) + "\n");
  std::_Exit(failedStatus);
}

// A user interrupt ends the run with status 1; a signal that ends it otherwise is taken again
// with its default action, so the parent sees how the run ended.
void actOnSignal() {
  const int signal = pendingSignal;
  if (signal == 0) return;
  if (signal == SIGINT) std::_Exit(failedStatus);
  restoreDefault(signal);
  std::raise(signal);
}

// Standard output can be handed over in non-blocking mode, shared with whoever started the run:
// a write that would block then fails with EAGAIN. Waits until the output takes more, with an
// interrupt blocked but for the wait itself, so that one arriving just before cannot be missed.
void waitUntilWritable(int descriptor) {
  sigset_t interrupt;
  sigset_t previous;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, &previous);
  if (pendingSignal == 0) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(descriptor, &writable);
    pselect(descriptor + 1, nullptr, &writable, nullptr, nullptr, &previous);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void flushCollected(int descriptor, std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EPIPE) std::_Exit(failedStatus);  // the reader has gone: end quietly
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        waitUntilWritable(descriptor);
      } else if (errno != EINTR) {
        failOutput(errno);
      }
      actOnSignal();
      continue;
    }
    done += static_cast<std::size_t>(written);
  }
  bytes.clear();
}

void flushCollected() {
  if (!collectedText.empty()) flushCollected(textDescriptor, collectedText);
  flushCollected(STDOUT_FILENO, collected);
}

// Keeps the terminal's attributes while a key is read in raw mode, so that every way out of the
// run can put them back.
struct SavedTerminal {
  termios attributes{};
  bool active = false;
} savedTerminal;

void restoreTerminal() {
  if (!savedTerminal.active) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal.attributes);
  savedTerminal.active = false;
}

// Waits with the ending signals blocked but for the wait itself, so that one arriving just
// before the wait cannot leave it blocked forever.
int readByte() {
  sigset_t ending;
  sigset_t previous;
  sigemptyset(&ending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  int key = kEndOfInput;
  for (;;) {
    if (pendingSignal != 0) {
      sigprocmask(SIG_SETMASK, &previous, nullptr);
      restoreTerminal();
      actOnSignal();
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    if (pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, nullptr, &previous) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    unsigned char byte = 0;
    const ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count == 1) key = byte;
    break;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return key;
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

}  // namespace

void initConsole(int failureStatus) {
  failedStatus = failureStatus;
  holdStandardDescriptors();
  outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  catchSignal(SIGINT);
  const char* locale = std::setlocale(LC_CTYPE, "");
  if (locale == nullptr) locale = std::setlocale(LC_CTYPE, nullptr);
  // Where the system cannot convert to the locale's character set, bytes go out as they are.
  if (locale != nullptr) encoder.setTarget(locale, nl_langinfo(CODESET));
  const char* noColour = std::getenv("NO_COLOR");
  encoder.setColourOff(noColour != nullptr && noColour[0] != '\0');
}

void writeText(std::string_view bytes, TextEncoding encoding) {
  if (pendingSignal != 0) actOnSignal();
  if (textDescriptor != STDOUT_FILENO) {
    encoder.encode(bytes, encoding, collectedText);
    if (!collectedText.empty() && collectedText.back() == '\n') {
      flushCollected(textDescriptor, collectedText);
    }
    return;
  }
  encoder.encode(bytes, encoding, collected);
  // A terminal shows each line as soon as it is whole.
  const bool lineDone = outputIsTerminal && !collected.empty() && collected.back() == '\n';
  if (lineDone || collected.size() >= kOutputChunk) flushCollected();
}

void writeLine(std::string_view text) {
  writeText(text);
  writeText("\n");
}

void writeError(std::string_view line) {
  std::string message{line};
  message += '\n';
  writeErrorBytes(message);
}

void writeBytes(std::string_view bytes) {
  if (pendingSignal != 0) actOnSignal();
  collected.append(bytes);
  const bool lineDone = outputIsTerminal && !collected.empty() && collected.back() == '\n';
  if (lineDone || collected.size() >= kOutputChunk) flushCollected();
}

void sendTextToStandardError() {
  encoder.finish(collected);
  flushCollected();
  textDescriptor = STDERR_FILENO;
}

int waitForKey() {
  encoder.finish(textDescriptor == STDOUT_FILENO ? collected : collectedText);
  flushCollected();
  termios raw{};
  if (tcgetattr(STDIN_FILENO, &raw) != 0) return readByte();  // not a terminal

  // A signal that ends the run during the wait must not leave the terminal raw.
  catchSignal(SIGTERM);
  catchSignal(SIGHUP);
  savedTerminal.attributes = raw;
  savedTerminal.active = true;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  const int key = readByte();
  restoreTerminal();
  restoreDefault(SIGTERM);
  restoreDefault(SIGHUP);
  actOnSignal();
  return key;
}

void endRun(int status) {
  encoder.finish(textDescriptor == STDOUT_FILENO ? collected : collectedText);
  flushCollected();
  restoreTerminal();
  std::exit(status);
}

}  // namespace pirsut
