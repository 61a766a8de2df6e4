#include "calendar/calendar.h"

#include "terminal/texts.h"

namespace pirsut {
namespace {

constexpr std::int32_t kYearBase = 1900;

constexpr std::array<const SjisText*, 7> kWeekdayNames{
    &texts::kSunday,   &texts::kMonday, &texts::kTuesday,  &texts::kWednesday,
    &texts::kThursday, &texts::kFriday, &texts::kSaturday,
};

std::array<char, 3> twoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10), '\0'};
}

int twoDigitValue(const std::array<char, 3>& text) {
  return (text[0] - '0') * 10 + (text[1] - '0');
}

}  // namespace

int DayKey::monthNumber() const { return twoDigitValue(monthText); }
int DayKey::dayNumber() const { return twoDigitValue(dayText); }

bool isLeapYear(std::int32_t yearCount) {
  const std::int64_t year = std::int64_t{kYearBase} + yearCount;
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int monthIndex, std::int32_t yearCount) {
  if (monthIndex == 1 && isLeapYear(yearCount)) return 29;
  return kDaysInMonth[static_cast<std::size_t>(monthIndex)];
}

bool dateExists(std::int32_t month, std::int32_t day, std::int32_t yearCount) {
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= daysInMonth(month - 1, yearCount);
}

DayKey resolveDay(std::int32_t yearCount, int baseMonth, std::int32_t dayNumber) {
  DayKey key;
  int month = baseMonth;
  std::int32_t day = dayNumber;
  // Each month is measured in the year it lies in, so February gets its own length in every
  // year the walk passes through.
  while (day > daysInMonth(month, yearCount + key.yearCarry)) {
    day -= daysInMonth(month, yearCount + key.yearCarry);
    if (++month > 11) {
      month = 0;
      ++key.yearCarry;
    }
  }
  while (day < 1) {
    if (--month < 0) {
      month = 11;
      --key.yearCarry;
    }
    day += daysInMonth(month, yearCount + key.yearCarry);
  }
  key.monthText = twoDigits(month + 1);
  key.dayText = twoDigits(day);
  return key;
}

std::int32_t listedYear(const Today& today, const DayKey& key) {
  return kYearBase + today.yearCount + key.yearCarry;
}

std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Counts in 400-year eras that start on 1 March, so the leap day ends its year.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

int weekdayOf(const Today& today, const DayKey& key) {
  const std::int64_t todayDays =
      daysFromCivil(kYearBase + today.yearCount, today.month + 1, today.day);
  const std::int64_t listedDays =
      daysFromCivil(listedYear(today, key), key.monthNumber(), key.dayNumber());
  return static_cast<int>(((today.weekday + (listedDays - todayDays)) % 7 + 7) % 7);
}

std::string_view weekdayName(int weekday) {
  return kWeekdayNames[static_cast<std::size_t>((weekday % 7 + 7) % 7)]->bytes;
}

}  // namespace pirsut
