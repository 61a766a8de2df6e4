// Month lengths, the leap rule, turning a base date and an offset into a listed day, weekdays.
#ifndef PIRSUT_CALENDAR_CALENDAR_H_
#define PIRSUT_CALENDAR_CALENDAR_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "terminal/system.h"

namespace pirsut {

/// Lengths of the months of a common year, index 0 = January to 11 = December.
inline constexpr std::array<std::int16_t, 12> kDaysInMonth{31, 28, 31, 30, 31, 30,
                                                           31, 31, 30, 31, 30, 31};

/// A listed day as the schedule file and the date line see it.
struct DayKey {
  std::array<char, 3> monthText{};  ///< "01" to "12", then a zero byte
  std::array<char, 3> dayText{};    ///< "01" to "31", then a zero byte
  std::int32_t yearCarry = 0;       ///< New Years passed from Today's year: forward > 0, back < 0

  std::string_view month() const { return {monthText.data(), 2}; }
  std::string_view day() const { return {dayText.data(), 2}; }
  int monthNumber() const;  ///< 1 to 12
  int dayNumber() const;    ///< 1 to 31
};

/// Gregorian rule for `yearCount` (years since 1900): divisible by 4, except century years not
/// divisible by 400.
bool isLeapYear(std::int32_t yearCount);

/// Length of month `monthIndex` (0 = January) in year `yearCount` (years since 1900).
int daysInMonth(int monthIndex, std::int32_t yearCount);

/// Whether `day` exists in `month` (1 = January; any value is checked) of year `yearCount`.
bool dateExists(std::int32_t month, std::int32_t day, std::int32_t yearCount);

/// The day `dayNumber` of month `baseMonth` (0 to 11) of year `yearCount` (years since 1900),
/// walked forward through later months while it passes its month's end, and back through earlier
/// months while it is below 1. Day 1 is the first of the base month, day 0 the last of the month
/// before it.
DayKey resolveDay(std::int32_t yearCount, int baseMonth, std::int32_t dayNumber);

/// The full year of `key` (for example 2026), counted from Today's year.
std::int32_t listedYear(const Today& today, const DayKey& key);

/// The weekday of `key` (0 = Sunday to 6 = Saturday), counted from Today's weekday.
int weekdayOf(const Today& today, const DayKey& key);

/// Days from 1 January 1970 to the date `year` (full year), `month` (1 to 12), `day`.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);

/// The weekday text of weekday `weekday` (0 = Sunday to 6 = Saturday; any other value is taken
/// modulo 7).
std::string_view weekdayName(int weekday);

}  // namespace pirsut

#endif  // PIRSUT_CALENDAR_CALENDAR_H_
