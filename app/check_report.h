// The report of the schedule check (--check), written instead of a listing.
#ifndef PIRSUT_APP_CHECK_REPORT_H_
#define PIRSUT_APP_CHECK_REPORT_H_

#include <string>

#include "schedule/check.h"

namespace pirsut {

class ScheduleFile;

/// Checks `file`, writing one line for every finding (its line text in the file's encoding), then
/// the summary line, with its figures in `counts`. The report is held until the check's passes
/// are over: a check during which the file was written to is read again (see Rereads). A read
/// that fails ends the report where it came, without the summary (`file.readFailed()`). False,
/// with the line for standard error in `failure`, when the file can no longer be read or what is
/// held cannot be written to its temporary file or read back; nothing is written then.
[[nodiscard]] bool writeCheckReport(ScheduleFile& file, CheckCounts& counts, std::string& failure);

/// The run's status after the check: 0, or kStatusNeverShows when some line never shows.
int checkStatus(const CheckCounts& counts);

}  // namespace pirsut

#endif  // PIRSUT_APP_CHECK_REPORT_H_
