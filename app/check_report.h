// The report of the schedule check (--check), written instead of a listing.
#ifndef PIRSUT_APP_CHECK_REPORT_H_
#define PIRSUT_APP_CHECK_REPORT_H_

#include "schedule/check.h"

namespace pirsut {

class ScheduleFile;

/// Checks `file`, writing one line for every finding as soon as it is found (its line text in
/// the file's encoding), then the summary line; returns the figures of the summary.
CheckCounts writeCheckReport(ScheduleFile& file);

/// The run's status after the check: 0, or kStatusNeverShows when some line never shows.
int checkStatus(const CheckCounts& counts);

}  // namespace pirsut

#endif  // PIRSUT_APP_CHECK_REPORT_H_
