#include <new>

#include "app/exit_status.h"
#include "app/reports.h"
#include "app/run.h"
#include "terminal/console.h"
#include "terminal/system.h"

int main(int argc, char** argv) {
  // Memory the system refuses ends the run with a line that says so, from the first allocation
  // on (the console's set-up allocates), never with an abort.
  std::set_new_handler(pirsut::reportOutOfMemory);
  pirsut::initConsole(pirsut::kStatusInterrupted);
  pirsut::runPirsut(pirsut::gatherInputs(argc, argv, pirsut::readToday()));
}
