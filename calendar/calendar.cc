/*
 * Converts between civil dates and a running day count, and builds listed days, weekdays and the
 * leap rule on top. A listed day is found by counting from the first of a base month and
 * converting the sum back, so month ends, leap days and year changes need no handling of their
 * own. Nothing here keeps state.
 */
#include "calendar/calendar.h"

#include "calendar/texts.h"

namespace pirsut {
namespace {

constexpr std::int32_t kYearBase = 1900;

CivilDate todayDate(const Today& today) {
  return {std::int64_t{kYearBase} + today.yearCount, today.month + 1, today.day};
}

}  // namespace

bool isLeapYear(std::int32_t yearCount) {
  const std::int64_t year = std::int64_t{kYearBase} + yearCount;
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int monthIndex, std::int32_t yearCount) {
  if (monthIndex == 1 && isLeapYear(yearCount)) return 29;
  return kDaysInMonth[static_cast<std::size_t>(monthIndex)];
}

bool dateExists(std::int32_t month, std::int32_t day, std::int32_t yearCount) {
  // Must come first: daysInMonth uses the month as a table index without checking it.
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= daysInMonth(month - 1, yearCount);
}

// Both directions count in 400-year eras that start on 1 March, so that the leap day ends its
// year and every other month has a fixed place in it.
std::int64_t daysFromCivil(const CivilDate& date) {
  const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted to round down: year -1 gives era
  // -1 and yearOfEra 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
  // Gives the days before the month, counted from March: 31 for April, 61 for May.
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(std::int64_t days) {
  const std::int64_t shifted = days + 719468;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const std::int64_t dayOfEra = shifted - era * 146097;
  // Takes out the leap days before dividing: day 1460, a 29 February, gives 1459 / 365 = 3, not 4.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const auto month =
      static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

DayKey resolveDay(const Today& today, int baseMonth, std::int32_t dayNumber) {
  const CivilDate first{std::int64_t{kYearBase} + today.yearCount, baseMonth + 1, 1};
  // Day 0 of January becomes 31 December, with a yearCarry of -1.
  const CivilDate date = civilFromDays(daysFromCivil(first) + (dayNumber - 1));
  return {date.month, date.day, static_cast<std::int32_t>(date.year - first.year)};
}

std::int32_t listedYear(const Today& today, const DayKey& key) {
  return kYearBase + today.yearCount + key.yearCarry;
}

int weekdayOfDays(std::int64_t days) { return static_cast<int>(((days + 4) % 7 + 7) % 7); }

int weekdayOf(const Today& today, const DayKey& key) {
  const std::int64_t listed = daysFromCivil({listedYear(today, key), key.month, key.day});
  const std::int64_t shift = (listed - daysFromCivil(todayDate(today))) % 7;
  // The second modulo keeps days before today in range: Wednesday (3) with shift -4 gives -1, then
  // 6, Saturday.
  return static_cast<int>(((today.weekday + shift) % 7 + 7) % 7);
}

std::string_view weekdayName(int weekday) {
  return texts::kWeekdayNames[static_cast<std::size_t>((weekday % 7 + 7) % 7)]->bytes;
}

}  // namespace pirsut
