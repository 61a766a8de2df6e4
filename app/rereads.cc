/*
 * Decides after a pass over the schedule file whether its result stands: a file written to
 * meanwhile is given time to settle, loaded anew and read again, until the rereads are used up.
 */
#include "app/rereads.h"

#include <algorithm>

#include "app/reports.h"
#include "schedule/schedule_file.h"
#include "terminal/console.h"
#include "terminal/system.h"

namespace pirsut {

Rereads::Next Rereads::afterPass(ScheduleFile& file, std::string& failure) {
  if (!file.rewrittenSinceLoad()) {
    rereads_ = 0;
    return Next::kGoOn;
  }
  // With kMostRereads at 3, a fourth pass that still saw a change is kept, with the warning.
  if (rereads_ == kMostRereads) {
    rereads_ = 0;
    warn(file);
    return Next::kGoOn;
  }
  ++rereads_;
  // Looked at in short steps, so that a change seen restarts the wait from about when it came.
  constexpr std::int64_t kStep = ScheduleFile::kSettleTime / 10;
  std::int64_t left = file.unsettledFor();
  // Fixed before the loop, so a file that keeps being written to cannot hold the run here for
  // good.
  const std::int64_t most = kMostSettleWaits * std::max(left, ScheduleFile::kSettleTime);
  for (std::int64_t waited = 0; left > 0 && waited < most; left = file.unsettledFor()) {
    const std::int64_t pause = std::min(left, kStep);
    pauseFor(pause);
    waited += pause;
  }
  if (!file.loadAgain()) {
    failure = cannotReadCause(file.path(), file.failure());
    return Next::kFailed;
  }
  return Next::kReadAgain;
}

void Rereads::afterOutputPass(const ScheduleFile& file) {
  if (file.rewrittenSinceLoad()) warn(file);
}

void Rereads::warn(const ScheduleFile& file) {
  // Unlike rereads_, warned_ is never reset, so one object warns once.
  if (!warned_) writeError(keptChangingCause(file.path()));
  warned_ = true;
}

}  // namespace pirsut
