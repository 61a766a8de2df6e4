#include <sys/ioctl.h>
#include <unistd.h>

#include "terminal/screen.h"

namespace pirsut {
namespace {

// The terminal's size; all 0 where standard output is none, or the system does not tell it.
winsize screenSize() {
  winsize size{};
  if (isatty(STDOUT_FILENO) != 1 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return size;
}

}  // namespace

int systemScreenColumns() { return screenSize().ws_col; }

int systemScreenRows() { return screenSize().ws_row; }

}  // namespace pirsut
