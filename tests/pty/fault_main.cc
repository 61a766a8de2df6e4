// Runs that fail as the system makes them fail, on a terminal, for the tests of the console:
//
//   pirsut_fault            one line written, then an instruction the processor refuses; the
//                           fault must end the process by its signal, not loop in its handler.
//   pirsut_fault overflow   a key wait, during which (at SIGWINCH) the stack overflows; the
//                           fault's handler runs on its spare stack, puts the terminal back, and
//                           the process ends by SIGSEGV.
//   pirsut_fault memory     a key wait, during which (at SIGWINCH) memory runs out under a limit
//                           on the address space; the run ends with status 1 and its one line,
//                           the terminal put back.
//
// The failure comes in a handler of the test's own while the console waits for a key, as a
// fault or a failed allocation can come at any moment of a run.
#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "app/reports.h"
#include "terminal/console.h"

namespace {

volatile int deepest = -1;  // never reached: the stack ends first

int deeper(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth == deepest) return 0;
  return deeper(depth + 1) + frame[0];
}

void overflow(int /*signal*/) { static_cast<void>(deeper(0)); }

char* volatile kept = nullptr;  // so that no allocation is left out

void exhaust(int /*signal*/) {
  for (;;) kept = new char[std::size_t{1} << 20];
}

// A limit on the address space this far above what the process takes now.
void limitAddressSpace(std::size_t room) {
  std::size_t pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + room;
  const rlimit space{limit, limit};
  setrlimit(RLIMIT_AS, &space);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(pirsut::reportOutOfMemory);
  pirsut::initConsole(1);
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode.empty()) {
    pirsut::writeLine("faulting");
    __builtin_trap();
  }
  struct sigaction action {};
  action.sa_handler = mode == "overflow" ? overflow : exhaust;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, nullptr);
  if (mode == "memory") limitAddressSpace(std::size_t{64} << 20);
  pirsut::writeLine("waiting");
  return pirsut::waitForKey() == pirsut::kEndOfInput ? 1 : 0;
}
