#include <windows.h>

#include "terminal/screen.h"

namespace pirsut {
namespace {

// The console window's edges; where standard output is no console, edges that make a size of 0.
SMALL_RECT consoleWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) {
    return {0, 0, -1, -1};
  }
  return info.srWindow;
}

}  // namespace

int systemScreenColumns() {
  const SMALL_RECT window = consoleWindow();
  return window.Right - window.Left + 1;
}

int systemScreenRows() {
  const SMALL_RECT window = consoleWindow();
  return window.Bottom - window.Top + 1;
}

}  // namespace pirsut
