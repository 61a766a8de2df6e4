// The console on Windows.
//
// Everything written to a console goes through its wide interface, WriteConsoleW, as UTF-16: the
// program's Shift_JIS texts, a UTF-8 file's entries, JSON and iCalendar, standard error, so that
// every character shows whatever the console's code page (932, 437, 65001). Output to a file or
// a pipe is Shift_JIS: the program's bytes unchanged and a UTF-8 file's entries converted, every
// line ending in one CR LF; JSON and iCalendar are their own UTF-8 bytes there. Standard error
// is the same: the lines that name a cause are UTF-8 (names come from the wide API as UTF-8) and
// go to a console as UTF-16, to a file or a pipe in Shift_JIS.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "terminal/console.h"
#include "terminal/console_encoder.h"
#include "terminal/system_message_win32.h"
#include "terminal/wide_names.h"

namespace pirsut {
namespace {

// Output to a file or a pipe is collected up to this size before it is written.
constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;

// The console's character set, given to the encoder as a locale's would be. No locale is
// involved: the name only has to be none of those that show every byte unchanged.
constexpr const char* kConsoleLocale = "Windows console";

// The sequences the pager writes besides colour: the reverse index, which moves the cursor one
// line up, and the erase to the end of the line.
constexpr std::string_view kReverseIndex = "\x1bM";
constexpr std::string_view kEraseToLineEnd = "\x1b[K";

constexpr int kEscape = 27;
// The most characters after an Escape read as one key's.
constexpr std::size_t kSequenceBytesAtMost = 32;

// Standard output or standard error, and what kind of thing it is.
struct Output {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool console = false;
  bool wide = false;          // a console: written as UTF-16
  bool moveUpByHand = false;  // a console that takes no escape sequences
  // The mode to put back, read by the handler of Ctrl-C on its own thread.
  DWORD savedMode = 0;
  std::atomic<bool> modeChanged{false};
  std::string collected;
  bool afterCarriageReturn = false;  // the last byte collected was a CR
};

Output standardOutput;
Output standardError;
Output* textOutput = &standardOutput;  // where writeText goes
HANDLE input = INVALID_HANDLE_VALUE;
int failedStatus = 1;

DWORD savedInputMode = 0;
std::atomic<bool> inputModeChanged{false};

std::string encoded;      // scratch for the encoder's output, kept to spare allocations
std::string pendingKeys;  // the further bytes of a character typed at an earlier prompt
ConsoleEncoder encoder;
bool noColourAsked = false;

// Whether a colour is on in what has gone out to standard output's console. The writes there
// hold `consoleWrites`, a mutex, so that the handler of Ctrl-C, on a thread of its own, can take
// it and find the colour as it is, and no write goes on after the colour is ended.
ColourOnTerminal colourOnConsole;
HANDLE consoleWrites = nullptr;
// How long that handler waits for a write to the console to end: one held up (by a selection in
// the console's window, say) is not waited for, and the colour is ended all the same.
constexpr DWORD kWriteEndWaitMilliseconds = 500;

void restoreConsoleModes() {
  if (inputModeChanged.exchange(false)) SetConsoleMode(input, savedInputMode);
  for (Output* output : {&standardOutput, &standardError}) {
    if (output->modeChanged.exchange(false)) SetConsoleMode(output->handle, output->savedMode);
  }
}

[[noreturn]] void endQuietly() {
  restoreConsoleModes();
  std::_Exit(failedStatus);
}

// Writes all of `bytes`; false, with the system's error to be had, when a write fails.
bool writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(bytes.size() < kOutputChunk ? bytes.size() : kOutputChunk);
    if (WriteFile(handle, bytes.data(), size, &written, nullptr) == 0) return false;
    if (written == 0) Sleep(1);  // a pipe in no-wait mode that is full: try again
    bytes.remove_prefix(written);
  }
  return true;
}

std::wstring wideText(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

bool writeAllWide(HANDLE handle, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(text.size() < 8192 ? text.size() : 8192);
    if (WriteConsoleW(handle, text.data(), size, &written, nullptr) == 0 || written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

// `utf8` in Shift_JIS (CP932); "?" for a character it cannot hold.
std::string shiftJisText(std::string_view utf8) {
  const std::wstring wide = wideText(utf8);
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, "?", nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), length, "?",
                        nullptr);
  }
  return bytes;
}

// Standard error gets whole lines of UTF-8: a console as UTF-16, so that file names show as they
// are, a file or a pipe in Shift_JIS like the rest of the output.
void writeErrorBytes(std::string_view utf8) {
  if (standardError.console) {
    writeAllWide(standardError.handle, wideText(utf8));
  } else {
    writeAll(standardError.handle, shiftJisText(utf8));
  }
}

[[noreturn]] void failOutput(DWORD error) {
  // The reader has gone, or a named pipe's server has disconnected it: end quietly.
  if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
    endQuietly();
  }
  writeErrorBytes("pirsut: cannot write the output: " + systemMessage(error) + "\r\n");
  endQuietly();
}

// How much of `text` is whole UTF-8 characters; the encoder hands over whole characters only,
// so this is all of it unless a piece was cut short.
std::size_t wholeCharacters(std::string_view text) {
  std::size_t end = text.size();
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xc0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
    if (length > back) end = text.size() - back;
    break;
  }
  return end;
}

// What the pager's sequences do, done through the console API.
void moveCursorUp(HANDLE handle) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (GetConsoleScreenBufferInfo(handle, &screen) == 0 || screen.dwCursorPosition.Y == 0) return;
  COORD position = screen.dwCursorPosition;
  --position.Y;
  SetConsoleCursorPosition(handle, position);
}

void eraseToLineEnd(HANDLE handle) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (GetConsoleScreenBufferInfo(handle, &screen) == 0) return;
  const COORD from = screen.dwCursorPosition;
  const auto cells = static_cast<DWORD>(screen.dwSize.X - from.X);
  DWORD done = 0;
  FillConsoleOutputCharacterW(handle, L' ', cells, from, &done);
  FillConsoleOutputAttribute(handle, screen.wAttributes, cells, from, &done);
}

// The first of the pager's sequences in `text`, and its length; npos for none.
std::size_t findPagerSequence(std::string_view text, std::size_t& length) {
  for (std::size_t at = text.find('\x1b'); at != std::string_view::npos;
       at = text.find('\x1b', at + 1)) {
    for (const std::string_view sequence : {kReverseIndex, kEraseToLineEnd}) {
      if (text.substr(at, sequence.size()) == sequence) {
        length = sequence.size();
        return at;
      }
    }
  }
  return std::string_view::npos;
}

bool writeToConsoleAsItIs(const Output& output, std::string_view part) {
  return output.wide ? writeAllWide(output.handle, wideText(part)) : writeAll(output.handle, part);
}

// Writes `part` to standard output's console, following its colour; false when it fails.
bool writeFollowed(const Output& output, std::string_view part) {
  if (consoleWrites == nullptr) return writeToConsoleAsItIs(output, part);
  WaitForSingleObject(consoleWrites, INFINITE);
  colourOnConsole.writing(part);
  const bool written = writeToConsoleAsItIs(output, part);
  // A write cut short leaves the colour unknown: "may be on" stays.
  if (written) colourOnConsole.follow(part);
  ReleaseMutex(consoleWrites);
  return written;
}

// Ends a colour left on standard output's console, with no write of the run after it: what the
// handler of Ctrl-C does before it ends the run. The mutex is not given back.
void endColourOnConsole() {
  if (consoleWrites == nullptr) return;
  WaitForSingleObject(consoleWrites, kWriteEndWaitMilliseconds);
  if (colourOnConsole.mayBeOn()) writeToConsoleAsItIs(standardOutput, kColourReset);
}

// Ctrl-C (at any time but a key wait) and Ctrl-Break end the run with the failure status at
// once, from the handler's own thread, as an interrupt ends it elsewhere; a colour begun on the
// console is ended first. Closing the console ends the run as Windows ends it.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    endColourOnConsole();  // while the console still takes escape sequences
    restoreConsoleModes();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(failedStatus));
    return TRUE;
  }
  restoreConsoleModes();
  return FALSE;
}

void writeToConsole(const Output& output, std::string_view text) {
  while (!text.empty()) {
    // A console that takes no escape sequences gets the pager's done by the console API.
    std::size_t length = 0;
    const std::size_t at =
        output.moveUpByHand ? findPagerSequence(text, length) : std::string_view::npos;
    const std::string_view part = text.substr(0, at);
    const bool written = &output == &standardOutput ? writeFollowed(output, part)
                                                    : writeToConsoleAsItIs(output, part);
    if (!written) failOutput(GetLastError());
    if (at == std::string_view::npos) return;
    if (text.substr(at, length) == kReverseIndex) {
      moveCursorUp(output.handle);
    } else {
      eraseToLineEnd(output.handle);
    }
    text.remove_prefix(at + length);
  }
}

void flush(Output& output) {
  if (!output.console) {
    if (!writeAll(output.handle, output.collected)) failOutput(GetLastError());
    output.collected.clear();
    return;
  }
  const std::size_t whole =
      output.wide ? wholeCharacters(output.collected) : output.collected.size();
  writeToConsole(output, std::string_view{output.collected}.substr(0, whole));
  output.collected.erase(0, whole);
}

void flushAll() {
  flush(standardOutput);
  flush(standardError);
}

// Every line goes out ending in exactly one CR LF: a line feed gets a CR before it, unless the
// text has one there already (an entry of a schedule file whose lines end in CR LF).
void collect(std::string_view bytes, Output& output) {
  std::string& into = output.collected;
  for (std::size_t feed = bytes.find('\n'); feed != std::string_view::npos;
       feed = bytes.find('\n')) {
    const bool carriageReturn = feed > 0 ? bytes[feed - 1] == '\r' : output.afterCarriageReturn;
    into.append(bytes.substr(0, feed));
    into += carriageReturn ? "\n" : "\r\n";
    bytes.remove_prefix(feed + 1);
    output.afterCarriageReturn = false;
  }
  into.append(bytes);
  if (!bytes.empty()) output.afterCarriageReturn = bytes.back() == '\r';
}

// Finds out what `output` is and, for a console, switches on its escape sequences and sets the
// encoder to its code page. For the output that writeText writes to.
void setUpText(Output& output) {
  DWORD mode = 0;
  output.console = GetConsoleMode(output.handle, &mode) != 0;
  bool escapes = true;
  if (output.console) {
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
      output.savedMode = mode;
      escapes = SetConsoleMode(output.handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
      output.modeChanged = escapes;
    }
    output.moveUpByHand = !escapes;
    output.wide = encoder.setTarget(kConsoleLocale, "UTF-8");
  } else {
    encoder.setTarget("C", "");  // Shift_JIS: the program's bytes as they are, UTF-8 converted
  }
  // A console that cannot take escape sequences would show colour sequences as text.
  encoder.setColourOff(noColourAsked || !escapes);
}

bool isModifierOrLockKey(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_PAUSE:
    case VK_CAPITAL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_PROCESSKEY:  // the input method is at work
      return true;
    default:
      // The input method's keys: kana, kanji, convert, non-convert, mode change; and the
      // Japanese keyboard's eisu, katakana, hiragana, hankaku/zenkaku and romaji keys.
      return (key >= VK_KANA && key <= VK_KANJI) || (key >= VK_CONVERT && key <= VK_MODECHANGE) ||
             (key >= 0xf0 && key <= 0xf6);
  }
}

// The bytes `text` has in the console's input code page; "?" for a character it cannot hold.
std::string inputBytes(const wchar_t* text, int length) {
  UINT page = GetConsoleCP();
  if (page == 0) page = CP_ACP;
  char bytes[8];
  const int count =
      WideCharToMultiByte(page, 0, text, length, bytes, sizeof bytes, nullptr, nullptr);
  if (count <= 0) return "?";
  return {bytes, static_cast<std::size_t>(count)};
}

// Whether `key` is one more character of a key's sequence: one that a terminal sent and the
// console did not make a key event of its own, so that its characters come as key events right
// behind the Escape.
bool continuesSequence(const KEY_EVENT_RECORD& key) {
  const wchar_t character = key.uChar.UnicodeChar;
  return key.bKeyDown &&
         (key.wVirtualKeyCode == VK_ESCAPE || (character >= 0x20 && character <= 0x7e));
}

// Whether `record` answers no prompt and may be passed over while a sequence is read: a key's
// release, but for the Alt that ends a character composed on the number pad; a modifier; any
// other event.
bool answersNothing(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return true;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  if (!key.bKeyDown) return !(key.wVirtualKeyCode == VK_MENU && key.uChar.UnicodeChar != 0);
  return key.uChar.UnicodeChar == 0 && isModifierOrLockKey(key.wVirtualKeyCode);
}

// An Escape and the characters that follow it at once, each within the gap after the one before,
// are one key, as from a terminal elsewhere; Escape alone is the Escape key.
int readRestOfKey() {
  std::string sequence;
  ULONGLONG last = GetTickCount64();
  while (sequence.size() < kSequenceBytesAtMost && keySequenceGoesOn(sequence)) {
    const ULONGLONG waited = GetTickCount64() - last;
    if (waited >= kKeySequenceGapMilliseconds) break;
    const auto left = static_cast<DWORD>(kKeySequenceGapMilliseconds - waited);
    if (WaitForSingleObject(input, left) != WAIT_OBJECT_0) break;
    INPUT_RECORD record{};
    DWORD count = 0;
    if (PeekConsoleInputW(input, &record, 1, &count) == 0 || count == 0) continue;
    const bool passedOver = answersNothing(record);
    if (!passedOver && !continuesSequence(record.Event.KeyEvent)) break;  // the next key
    ReadConsoleInputW(input, &record, 1, &count);
    if (passedOver) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    sequence +=
        key.wVirtualKeyCode == VK_ESCAPE ? '\x1b' : static_cast<char>(key.uChar.UnicodeChar);
    last = GetTickCount64();
  }
  return sequence.find_first_not_of('\x1b') == std::string::npos ? kEscape : kFunctionKey;
}

// Reads key events until one answers the prompt, and returns its first byte; the others answer
// the prompts that follow, one each, as typed characters did on the old console.
int readConsoleKey() {
  wchar_t highSurrogate = 0;
  for (;;) {
    INPUT_RECORD record{};
    DWORD count = 0;
    if (ReadConsoleInputW(input, &record, 1, &count) == 0) return kEndOfInput;
    if (count == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const wchar_t character = key.uChar.UnicodeChar;
    // A character composed with Alt and the number pad comes with the release of Alt.
    const bool composed = !key.bKeyDown && key.wVirtualKeyCode == VK_MENU && character != 0;
    if (!key.bKeyDown && !composed) continue;
    if (key.wVirtualKeyCode == VK_ESCAPE || character == kEscape) return readRestOfKey();
    if (character == 0) {
      if (isModifierOrLockKey(key.wVirtualKeyCode)) continue;
      return kFunctionKey;
    }
    if (character >= 0xd800 && character <= 0xdbff) {
      highSurrogate = character;
      continue;
    }
    std::string bytes;
    if (character >= 0xdc00 && character <= 0xdfff && highSurrogate != 0) {
      const wchar_t pair[] = {highSurrogate, character};
      bytes = inputBytes(pair, 2);
    } else {
      bytes = inputBytes(&character, 1);
    }
    for (WORD repeat = 1; repeat < key.wRepeatCount; ++repeat) pendingKeys += bytes;
    pendingKeys.insert(0, bytes.substr(1));
    return static_cast<unsigned char>(bytes[0]);
  }
}

// Started from Explorer (a double click), the program has a console of its own, which closes
// when the run ends: it waits for a key first, with a line that says so, so that what it wrote
// can be read. From a shell the console is the shell's as well, and nothing waits.
constexpr std::wstring_view kPressAKeyToClose = L"(press a key to close this window)";

bool consoleOfItsOwn() {
  DWORD mode = 0;
  if ((!standardOutput.console && !standardError.console) || GetConsoleMode(input, &mode) == 0) {
    return false;
  }
  DWORD processes[2] = {};
  return GetConsoleProcessList(processes, 2) == 1;
}

void waitBeforeTheConsoleCloses() {
  if (!consoleOfItsOwn()) return;
  writeAllWide(standardOutput.console ? standardOutput.handle : standardError.handle,
               kPressAKeyToClose);
  DWORD mode = 0;
  GetConsoleMode(input, &mode);
  SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  FlushConsoleInputBuffer(input);  // keys typed during the run close nothing
  for (;;) {
    INPUT_RECORD record{};
    DWORD count = 0;
    if (ReadConsoleInputW(input, &record, 1, &count) == 0) break;
    if (count == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) break;
  }
  SetConsoleMode(input, mode);
}

void finishText() {
  encoded.clear();
  encoder.finish(encoded);
  collect(encoded, *textOutput);
}

}  // namespace

void initConsole(int failureStatus) {
  failedStatus = failureStatus;
  standardOutput.handle = GetStdHandle(STD_OUTPUT_HANDLE);
  standardError.handle = GetStdHandle(STD_ERROR_HANDLE);
  input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  standardError.console = GetConsoleMode(standardError.handle, &mode) != 0;
  const char* noColour = std::getenv("NO_COLOR");
  noColourAsked = (noColour != nullptr && noColour[0] != '\0') || dumbTerminal();
  setUpText(standardOutput);
  if (standardOutput.console) consoleWrites = CreateMutexW(nullptr, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool standardOutputIsTerminal() { return standardOutput.console; }

bool dumbTerminal() {
  const char* type = std::getenv("TERM");
  return type != nullptr && std::string_view{type} == "dumb";
}

bool standardErrorIsTerminal() { return standardError.console; }
bool colourShown() { return !encoder.colourOff(); }

void writeConverted(std::string_view bytes) {
  std::string& collected = textOutput->collected;
  collect(bytes, *textOutput);
  // A console, and standard error, show each line as soon as it is whole.
  const bool lineNow = textOutput->console || textOutput == &standardError;
  const bool lineDone = lineNow && !collected.empty() && collected.back() == '\n';
  if (lineDone || collected.size() >= kOutputChunk) flush(*textOutput);
}

void writeText(std::string_view bytes, TextEncoding encoding) {
  encoded.clear();
  encoder.encode(bytes, encoding, encoded);
  writeConverted(encoded);
}

OutputConversion outputConversion() { return encoder.conversion(); }

// Names come from the wide API as UTF-8, and the lines of standard error are written from it.
ShownCharset standardErrorCharset() { return ShownCharset::kUtf8; }

void writeError(std::string_view line) {
  std::string message{line};
  message += "\r\n";
  writeErrorBytes(message);
}

// Machine output (JSON, iCalendar) is UTF-8 with no CR added: to a file or a pipe its own bytes,
// to a console its text, as UTF-16 (a character cut between two pieces waits for the rest).
void writeBytes(std::string_view bytes) {
  standardOutput.collected.append(bytes);
  if (standardOutput.console || standardOutput.collected.size() >= kOutputChunk) {
    flush(standardOutput);
  }
}

void sendTextToStandardError() {
  finishText();
  flushAll();
  textOutput = &standardError;
  setUpText(standardError);
}

// A console's program is not stopped and continued, so there is no prompt to write again.
int waitForKey(std::string_view /*shownBefore*/) {
  finishText();
  flushAll();
  if (!pendingKeys.empty()) {
    const auto key = static_cast<unsigned char>(pendingKeys[0]);
    pendingKeys.erase(0, 1);
    return key;
  }
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode) == 0) {  // a file or a pipe: its bytes
    unsigned char byte = 0;
    DWORD count = 0;
    if (ReadFile(input, &byte, 1, &count, nullptr) == 0 || count == 0) return kEndOfInput;
    return byte;
  }
  // No echo and no line editing; Ctrl-C comes in as a key, byte 3, instead of ending the run.
  savedInputMode = mode;
  inputModeChanged = true;
  SetConsoleMode(input,
                 mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                            ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                                            ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT));
  const int key = readConsoleKey();
  if (inputModeChanged.exchange(false)) SetConsoleMode(input, savedInputMode);
  return key;
}

// The line is plain ASCII, written as it is even to a console, since converting it would take
// memory.
void endRunAtOnce(std::string_view line, int status) {
  restoreConsoleModes();
  writeAll(standardError.handle, line);
  writeAll(standardError.handle, "\r\n");
  std::_Exit(status);
}

void endRun(int status) {
  finishText();
  flushAll();
  for (Output* output : {&standardOutput, &standardError}) {
    if (!output->collected.empty()) writeToConsole(*output, output->collected);  // cut short
  }
  waitBeforeTheConsoleCloses();
  restoreConsoleModes();
  std::exit(status);
}

}  // namespace pirsut
