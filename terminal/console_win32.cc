// The console on Windows.
//
// Output to a console goes out as the console's code page asks: the program's Shift_JIS bytes as
// they are on code page 932, and as UTF-16 through WriteConsoleW on any other, so that 65001
// (Windows Terminal) and 437 show the same text. Output to a file or a pipe is the program's bytes
// unchanged, with CR LF line ends as the program has always written them.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "terminal/console.h"
#include "terminal/console_encoder.h"

namespace pirsut {
namespace {

// Output to a file or a pipe is collected up to this size before it is written.
constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;

// The console's character set, given to the encoder as a locale's would be. No locale is
// involved: the name only has to be none of those that show every byte unchanged.
constexpr const char* kConsoleLocale = "Windows console";

// The reverse index, which moves the cursor one line up.
constexpr std::string_view kReverseIndex = "\x1bM";

constexpr int kEscape = 27;
// What an extended key (an arrow, a function key) answers: the first byte of such a key on the
// old console, which was never the Escape byte.
constexpr int kExtendedKey = 0;

HANDLE output = INVALID_HANDLE_VALUE;
HANDLE input = INVALID_HANDLE_VALUE;
bool outputIsConsole = false;
bool writeWide = false;     // a console whose code page is not 932
bool moveUpByHand = false;  // a console without escape sequences
int failedStatus = 1;

// The modes to put back, read by the handler of Ctrl-C on its own thread.
DWORD savedOutputMode = 0;
std::atomic<bool> outputModeChanged{false};
DWORD savedInputMode = 0;
std::atomic<bool> inputModeChanged{false};

std::string collected;
std::string encoded;      // scratch for the encoder's output, kept to spare allocations
std::string pendingKeys;  // the further bytes of a character typed at an earlier prompt
ConsoleEncoder encoder;

void restoreConsoleModes() {
  if (inputModeChanged.exchange(false)) SetConsoleMode(input, savedInputMode);
  if (outputModeChanged.exchange(false)) SetConsoleMode(output, savedOutputMode);
}

// Ctrl-C (at any time but a key wait) and Ctrl-Break end the run with the failure status at
// once, from the handler's own thread, as an interrupt ends it elsewhere. Closing the console
// ends it as Windows ends it.
BOOL WINAPI onConsoleEvent(DWORD event) {
  restoreConsoleModes();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(failedStatus));
    return TRUE;
  }
  return FALSE;
}

[[noreturn]] void endQuietly() {
  restoreConsoleModes();
  std::_Exit(failedStatus);
}

[[noreturn]] void failOutput(DWORD error) {
  std::string message = "pirsut: cannot write the output: ";
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  if (length > 0) {
    message.append(text, length);
    LocalFree(text);
  } else {
    message += "error " + std::to_string(error) + "\r\n";
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
            &written, nullptr);
  endQuietly();
}

void writeBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(bytes.size() < kOutputChunk ? bytes.size() : kOutputChunk);
    if (WriteFile(output, bytes.data(), size, &written, nullptr) == 0) {
      const DWORD error = GetLastError();
      // The reader has gone: end quietly.
      if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) endQuietly();
      failOutput(error);
    }
    if (written == 0) Sleep(1);  // a pipe in no-wait mode that is full: try again
    bytes.remove_prefix(written);
  }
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

void writeWideText(std::string_view utf8) {
  if (utf8.empty()) return;
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) failOutput(GetLastError());
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(rest.size() < 8192 ? rest.size() : 8192);
    if (WriteConsoleW(output, rest.data(), size, &written, nullptr) == 0 || written == 0) {
      failOutput(GetLastError());
    }
    rest.remove_prefix(written);
  }
}

void moveCursorUp() {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (GetConsoleScreenBufferInfo(output, &screen) == 0 || screen.dwCursorPosition.Y == 0) return;
  COORD position = screen.dwCursorPosition;
  --position.Y;
  SetConsoleCursorPosition(output, position);
}

void writeToConsole(std::string_view text) {
  while (!text.empty()) {
    // A console that takes no escape sequences gets the cursor moved by the console API.
    const std::size_t upward = moveUpByHand ? text.find(kReverseIndex) : std::string_view::npos;
    const std::string_view part = text.substr(0, upward);
    if (writeWide) {
      writeWideText(part);
    } else {
      writeBytes(part);
    }
    if (upward == std::string_view::npos) return;
    moveCursorUp();
    text.remove_prefix(upward + kReverseIndex.size());
  }
}

void flushCollected() {
  if (!outputIsConsole) {
    writeBytes(collected);
    collected.clear();
    return;
  }
  const std::size_t whole = writeWide ? wholeCharacters(collected) : collected.size();
  writeToConsole(std::string_view{collected}.substr(0, whole));
  collected.erase(0, whole);
}

// Every line feed goes out as CR LF.
void collect(std::string_view bytes) {
  for (std::size_t feed = bytes.find('\n'); feed != std::string_view::npos;
       feed = bytes.find('\n')) {
    collected.append(bytes.substr(0, feed));
    collected += "\r\n";
    bytes.remove_prefix(feed + 1);
  }
  collected.append(bytes);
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
    if (key.wVirtualKeyCode == VK_ESCAPE) return kEscape;
    if (character == 0) {
      if (isModifierOrLockKey(key.wVirtualKeyCode)) continue;
      return kExtendedKey;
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

}  // namespace

void initConsole(int failureStatus) {
  failedStatus = failureStatus;
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  outputIsConsole = GetConsoleMode(output, &mode) != 0;
  bool escapes = true;
  if (outputIsConsole) {
    savedOutputMode = mode;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
      escapes = SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
      outputModeChanged = escapes;
    }
    moveUpByHand = !escapes;
    if (GetConsoleOutputCP() == 932) {
      encoder.setTarget(kConsoleLocale, "CP932");  // UTF-8 entries to Shift_JIS
    } else {
      writeWide = encoder.setTarget(kConsoleLocale, "UTF-8");
    }
  }
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  // A console that cannot take escape sequences would show colour sequences as text.
  const char* noColour = std::getenv("NO_COLOR");
  encoder.setColourOff((noColour != nullptr && noColour[0] != '\0') || !escapes);
}

void writeText(std::string_view bytes, TextEncoding encoding) {
  encoded.clear();
  encoder.encode(bytes, encoding, encoded);
  collect(encoded);
  // A console shows each line as soon as it is whole.
  const bool lineDone = outputIsConsole && !collected.empty() && collected.back() == '\n';
  if (lineDone || collected.size() >= kOutputChunk) flushCollected();
}

void writeLine(std::string_view text) {
  writeText(text);
  writeText("\n");
}

int waitForKey() {
  encoded.clear();
  encoder.finish(encoded);
  collect(encoded);
  flushCollected();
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

void endRun(int status) {
  encoded.clear();
  encoder.finish(encoded);
  collect(encoded);
  flushCollected();
  if (!collected.empty()) writeToConsole(collected);  // half a character: as it stands
  restoreConsoleModes();
  std::exit(status);
}

}  // namespace pirsut
