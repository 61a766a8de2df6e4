/*
 * Decides after a pass whether its result stands, and loads the file anew if not.
 */
#include "app/rereads.h"

#include "app/reports.h"
#include "schedule/schedule_file.h"
#include "terminal/console.h"

namespace pirsut {

Rereads::Next Rereads::afterPass(ScheduleFile& file, std::string& failure) {
  if (!file.rewrittenSinceLoad()) {
    rereads_ = 0;
    return Next::kGoOn;
  }
  // Changes during passes 1 to 3 raise the count to 3; one during pass 4 ends here.
  if (rereads_ == kMostRereads) {
    rereads_ = 0;
    if (!warned_) writeError(keptChangingCause(file.path()));
    warned_ = true;
    return Next::kGoOn;
  }
  ++rereads_;
  if (!file.reload()) {
    failure = cannotReadCause(file.path(), file.failure());
    return Next::kFailed;
  }
  return Next::kReadAgain;
}

}  // namespace pirsut
