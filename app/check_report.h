// The report of the schedule check (--check), written instead of a listing.
#ifndef PIRSUT_APP_CHECK_REPORT_H_
#define PIRSUT_APP_CHECK_REPORT_H_

#include "schedule/check.h"
#include "text/encoding.h"

namespace pirsut {

/// Writes one line for every finding, then the summary line. Line texts are bytes in `encoding`.
void writeCheckReport(const CheckReport& report, TextEncoding encoding);

/// The run's status after the check: 0, or kStatusNeverShows when some line never shows.
int checkStatus(const CheckReport& report);

}  // namespace pirsut

#endif  // PIRSUT_APP_CHECK_REPORT_H_
