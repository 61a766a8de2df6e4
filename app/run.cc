#include "app/run.h"

#include <string>
#include <string_view>
#include <utility>

#include "app/check_report.h"
#include "app/exit_status.h"
#include "app/ics_output.h"
#include "app/json_output.h"
#include "app/listing.h"
#include "app/month_grid.h"
#include "app/options.h"
#include "app/reports.h"
#include "app/settings.h"
#include "schedule/schedule_file.h"
#include "terminal/console.h"
#include "terminal/files.h"
#include "terminal/system.h"

namespace pirsut {
namespace {

// A read of the schedule file that failed on the way (what was read is not all there is), or a
// temporary file that failed: the cause on standard error, and status 1.
[[noreturn]] void endForFailedRead(std::string_view cause) {
  writeError(cause);
  endRun(kStatusReadFailed);
}

// Ends the run after its output, unless a read of the file failed on the way.
[[noreturn]] void endAfterOutput(ScheduleFile& file, int status) {
  if (file.readFailed()) endForFailedRead(cannotReadCause(file.path(), file.failure()));
  endRun(file.close() == 0 ? status : kStatusCloseFailed);
}

// Writes what the check finds in the whole file instead of a listing; never waits for a key.
[[noreturn]] void runCheckAndEnd(ScheduleFile& file) {
  CheckCounts counts;
  std::string failure;
  if (!writeCheckReport(file, counts, failure)) endForFailedRead(failure);
  endAfterOutput(file, checkStatus(counts));
}

}  // namespace

void runPirsut(const RunInputs& inputs) {
  RunSettings settings = startSettings(inputs.today, inputs.programDirectory,
                                       inputs.scheduleVariable, inputs.userDataDirectory);
  // Output for other programs keeps standard output for itself from the first word on: a report
  // that ends the run before the word is read goes to standard error too.
  const OutputKind requested = requestedOutput(inputs.words);
  if (requested == OutputKind::kJson || requested == OutputKind::kCalendar) {
    sendTextToStandardError();
  }
  readOptions(inputs.words, settings, inputs.today);
  if (settings.endOffset < settings.startOffset) {
    std::swap(settings.startOffset, settings.endOffset);
  }

  ScheduleFile file;
  file.judgeTimesBy(&readPreciseClock);
  // A file that is there but cannot be read, or kept, ends the run with its own cause.
  const auto endForUnreadFile = [&file] {
    if (file.readFailed()) endForFailedRead(cannotReadCause(file.path(), file.failure()));
    // The file was there and read; the system refused room for its copy, which the cause says.
    if (file.failureKind() == ScheduleFailure::kCannotKeepCopy) {
      writeError(noCopyCause(temporaryFolder(), file.failure()));
      endRun(kStatusNoCopy);
    }
  };
  // The listing and JSON read a piped schedule once where they can; the check and the calendar
  // output read it in passes. A file's encoding is decided by the first pass over it, which is
  // read again where the vote turns.
  const bool listing =
      settings.output == OutputKind::kListing || settings.output == OutputKind::kJson;
  const StreamPasses passes = listing ? StreamPasses::kOne : StreamPasses::kAny;
  constexpr EncodingVoteAt voteAt = EncodingVoteAt::kFirstPass;
  if (!file.open(settings.schedulePath, passes, voteAt)) {
    endForUnreadFile();
    // Then the user's own file, when no name was given; the cause names every place tried.
    if (settings.userSchedulePath.empty()) {
      reportError(ERR_NO_FILE, noFileCause(settings.schedulePath, file.failure()));
    }
    const std::string besideFailure = file.failure();
    if (!file.open(settings.userSchedulePath, passes, voteAt)) {
      endForUnreadFile();
      reportError(ERR_NO_FILE, noFileCause(settings.schedulePath, besideFailure,
                                           settings.userSchedulePath, file.failure()));
    }
  }
  std::string failure;
  switch (settings.output) {
    case OutputKind::kCheck:
      runCheckAndEnd(file);
    case OutputKind::kJson:
      if (!writeJsonWindow(settings, inputs.today, file, failure)) endForFailedRead(failure);
      break;
    case OutputKind::kCalendar:
      if (!writeCalendar(settings, inputs.today, inputs.clock, file, failure)) {
        endForFailedRead(failure);
      }
      break;
    case OutputKind::kListing: {
      // The grid's marks come from the listing's own pass.
      const ListingTop top =
          settings.showMonths ? monthGridsAbove(settings, inputs.today) : ListingTop{};
      if (!writeListing(settings, inputs.today, file, failure, {}, top)) endForFailedRead(failure);
      break;
    }
  }
  endAfterOutput(file, kStatusOk);
}

}  // namespace pirsut
