// Civil dates: month lengths, the leap rule, and turning a base date and an offset into a listed
// day with its year and weekday.
//
// Dates are counted as days from 1 January 1970 (a Thursday) in the proleptic Gregorian
// calendar; every conversion goes through that count, so any offset resolves in constant time.
#ifndef PIRSUT_CALENDAR_CALENDAR_H_
#define PIRSUT_CALENDAR_CALENDAR_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace pirsut {

/// The local date, read once at the start of a run.
struct Today {
  std::int32_t yearCount = 0;  ///< years since 1900
  int month = 0;               ///< 0 = January to 11 = December
  int day = 1;                 ///< day of the month, 1 to 31
  int weekday = 0;             ///< 0 = Sunday to 6 = Saturday
};

/// Lengths of the months of a common year, index 0 = January to 11 = December.
inline constexpr std::array<std::int16_t, 12> kDaysInMonth{31, 28, 31, 30, 31, 30,
                                                           31, 31, 30, 31, 30, 31};

/// A listed day: the month and day the schedule file is searched for, and its year.
struct DayKey {
  int month = 1;               ///< 1 = January to 12 = December
  int day = 1;                 ///< day of the month, 1 to 31
  std::int32_t yearCarry = 0;  ///< New Years passed from Today's year: forward > 0, back < 0

  friend bool operator==(const DayKey&, const DayKey&) = default;
};

/// A date of the civil calendar.
struct CivilDate {
  std::int64_t year = 1970;  ///< the full year, for example 2026
  int month = 1;             ///< 1 = January to 12 = December
  int day = 1;               ///< 1 to 31
};

/// Gregorian rule for `yearCount` (years since 1900): divisible by 4, except century years not
/// divisible by 400.
bool isLeapYear(std::int32_t yearCount);

/// Length of month `monthIndex` (0 = January) in year `yearCount` (years since 1900).
int daysInMonth(int monthIndex, std::int32_t yearCount);

/// Whether `day` exists in `month` (1 = January; any value is checked) of year `yearCount`.
bool dateExists(std::int32_t month, std::int32_t day, std::int32_t yearCount);

/// Days from 1 January 1970 to `date` (negative before it).
std::int64_t daysFromCivil(const CivilDate& date);

/// The date `days` days after 1 January 1970; the inverse of `daysFromCivil`.
CivilDate civilFromDays(std::int64_t days);

/// The weekday (0 = Sunday to 6 = Saturday) of the day `days` days after 1 January 1970, a
/// Thursday.
int weekdayOfDays(std::int64_t days);

/// The day `dayNumber` of month `baseMonth` (0 to 11) of Today's year: day 1 is the first of
/// the base month, day 0 the last of the month before it, and numbers past the month's end run
/// on into the months and years after it.
DayKey resolveDay(const Today& today, int baseMonth, std::int32_t dayNumber);

/// The full year of `key` (for example 2026), counted from Today's year.
std::int32_t listedYear(const Today& today, const DayKey& key);

/// The weekday of `key` (0 = Sunday to 6 = Saturday), counted from Today's weekday.
int weekdayOf(const Today& today, const DayKey& key);

/// The weekday text of weekday `weekday` (0 = Sunday to 6 = Saturday; any other value is taken
/// modulo 7), in Shift_JIS: Sunday and Saturday begin with their colour.
std::string_view weekdayName(int weekday);

}  // namespace pirsut

#endif  // PIRSUT_CALENDAR_CALENDAR_H_
