#include <sys/ioctl.h>
#include <unistd.h>

#include "terminal/screen.h"

namespace pirsut {

int systemScreenColumns() {
  winsize size{};
  if (isatty(STDOUT_FILENO) != 1 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace pirsut
