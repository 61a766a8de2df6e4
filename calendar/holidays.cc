#include "calendar/holidays.h"

#include <limits>

#include "calendar/texts.h"

namespace pirsut {
namespace {

// One listed day, with what the rules look at.
struct Day {
  std::int64_t number = 0;  // days from 1 January 1970
  std::int32_t year = 1970;
  int month = 1;
  int day = 1;
  int weekday = 4;  // 0 = Sunday
};

constexpr int kSunday = 0;
constexpr int kMonday = 1;

Day dayOf(std::int64_t number) {
  const CivilDate date = civilFromDays(number);
  return {number, static_cast<std::int32_t>(date.year), date.month, date.day,
          weekdayOfDays(number)};
}

// The days the law starts from: 20 July 1948, and the amendments that added the day off for a
// holiday on a Sunday (12 April 1973) and the day between two holidays (27 December 1985).
const std::int64_t kLawStart = daysFromCivil({1948, 7, 20});
const std::int64_t kSubstituteStart = daysFromCivil({1973, 4, 12});
const std::int64_t kCitizensStart = daysFromCivil({1985, 12, 27});

// Whether `day` is the `nth` (1 = first) Monday of its month.
bool isNthMonday(const Day& day, int nth) {
  return day.weekday == kMonday && (day.day - 1) / 7 == nth - 1;
}

struct OneOffDay {
  std::int32_t year;
  int month;
  int day;
  Holiday holiday;
};

// The days set by laws of their own, each for its one year.
constexpr OneOffDay kOneOffDays[] = {
    {1959, 4, 10, Holiday::kAkihitoWedding},        {1989, 2, 24, Holiday::kShowaFuneral},
    {1990, 11, 12, Holiday::kEnthronementCeremony}, {1993, 6, 9, Holiday::kNaruhitoWedding},
    {2019, 5, 1, Holiday::kAccessionDay},           {2019, 10, 22, Holiday::kEnthronementCeremony},
};

// The law began on 20 July 1948: its holidays of the first half of a year are there from 1949.
Holiday january(const Day& d) {
  if (d.day == 1) return Holiday::kNewYearsDay;
  if (d.year < 2000 ? d.day == 15 : isNthMonday(d, 2)) return Holiday::kComingOfAgeDay;
  return Holiday::kNone;
}

Holiday february(const Day& d) {
  if (d.day == 11 && d.year >= 1967) return Holiday::kFoundationDay;
  if (d.day == 23 && d.year >= 2020) return Holiday::kEmperorsBirthday;
  return Holiday::kNone;
}

Holiday april(const Day& d) {
  if (d.day != 29) return Holiday::kNone;
  if (d.year < 1989) return Holiday::kEmperorsBirthday;
  return d.year < 2007 ? Holiday::kGreeneryDay : Holiday::kShowaDay;
}

Holiday may(const Day& d) {
  if (d.day == 3) return Holiday::kConstitutionDay;
  if (d.day == 4 && d.year >= 2007) return Holiday::kGreeneryDay;
  if (d.day == 5) return Holiday::kChildrensDay;
  return Holiday::kNone;
}

// The Olympic Games of 2020, put off to 2021, moved three holidays in those two years.
Holiday july(const Day& d) {
  if (d.year == 2020) {
    if (d.day == 23) return Holiday::kMarineDay;
    return d.day == 24 ? Holiday::kSportsDay : Holiday::kNone;
  }
  if (d.year == 2021) {
    if (d.day == 22) return Holiday::kMarineDay;
    return d.day == 23 ? Holiday::kSportsDay : Holiday::kNone;
  }
  if (d.year >= 1996 && d.year < 2003 && d.day == 20) return Holiday::kMarineDay;
  if (d.year >= 2003 && isNthMonday(d, 3)) return Holiday::kMarineDay;
  return Holiday::kNone;
}

Holiday august(const Day& d) {
  if (d.year < 2016) return Holiday::kNone;
  const int mountainDay = d.year == 2020 ? 10 : d.year == 2021 ? 8 : 11;
  return d.day == mountainDay ? Holiday::kMountainDay : Holiday::kNone;
}

Holiday september(const Day& d) {
  if (d.day == autumnalEquinoxDay(d.year)) return Holiday::kAutumnalEquinoxDay;
  if (d.year >= 1966 && d.year < 2003 && d.day == 15) return Holiday::kRespectForTheAgedDay;
  if (d.year >= 2003 && isNthMonday(d, 3)) return Holiday::kRespectForTheAgedDay;
  return Holiday::kNone;
}

// In 2020 and 2021 the day of sports was in July (see july).
Holiday october(const Day& d) {
  if (d.year >= 1966 && d.year < 2000 && d.day == 10) return Holiday::kHealthAndSportsDay;
  if (d.year >= 2000 && d.year < 2020 && isNthMonday(d, 2)) return Holiday::kHealthAndSportsDay;
  if (d.year >= 2022 && isNthMonday(d, 2)) return Holiday::kSportsDay;
  return Holiday::kNone;
}

// The holidays the law names, and the one-off days: what the days off are counted from.
Holiday namedHoliday(const Day& d) {
  if (d.number < kLawStart) return Holiday::kNone;
  for (const OneOffDay& oneOff : kOneOffDays) {
    if (d.year == oneOff.year && d.month == oneOff.month && d.day == oneOff.day) {
      return oneOff.holiday;
    }
  }
  switch (d.month) {
    case 1:
      return january(d);
    case 2:
      return february(d);
    case 3:
      return d.day == vernalEquinoxDay(d.year) ? Holiday::kVernalEquinoxDay : Holiday::kNone;
    case 4:
      return april(d);
    case 5:
      return may(d);
    case 7:
      return july(d);
    case 8:
      return august(d);
    case 9:
      return september(d);
    case 10:
      return october(d);
    case 11:
      if (d.day == 3) return Holiday::kCultureDay;
      return d.day == 23 ? Holiday::kLabourThanksgivingDay : Holiday::kNone;
    case 12:
      return d.day == 23 && d.year >= 1989 && d.year < 2019 ? Holiday::kEmperorsBirthday
                                                            : Holiday::kNone;
    default:
      return Holiday::kNone;
  }
}

// The day `offset` days from `d`, a few days either way: within the month without converting
// the day count back.
Day dayNear(const Day& d, int offset) {
  const int day = d.day + offset;
  if (day < 1 || day > 28) return dayOf(d.number + offset);
  return {d.number + offset, d.year, d.month, day, ((d.weekday + offset) % 7 + 7) % 7};
}

bool isNamedHoliday(const Day& d, int offset) {
  return namedHoliday(dayNear(d, offset)) != Holiday::kNone;
}

// For a day after a named holiday that is none itself. Until 2006 the day off is the Monday
// after a holiday on a Sunday; from 2007 on it is the first day after the Sunday that is no
// holiday. Holidays in a row are at most a few days long, so the walk back is short.
bool isSubstituteHoliday(const Day& d) {
  if (d.year < 2007) return d.weekday == kMonday;
  constexpr int kLongestRun = 7;  // no holidays in a row come near a week
  for (int back = 1; back <= kLongestRun; ++back) {
    if (back > 1 && !isNamedHoliday(d, -back)) return false;
    if ((d.weekday - back + 7 * kLongestRun) % 7 == kSunday) return true;
  }
  return false;
}

// For a day after a named holiday that is none itself, nor the day off for one: a day between
// two holidays is a day off too (until 2006 not on a Sunday).
bool isCitizensHoliday(const Day& d) {
  if (d.number < kCitizensStart) return false;
  if (d.year < 2007 && d.weekday == kSunday) return false;
  return isNamedHoliday(d, 1);
}

// The equinoxes move by a quarter of a day a year and back by a day every leap year: the mean
// day in millionths of a day for the epoch of 1980, a tropical year past 365 days, and the leap
// days since 1980 (from 1983 for the years before it, as the published table reckons them).
// The constants are those of the table that fits the government's announced days.
int equinoxDay(std::int32_t year, std::int64_t early, std::int64_t modern, std::int64_t late) {
  constexpr std::int64_t kMillionths = 1000000;
  constexpr std::int64_t kYearPast365 = 242194;
  const std::int64_t fromEpoch = std::int64_t{year} - 1980;
  std::int64_t base = modern;
  std::int64_t leapDays = fromEpoch / 4;  // truncated toward zero, as the table does
  if (year < 1980) {
    base = early;
    leapDays = (std::int64_t{year} - 1983) / 4;
  } else if (year >= 2100) {
    base = late;
  }
  const std::int64_t scaled = base + kYearPast365 * fromEpoch;
  const std::int64_t whole = scaled / kMillionths - (scaled % kMillionths < 0 ? 1 : 0);  // floor
  return static_cast<int>(whole - leapDays);
}

}  // namespace

int vernalEquinoxDay(std::int32_t year) { return equinoxDay(year, 20835700, 20843100, 21851000); }

int autumnalEquinoxDay(std::int32_t year) { return equinoxDay(year, 23258800, 23248800, 24248800); }

Holiday holidayOn(const CivilDate& date) {
  if (date.year < 1948 || date.year > std::numeric_limits<std::int32_t>::max()) {
    return Holiday::kNone;
  }
  const std::int64_t number = daysFromCivil(date);
  const Day day{number, static_cast<std::int32_t>(date.year), date.month, date.day,
                weekdayOfDays(number)};
  const Holiday named = namedHoliday(day);
  if (named != Holiday::kNone) return named;
  // Both kinds of day off follow a named holiday: most days end here.
  if (day.number <= kSubstituteStart || !isNamedHoliday(day, -1)) return Holiday::kNone;
  if (isSubstituteHoliday(day)) return Holiday::kSubstituteHoliday;
  if (isCitizensHoliday(day)) return Holiday::kCitizensHoliday;
  return Holiday::kNone;
}

const SjisText& holidayName(Holiday holiday) {
  static constexpr SjisText kNoName{"", ""};
  const auto index = static_cast<std::size_t>(holiday);
  if (index == 0 || index > texts::kHolidayNames.size()) return kNoName;
  return *texts::kHolidayNames[index - 1];
}

std::string_view plainWeekdayName(int weekday) {
  const std::string_view text = weekdayName(weekday);
  return text.substr(text.size() - 2);  // every weekday text ends in its two-byte character
}

}  // namespace pirsut
