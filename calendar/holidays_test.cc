#include "calendar/holidays.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

#include "calendar/texts.h"

namespace pirsut {
namespace {

struct ListedHoliday {
  const char* date;  // YYYY-MM-DD
  const char* name;  // UTF-8
};

// The independent list (see tools/holiday_list.sh), 1948 to 2050.
constexpr ListedHoliday kList[] = {
#include "calendar/holiday_list.inc"
};

std::string dateText(const CivilDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year), date.month,
                date.day);
  return text;
}

std::string_view nameOn(const CivilDate& date) { return holidayName(holidayOn(date)).readable; }

TEST(Holidays, EveryDayFrom1948To2050AsTheIndependentListHasIt) {
  std::map<std::string, std::string_view> list;
  for (const ListedHoliday& holiday : kList) list[holiday.date] = holiday.name;
  // The list names the day of the enthronement in 2019 by its short name.
  list["2019-05-01"] = "天皇の即位の日";
  std::size_t holidays = 0;
  for (std::int64_t number = daysFromCivil({1948, 1, 1}); number <= daysFromCivil({2050, 12, 31});
       ++number) {
    const CivilDate date = civilFromDays(number);
    const auto listed = list.find(dateText(date));
    const std::string_view expected = listed == list.end() ? "" : listed->second;
    EXPECT_EQ(nameOn(date), expected) << dateText(date);
    if (!expected.empty()) ++holidays;
  }
  EXPECT_EQ(holidays, list.size());  // every listed day lies in those years
}

struct RuleCase {
  CivilDate date;
  const char* name;  // "" for none
};

TEST(Holidays, EachRuleFromItsFirstYearToItsLast) {
  const RuleCase cases[] = {
      // The law begins on 20 July 1948; its holidays of the spring from 1949.
      {{1947, 11, 3}, ""},
      {{1948, 1, 1}, ""},
      {{1948, 3, 21}, ""},
      {{1948, 4, 29}, ""},
      {{1948, 5, 5}, ""},
      {{1948, 9, 23}, "秋分の日"},
      {{1948, 11, 3}, "文化の日"},
      {{1948, 11, 23}, "勤労感謝の日"},
      {{1949, 1, 1}, "元日"},
      {{1949, 1, 15}, "成人の日"},
      {{1949, 3, 21}, "春分の日"},
      {{1949, 4, 29}, "天皇誕生日"},
      {{1949, 5, 3}, "憲法記念日"},
      {{1949, 5, 5}, "こどもの日"},
      // 成人の日 moves to the second Monday in 2000.
      {{1999, 1, 15}, "成人の日"},
      {{2000, 1, 15}, ""},
      {{2000, 1, 10}, "成人の日"},
      {{2000, 1, 17}, ""},
      {{1966, 2, 11}, ""},
      {{1967, 2, 11}, "建国記念の日"},
      // The emperor's birthday and the day of 29 April.
      {{1988, 4, 29}, "天皇誕生日"},
      {{1988, 12, 23}, ""},
      {{1989, 4, 29}, "みどりの日"},
      {{1989, 12, 23}, "天皇誕生日"},
      {{2006, 4, 29}, "みどりの日"},
      {{2007, 4, 29}, "昭和の日"},
      {{2018, 12, 23}, "天皇誕生日"},
      {{2019, 2, 23}, ""},
      {{2019, 12, 23}, ""},
      {{2020, 2, 23}, "天皇誕生日"},
      {{2020, 2, 24}, "振替休日"},
      // 4 May: between two holidays from 1988, みどりの日 from 2007.
      {{1985, 5, 4}, ""},  // a Saturday between two holidays, before the rule
      {{1988, 5, 4}, "国民の休日"},
      {{2006, 5, 4}, "国民の休日"},
      {{2007, 5, 4}, "みどりの日"},
      // 海の日, 山の日, 敬老の日, 体育の日 and スポーツの日.
      {{1995, 7, 20}, ""},
      {{1996, 7, 20}, "海の日"},
      {{2002, 7, 20}, "海の日"},
      {{2003, 7, 20}, ""},
      {{2003, 7, 21}, "海の日"},
      {{2015, 8, 11}, ""},
      {{2016, 8, 11}, "山の日"},
      {{1965, 9, 15}, ""},
      {{1966, 9, 15}, "敬老の日"},
      {{2002, 9, 16}, "振替休日"},  // 15 September 2002 was a Sunday
      {{2003, 9, 15}, "敬老の日"},
      {{2004, 9, 15}, ""},
      {{2004, 9, 20}, "敬老の日"},
      {{1965, 10, 10}, ""},
      {{1966, 10, 10}, "体育の日"},
      {{1999, 10, 10}, "体育の日"},
      {{1999, 10, 11}, "振替休日"},
      {{2000, 10, 10}, ""},
      {{2000, 10, 9}, "体育の日"},
      {{2019, 10, 14}, "体育の日"},
      // The Olympic years.
      {{2020, 7, 20}, ""},
      {{2020, 7, 23}, "海の日"},
      {{2020, 7, 24}, "スポーツの日"},
      {{2020, 8, 10}, "山の日"},
      {{2020, 8, 11}, ""},
      {{2020, 10, 12}, ""},
      {{2021, 7, 19}, ""},
      {{2021, 7, 22}, "海の日"},
      {{2021, 7, 23}, "スポーツの日"},
      {{2021, 8, 8}, "山の日"},
      {{2021, 8, 9}, "振替休日"},
      {{2021, 8, 11}, ""},
      {{2021, 10, 11}, ""},
      {{2022, 7, 18}, "海の日"},
      {{2022, 8, 11}, "山の日"},
      {{2022, 10, 10}, "スポーツの日"},
      // The day off for a Sunday's holiday, from 12 April 1973.
      {{1973, 2, 11}, "建国記念の日"},  // a Sunday before the rule
      {{1973, 2, 12}, ""},
      {{1973, 4, 8}, ""},  // the Sunday before the rule began
      {{1973, 4, 12}, ""},
      {{1973, 4, 29}, "天皇誕生日"},
      {{1973, 4, 30}, "振替休日"},
      // Until 2006 only the Monday; from 2007 the first day after that is no holiday.
      {{1998, 5, 3}, "憲法記念日"},
      {{1998, 5, 4}, "振替休日"},  // not 国民の休日
      {{2003, 5, 4}, ""},          // a Sunday between two holidays
      {{2003, 5, 5}, "こどもの日"},
      {{2003, 5, 6}, ""},
      {{2008, 5, 4}, "みどりの日"},
      {{2008, 5, 6}, "振替休日"},
      {{2015, 5, 3}, "憲法記念日"},
      {{2015, 5, 6}, "振替休日"},
      // 国民の休日 in September, and around the enthronement.
      {{2009, 9, 22}, "国民の休日"},
      {{2015, 9, 22}, "国民の休日"},
      {{2026, 9, 22}, "国民の休日"},
      {{2019, 4, 29}, "昭和の日"},
      {{2019, 4, 30}, "国民の休日"},
      {{2019, 5, 1}, "天皇の即位の日"},
      {{2019, 5, 2}, "国民の休日"},
      {{2019, 5, 6}, "振替休日"},
      // The days set by laws of their own, in their years only.
      {{1959, 4, 10}, "皇太子明仁親王の結婚の儀"},
      {{1960, 4, 10}, ""},
      {{1989, 2, 24}, "昭和天皇の大喪の礼"},
      {{1990, 11, 12}, "即位礼正殿の儀"},
      {{1993, 6, 9}, "皇太子徳仁親王の結婚の儀"},
      {{2019, 10, 22}, "即位礼正殿の儀"},
      {{2020, 10, 22}, ""},
      {{2020, 5, 1}, ""},
      // Ordinary days and far years.
      {{2026, 12, 24}, ""},
      {{2100, 1, 1}, "元日"},
      {{-5000, 1, 1}, ""},
      {{std::int64_t{1} << 40, 1, 1}, ""},
  };
  for (const RuleCase& c : cases) EXPECT_EQ(nameOn(c.date), c.name) << dateText(c.date);
}

// The days the government announced, from its tables (the autumn of 1979 on the 24th).
TEST(Holidays, EquinoxesOnTheAnnouncedDays) {
  struct Equinoxes {
    std::int32_t year;
    int march;
    int september;
  };
  const Equinoxes cases[] = {
      {1949, 21, 23}, {1960, 20, 23}, {1979, 21, 24}, {1980, 20, 23},
      {1983, 21, 23}, {2000, 20, 23}, {2012, 20, 22}, {2016, 20, 22},
      {2024, 20, 22}, {2025, 20, 23}, {2026, 20, 23}, {2027, 21, 23},
  };
  for (const Equinoxes& c : cases) {
    EXPECT_EQ(vernalEquinoxDay(c.year), c.march) << c.year;
    EXPECT_EQ(autumnalEquinoxDay(c.year), c.september) << c.year;
  }
  // The years after are estimates; they stay in the days the equinoxes keep to.
  for (std::int32_t year = 2028; year <= 2150; ++year) {
    EXPECT_GE(vernalEquinoxDay(year), 19) << year;
    EXPECT_LE(vernalEquinoxDay(year), 22) << year;
    EXPECT_GE(autumnalEquinoxDay(year), 21) << year;
    EXPECT_LE(autumnalEquinoxDay(year), 24) << year;
  }
}

TEST(Holidays, NamesAndWeekdays) {
  EXPECT_EQ(holidayName(Holiday::kNone).bytes, "");
  EXPECT_EQ(holidayName(Holiday::kNewYearsDay).readable, "元日");
  EXPECT_EQ(holidayName(Holiday::kAccessionDay).readable, "天皇の即位の日");
  EXPECT_EQ(holidayName(Holiday::kSubstituteHoliday).bytes, "\x90\x55\x91\xd6\x8b\x78\x93\xfa");
  EXPECT_EQ(plainWeekdayName(0), "\x93\xfa");  // 日, without Sunday's red
  EXPECT_EQ(plainWeekdayName(4), "\x96\xd8");  // 木
  EXPECT_EQ(plainWeekdayName(6), "\x93\x79");  // 土, without Saturday's cyan
  EXPECT_EQ(plainWeekdayName(-1), "\x93\x79");
}

}  // namespace
}  // namespace pirsut
