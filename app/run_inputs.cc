/*
 * Collects what a run takes from the system into one RunInputs, which runPirsut then works from.
 */
#include "app/run.h"
#include "app/texts.h"
#include "terminal/system.h"

namespace pirsut {

RunInputs gatherInputs(int argc, char** argv, const Today& today) {
  RunInputs inputs;
  inputs.today = today;
  // With argc 0 there is no program name to pass.
  inputs.programDirectory = programDirectory(argc > 0 ? argv[0] : nullptr);
  inputs.userDataDirectory = userDataDirectory();
  inputs.scheduleVariable = environmentValue(texts::kScheduleVariable);
  inputs.clock = readClock();
  inputs.words = commandWords(argc, argv);
  return inputs;
}

}  // namespace pirsut
