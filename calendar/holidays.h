// Japan's national holidays by the law of 20 July 1948 and its amendments: the holidays named
// by the law, the days off it adds (a holiday on a Sunday moves to a later day, a day between
// two holidays is one too), and the one-off days set by laws of their own.
//
// Every answer is computed from the date in constant time: the rules hold a table only of the
// one-off days, none that grows with the years.
#ifndef PIRSUT_CALENDAR_HOLIDAYS_H_
#define PIRSUT_CALENDAR_HOLIDAYS_H_

#include <cstdint>
#include <string_view>

#include "calendar/calendar.h"
#include "text/encoding.h"

namespace pirsut {

/// A day's national holiday, or kNone. After kNone, in the order of texts::kHolidayNames.
enum class Holiday : std::uint8_t {
  kNone,
  kNewYearsDay,            ///< 元日
  kComingOfAgeDay,         ///< 成人の日
  kFoundationDay,          ///< 建国記念の日
  kEmperorsBirthday,       ///< 天皇誕生日
  kVernalEquinoxDay,       ///< 春分の日
  kShowaDay,               ///< 昭和の日
  kGreeneryDay,            ///< みどりの日
  kConstitutionDay,        ///< 憲法記念日
  kChildrensDay,           ///< こどもの日
  kMarineDay,              ///< 海の日
  kMountainDay,            ///< 山の日
  kRespectForTheAgedDay,   ///< 敬老の日
  kAutumnalEquinoxDay,     ///< 秋分の日
  kHealthAndSportsDay,     ///< 体育の日
  kSportsDay,              ///< スポーツの日
  kCultureDay,             ///< 文化の日
  kLabourThanksgivingDay,  ///< 勤労感謝の日
  kSubstituteHoliday,      ///< 振替休日: the day off for a holiday on a Sunday
  kCitizensHoliday,        ///< 国民の休日: a day between two holidays
  kAkihitoWedding,         ///< 皇太子明仁親王の結婚の儀, 10 April 1959
  kShowaFuneral,           ///< 昭和天皇の大喪の礼, 24 February 1989
  kEnthronementCeremony,   ///< 即位礼正殿の儀, 12 November 1990 and 22 October 2019
  kNaruhitoWedding,        ///< 皇太子徳仁親王の結婚の儀, 9 June 1993
  kAccessionDay,           ///< 天皇の即位の日, 1 May 2019
};

/// The national holiday on `date`, a date that exists; kNone on every other day, on every day
/// before 20 July 1948 and in every year past 2^31 - 1. A holiday on a Sunday is that holiday;
/// the day off it brings is kSubstituteHoliday.
Holiday holidayOn(const CivilDate& date);

/// The day of March (1 to 31) of the vernal equinox in Japan in `year` (the full year), and of
/// September of the autumnal one. Exact for every year whose days the government has announced
/// (it announces a year's days in February of the year before: up to 2027 as this is written)
/// back to 1900; an estimate for the years after, which loses its footing from about 2150 on.
int vernalEquinoxDay(std::int32_t year);
int autumnalEquinoxDay(std::int32_t year);

/// The name of `holiday` in Shift_JIS, with its UTF-8 form as `readable`; empty for kNone.
const SjisText& holidayName(Holiday holiday);

/// The weekday character of weekday `weekday` (0 = Sunday to 6 = Saturday; any other value is
/// taken modulo 7) in Shift_JIS, without the colour its weekday text begins with: a holiday's
/// date line puts texts::kHolidayColour before it instead.
std::string_view plainWeekdayName(int weekday);

}  // namespace pirsut

#endif  // PIRSUT_CALENDAR_HOLIDAYS_H_
