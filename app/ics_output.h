// The whole schedule file as an iCalendar object (--ics, RFC 5545), for calendar programs.
//
// Every record that can show becomes an all-day event repeating every year on its days: a record
// of one month and day on that date, a period record on its day of each month the period selects
// that has such a day. Day 29 of February repeats as the calendar's rules say, in leap years
// only: a recurrence skips the dates a year does not have.
#ifndef PIRSUT_APP_ICS_OUTPUT_H_
#define PIRSUT_APP_ICS_OUTPUT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "calendar/calendar.h"
#include "text/encoding.h"

namespace pirsut {

class ScheduleFile;

/// When a record line shows, as an event gives it.
struct CalendarEvent {
  std::uint16_t months = 0;  ///< the months that can have the record's day: bit 0 = January
  int day = 0;               ///< 1 to 31
  CivilDate first;           ///< the first day it shows on, on or after 1 January of Today's year
};

/// The event of `line` (as read, its line end included) of a file in `encoding` for Today's year
/// `yearCount` (years since 1900); nothing for a line that is no record, is switched off or can
/// never show.
std::optional<CalendarEvent> calendarEvent(std::string_view line, std::int32_t yearCount,
                                           TextEncoding encoding = TextEncoding::kShiftJis);

/// Appends `text`, valid UTF-8, as an iCalendar TEXT value: "\", ";" and "," behind a "\", a
/// line feed as "\n", and every other control character but the tab (U+0000 to U+001F, DEL and
/// the C1 controls U+0080 to U+009F), which a TEXT value cannot hold, as U+FFFD.
void appendCalendarText(std::string& out, std::string_view text);

/// Appends the content line `line` (valid UTF-8, without its line end) and CR LF, folded into
/// lines of at most 75 octets, each after the first begun with a blank; a character is never
/// split.
void appendFoldedLine(std::string& out, std::string_view line);

/// The part of an event's UID that comes from its line: a 64-bit FNV-1a hash of `line` without
/// its line end, the same on every machine. The calendar hashes the line's UTF-8 text, so that a
/// Shift_JIS file and its UTF-8 copy give their events the same UIDs.
std::uint64_t lineHash(std::string_view line);

/// Writes the calendar of every record of `file` that can show, in file order, birthdays left
/// out when `settings` hides them; `clock` (seconds since 1970, UTC) is the time of the run. The
/// calendar is held until its pass is over: a pass during which the file was written to is read
/// again (see Rereads). False, with the line for standard error in `failure`, when the file can
/// no longer be read or what is held cannot be written to its temporary file or read back;
/// nothing is written then.
[[nodiscard]] bool writeCalendar(const RunSettings& settings, const Today& today,
                                 std::int64_t clock, ScheduleFile& file, std::string& failure);

}  // namespace pirsut

#endif  // PIRSUT_APP_ICS_OUTPUT_H_
