// The weekday texts of the date line, in Shift_JIS.
#ifndef PIRSUT_CALENDAR_TEXTS_H_
#define PIRSUT_CALENDAR_TEXTS_H_

#include <array>
#include <string_view>

#include "text/encoding.h"

namespace pirsut::texts {

// Each text keeps its bytes on one line and its readable form on the next, however long.
// clang-format off

/// Weekday texts, Sunday first. Sunday switches to red and Saturday to cyan; the date line's closing
/// reset ends the colour.
inline constexpr SjisText kSunday{
    "\x1b[31m\x93\xfa",
    "\x1b[31m日"};
inline constexpr SjisText kMonday{
    "\x8c\x8e",
    "月"};
inline constexpr SjisText kTuesday{
    "\x89\xce",
    "火"};
inline constexpr SjisText kWednesday{
    "\x90\x85",
    "水"};
inline constexpr SjisText kThursday{
    "\x96\xd8",
    "木"};
inline constexpr SjisText kFriday{
    "\x8b\xe0",
    "金"};
inline constexpr SjisText kSaturday{
    "\x1b[36m\x93\x79",
    "\x1b[36m土"};

inline constexpr std::array<const SjisText*, 7> kWeekdayNames{
    &kSunday, &kMonday, &kTuesday, &kWednesday, &kThursday, &kFriday, &kSaturday};

/// Every text above, for the test that re-encodes their readable forms.
inline constexpr std::array kWeekdayTexts{
    &kSunday,
    &kMonday,
    &kTuesday,
    &kWednesday,
    &kThursday,
    &kFriday,
    &kSaturday};

// clang-format on

}  // namespace pirsut::texts

#endif  // PIRSUT_CALENDAR_TEXTS_H_
