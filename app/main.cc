#include "app/exit_status.h"
#include "app/run.h"
#include "terminal/console.h"
#include "terminal/system.h"

int main(int argc, char** argv) {
  pirsut::initConsole(pirsut::kStatusInterrupted);
  pirsut::runPirsut(pirsut::gatherInputs(argc, argv, pirsut::readToday()));
}
