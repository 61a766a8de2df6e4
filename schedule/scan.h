// Which records of the schedule file belong to which listed days.
//
// The scan decides and hands the entries over as data; it writes nothing. One pass over the file
// serves one listed day, each entry handed over as it is found: for a day whose entries are more
// than the listing's room keeps.
#ifndef PIRSUT_SCHEDULE_SCAN_H_
#define PIRSUT_SCHEDULE_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "schedule/record_reader.h"
#include "text/encoding.h"

namespace pirsut {

class ScheduleFile;

/// Whether `line` (as read, its line end included) of a file in `encoding` is a record of the
/// day `key`.
bool matchRecord(std::string_view line, const DayKey& key,
                 TextEncoding encoding = TextEncoding::kShiftJis);

/// Calls `show` with the entry text of every record of the day `key`, in file order, in one
/// pass over `file` from its first line, leaving out birthdays when `hideBirthdays` is set. The
/// text of a line longer than a piece comes in pieces: `show` has `last` false for all but its
/// last. Holds no more than a piece of the current line (with birthdays left out, a pass before
/// finds the long lines that hold the word).
void scanDay(ScheduleFile& file, const DayKey& key, bool hideBirthdays,
             const std::function<void(std::string_view text, bool last)>& show);

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_SCAN_H_
