// Schedule records: which lines of the schedule file belong to a listed day, and the entry line.
//
// A record is one line of the file: an optional lowercase "p", then (counting from the byte
// after it, from 1) a month field at bytes 1-2 ("01" to "12", or "*" and a period digit), any
// byte, a day field at bytes 4-5 ("01" to "31"), any byte, and the entry text from byte 7 to the
// line's end. A "," at byte 18 switches the record off.
#ifndef PIRSUT_SCHEDULE_SCHEDULE_H_
#define PIRSUT_SCHEDULE_SCHEDULE_H_

#include <string_view>

#include "calendar/calendar.h"
#include "terminal/encoding.h"

namespace pirsut {

class Pager;
class ScheduleFile;

/// Whether the period byte `period` of a record "*p" selects month `month` (1 to 12): the months
/// whose number divides by |p - '0'|, except that "1" selects the odd months; "0" selects none.
bool periodSelects(unsigned char period, int month);

/// Whether `line` (as read, its line end included) is a record of the day `key`.
bool matchRecord(std::string_view line, const DayKey& key);

/// The entry text of a record: its bytes from byte 7 on, up to the first zero byte.
std::string_view entryText(std::string_view line);

/// Whether `text` holds the word 誕生日 starting at a character boundary of `encoding`.
bool isBirthdayEntry(std::string_view text, TextEncoding encoding);

/// Writes the entry line of `text`, in `encoding`, and counts it, unless `hideBirthdays` is set
/// and the text is a birthday. The line always ends its console line, whether or not the text
/// has a line end.
void showEntry(std::string_view text, TextEncoding encoding, bool hideBirthdays, Pager& pager);

/// Reads `file` from its current position to its end and shows every record of the day `key`.
void scanDay(ScheduleFile& file, const DayKey& key, bool hideBirthdays, Pager& pager);

}  // namespace pirsut

#endif  // PIRSUT_SCHEDULE_SCHEDULE_H_
