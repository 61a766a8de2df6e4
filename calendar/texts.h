// The texts of the date line, in Shift_JIS: the weekdays and the national holidays.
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

/// The names of the national holidays, in the order of `Holiday` (calendar/holidays.h) after
/// its kNone. The date line shows them after the weekday, --json in their readable form.
inline constexpr SjisText kNewYearsDayName{
    "\x8c\xb3\x93\xfa",
    "元日"};
inline constexpr SjisText kComingOfAgeDayName{
    "\x90\xac\x90\x6c\x82\xcc\x93\xfa",
    "成人の日"};
inline constexpr SjisText kFoundationDayName{
    "\x8c\x9a\x8d\x91\x8b\x4c\x94\x4f\x82\xcc\x93\xfa",
    "建国記念の日"};
inline constexpr SjisText kEmperorsBirthdayName{
    "\x93\x56\x8d\x63\x92\x61\x90\xb6\x93\xfa",
    "天皇誕生日"};
inline constexpr SjisText kVernalEquinoxDayName{
    "\x8f\x74\x95\xaa\x82\xcc\x93\xfa",
    "春分の日"};
inline constexpr SjisText kShowaDayName{
    "\x8f\xba\x98\x61\x82\xcc\x93\xfa",
    "昭和の日"};
inline constexpr SjisText kGreeneryDayName{
    "\x82\xdd\x82\xc7\x82\xe8\x82\xcc\x93\xfa",
    "みどりの日"};
inline constexpr SjisText kConstitutionDayName{
    "\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa",
    "憲法記念日"};
inline constexpr SjisText kChildrensDayName{
    "\x82\xb1\x82\xc7\x82\xe0\x82\xcc\x93\xfa",
    "こどもの日"};
inline constexpr SjisText kMarineDayName{
    "\x8a\x43\x82\xcc\x93\xfa",
    "海の日"};
inline constexpr SjisText kMountainDayName{
    "\x8e\x52\x82\xcc\x93\xfa",
    "山の日"};
inline constexpr SjisText kRespectForTheAgedDayName{
    "\x8c\x68\x98\x56\x82\xcc\x93\xfa",
    "敬老の日"};
inline constexpr SjisText kAutumnalEquinoxDayName{
    "\x8f\x48\x95\xaa\x82\xcc\x93\xfa",
    "秋分の日"};
inline constexpr SjisText kHealthAndSportsDayName{
    "\x91\xcc\x88\xe7\x82\xcc\x93\xfa",
    "体育の日"};
inline constexpr SjisText kSportsDayName{
    "\x83\x58\x83\x7c\x81\x5b\x83\x63\x82\xcc\x93\xfa",
    "スポーツの日"};
inline constexpr SjisText kCultureDayName{
    "\x95\xb6\x89\xbb\x82\xcc\x93\xfa",
    "文化の日"};
inline constexpr SjisText kLabourThanksgivingDayName{
    "\x8b\xce\x98\x4a\x8a\xb4\x8e\xd3\x82\xcc\x93\xfa",
    "勤労感謝の日"};
inline constexpr SjisText kSubstituteHolidayName{
    "\x90\x55\x91\xd6\x8b\x78\x93\xfa",
    "振替休日"};
inline constexpr SjisText kCitizensHolidayName{
    "\x8d\x91\x96\xaf\x82\xcc\x8b\x78\x93\xfa",
    "国民の休日"};
inline constexpr SjisText kAkihitoWeddingName{
    "\x8d\x63\x91\xbe\x8e\x71\x96\xbe\x90\x6d\x90\x65\x89\xa4\x82\xcc\x8c\x8b\x8d\xa5\x82\xcc\x8b\x56",
    "皇太子明仁親王の結婚の儀"};
inline constexpr SjisText kShowaFuneralName{
    "\x8f\xba\x98\x61\x93\x56\x8d\x63\x82\xcc\x91\xe5\x91\x72\x82\xcc\x97\xe7",
    "昭和天皇の大喪の礼"};
inline constexpr SjisText kEnthronementCeremonyName{
    "\x91\xa6\x88\xca\x97\xe7\x90\xb3\x93\x61\x82\xcc\x8b\x56",
    "即位礼正殿の儀"};
inline constexpr SjisText kNaruhitoWeddingName{
    "\x8d\x63\x91\xbe\x8e\x71\x93\xbf\x90\x6d\x90\x65\x89\xa4\x82\xcc\x8c\x8b\x8d\xa5\x82\xcc\x8b\x56",
    "皇太子徳仁親王の結婚の儀"};
inline constexpr SjisText kAccessionDayName{
    "\x93\x56\x8d\x63\x82\xcc\x91\xa6\x88\xca\x82\xcc\x93\xfa",
    "天皇の即位の日"};

inline constexpr std::array kHolidayNames{
    &kNewYearsDayName,
    &kComingOfAgeDayName,
    &kFoundationDayName,
    &kEmperorsBirthdayName,
    &kVernalEquinoxDayName,
    &kShowaDayName,
    &kGreeneryDayName,
    &kConstitutionDayName,
    &kChildrensDayName,
    &kMarineDayName,
    &kMountainDayName,
    &kRespectForTheAgedDayName,
    &kAutumnalEquinoxDayName,
    &kHealthAndSportsDayName,
    &kSportsDayName,
    &kCultureDayName,
    &kLabourThanksgivingDayName,
    &kSubstituteHolidayName,
    &kCitizensHolidayName,
    &kAkihitoWeddingName,
    &kShowaFuneralName,
    &kEnthronementCeremonyName,
    &kNaruhitoWeddingName,
    &kAccessionDayName};

/// A holiday's weekday is red, as Sunday's is; the date line's closing reset ends it.
inline constexpr SjisText kHolidayColour{
    "\x1b[31m",
    "\x1b[31m"};

// clang-format on

}  // namespace pirsut::texts

#endif  // PIRSUT_CALENDAR_TEXTS_H_
