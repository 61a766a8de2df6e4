// The window as JSON Lines (--json): one object per listed day, for scripts.
#ifndef PIRSUT_APP_JSON_OUTPUT_H_
#define PIRSUT_APP_JSON_OUTPUT_H_

#include <span>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "app/utf8_text.h"
#include "calendar/calendar.h"

namespace pirsut {

class ScheduleFile;

/// Appends `text`, valid UTF-8, as a JSON string: in quotes, with the quote, the backslash and
/// the control characters U+0000 to U+001F escaped.
void appendJsonString(std::string& out, std::string_view text);

/// Appends `text` as the inside of a JSON string, escaped as `appendJsonString` escapes it.
void appendJsonEscaped(std::string& out, std::string_view text);

/// Appends the date of `key` as ISO 8601 gives it, YYYY-MM-DD with the listed year.
void appendIsoDate(std::string& out, const Today& today, const DayKey& key);

/// The line of the listed day `key` with the entry texts `entries` (in `encoding`, their line
/// ends included or not): {"date":"2026-12-24","weekday":4,"entries":["..."]} and a line feed.
/// The weekday is ISO's, 1 = Monday to 7 = Sunday. On a national holiday "holiday" follows the
/// weekday with its name: {"date":"2027-01-01","weekday":5,"holiday":"元日","entries":[]}.
std::string jsonDayLine(const Today& today, const DayKey& key,
                        std::span<const std::string_view> entries, TextEncoding encoding,
                        Utf8Text& utf8);

/// Writes the line of every day of the window of `settings`, in order, with the entries `file`
/// holds for it, read as the listing reads them. False, with `failure` the line for standard
/// error, when a read of the file fails.
[[nodiscard]] bool writeJsonWindow(const RunSettings& settings, const Today& today,
                                   ScheduleFile& file, std::string& failure);

}  // namespace pirsut

#endif  // PIRSUT_APP_JSON_OUTPUT_H_
