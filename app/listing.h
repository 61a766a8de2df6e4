// The listing: a title, then one block of lines for every listed day.
#ifndef PIRSUT_APP_LISTING_H_
#define PIRSUT_APP_LISTING_H_

#include <string>
#include <string_view>

#include "app/settings.h"
#include "calendar/calendar.h"
#include "text/encoding.h"

namespace pirsut {

class ScheduleFile;

/// The date line of the listed day `key`: its year, month, day and weekday. With
/// `showHolidays`, on a national holiday the weekday is red and the holiday's name follows it.
std::string dateLine(const Today& today, const DayKey& key, bool showHolidays = false);

/// The entry line of `text`: indented and white, and always ending its console line, whether or
/// not the text has a line end; bytes in the text's own encoding.
std::string entryLine(std::string_view text);

/// Writes the listing: the title line, then the lines of every day of the window of `settings`
/// with the entries `file` holds for it, the pager between them.
void writeListing(const RunSettings& settings, const Today& today, ScheduleFile& file);

}  // namespace pirsut

#endif  // PIRSUT_APP_LISTING_H_
