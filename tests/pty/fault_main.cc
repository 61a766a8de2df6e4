// A run that faults: the console set up as for a run, one line written, then an instruction the
// processor refuses. The fault must end the process by its signal, not loop in its handler.
#include "terminal/console.h"

int main() {
  pirsut::initConsole(1);
  pirsut::writeLine("faulting");
  __builtin_trap();
}
