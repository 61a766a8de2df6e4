#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace pirsut {
namespace {

struct ResolveCase {
  std::int32_t year;  // full year of Today
  int baseMonth;      // 1 = January, as people write it
  int baseDay;
  std::int32_t offset;
  const char* expected;  // "mm/dd"
  std::int32_t yearCarry;
};

std::string keyText(const DayKey& key) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d/%02d", key.month, key.day);
  return text;
}

Today todayIn(std::int32_t yearCount) { return {yearCount, 0, 1, 0}; }

TEST(ResolveDay, WalksThroughMonthsAndYears) {
  const ResolveCase cases[] = {
      {1999, 1, 31, 0, "01/31", 0},  // the base date itself
      {1999, 1, 31, 1, "02/01", 0},  // month ends
      {1999, 1, 30, 2, "02/01", 0},
      {1999, 4, 30, 1, "05/01", 0},
      {1996, 2, 28, 1, "02/29", 0},  // leap year
      {1996, 2, 28, 2, "03/01", 0},
      {1997, 2, 28, 1, "03/01", 0},   // common year
      {2000, 2, 28, 1, "02/29", 0},   // divisible by 400
      {2100, 2, 28, 1, "03/01", 0},   // a century year is common
      {1999, 12, 31, 1, "01/01", 1},  // into the next year
      {1999, 12, 20, 15, "01/04", 1},
      {1999, 12, 1, 90, "02/29", 1},    // February of the year walked into
      {1999, 12, 15, 400, "01/18", 2},  // two New Years
      {1997, 3, 1, 400, "04/05", 1},
      {2099, 12, 1, 90, "03/01", 1},   // 2100 has no 29 February
      {2026, 3, 10, -40, "01/29", 0},  // back through February
      {2026, 1, 1, -1, "12/31", -1},   // back into the previous year
      {2000, 3, 1, -1, "02/29", 0},
      {2001, 1, 5, -10, "12/26", -1},
      {2026, 1, 1, -366, "12/31", -2},
  };
  for (const ResolveCase& c : cases) {
    const DayKey key = resolveDay(todayIn(c.year - 1900), c.baseMonth - 1, c.baseDay + c.offset);
    EXPECT_EQ(keyText(key), c.expected)
        << c.year << " " << c.baseMonth << "/" << c.baseDay << " + " << c.offset;
    EXPECT_EQ(key.yearCarry, c.yearCarry) << c.expected;
  }
}

std::string text(std::chrono::year_month_day date) {
  return std::to_string(static_cast<int>(date.year())) + "-" +
         std::to_string(unsigned{date.month()}) + "-" + std::to_string(unsigned{date.day()});
}

// Every offset from -400 to 400 and a spread over the whole 16-bit range, from several base
// dates, against the standard library's calendar: the date, the year and the weekday.
TEST(ResolveDay, AgreesWithTheCivilCalendarForEveryOffset) {
  using namespace std::chrono;
  const year_month_day bases[] = {
      2026y / December / 20, 1999y / June / 30,   2000y / February / 29,
      2099y / December / 31, 2024y / January / 1,
  };
  std::vector<std::int32_t> offsets{-32768, 32767};
  for (std::int32_t offset = -400; offset <= 400; ++offset) offsets.push_back(offset);
  for (std::int32_t offset = -32768; offset <= 32767; offset += 127) offsets.push_back(offset);
  for (const year_month_day base : bases) {
    const Today today{static_cast<int>(base.year()) - 1900,
                      static_cast<int>(static_cast<unsigned>(base.month())) - 1,
                      static_cast<int>(static_cast<unsigned>(base.day())),
                      static_cast<int>(weekday{sys_days{base}}.c_encoding())};
    for (const std::int32_t offset : offsets) {
      const year_month_day expected{sys_days{base} + days{offset}};
      const DayKey key = resolveDay(today, today.month, today.day + offset);
      const bool same =
          key.month == static_cast<int>(unsigned{expected.month()}) &&
          key.day == static_cast<int>(unsigned{expected.day()}) &&
          listedYear(today, key) == static_cast<int>(expected.year()) &&
          weekdayOf(today, key) == static_cast<int>(weekday{sys_days{expected}}.c_encoding());
      if (!same) {
        ADD_FAILURE() << "offset " << offset << " from " << text(base) << " gives " << keyText(key)
                      << " " << listedYear(today, key) << ", expected " << text(expected);
        return;
      }
    }
  }
}

// Both directions of the day count over a wide span, and the fixed points people know.
TEST(Calendar, DayCountsGoBothWays) {
  EXPECT_EQ(daysFromCivil({1970, 1, 1}), 0);
  EXPECT_EQ(daysFromCivil({2000, 3, 1}), 11017);
  EXPECT_EQ(daysFromCivil({1969, 12, 31}), -1);
  for (std::int64_t days = -800000; days <= 800000; days += 97) {
    const CivilDate date = civilFromDays(days);
    ASSERT_EQ(daysFromCivil(date), days) << date.year << "-" << date.month << "-" << date.day;
    ASSERT_TRUE(date.month >= 1 && date.month <= 12 && date.day >= 1 &&
                date.day <=
                    daysInMonth(date.month - 1, static_cast<std::int32_t>(date.year - 1900)));
  }
}

TEST(Calendar, LeapRuleIsGregorian) {
  const std::pair<std::int32_t, bool> years[] = {
      {1900, false}, {1996, true},  {1997, false}, {2000, true},
      {2024, true},  {2026, false}, {2100, false}, {2400, true},
  };
  for (const auto& [year, leap] : years) EXPECT_EQ(isLeapYear(year - 1900), leap) << year;
}

TEST(Calendar, DateExists) {
  struct Case {
    std::int32_t month, day, year;
    bool exists;
  } const cases[] = {
      {4, 30, 2026, true}, {4, 31, 2026, false}, {13, 1, 2026, false}, {0, 5, 2026, false},
      {1, 0, 2026, false}, {1, 32, 2026, false}, {-1, 5, 2026, false}, {12, 31, 2026, true},
      {2, 29, 2024, true}, {2, 29, 2026, false}, {2, 29, 2000, true},  {2, 29, 2100, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dateExists(c.month, c.day, c.year - 1900), c.exists)
        << c.month << "/" << c.day << " " << c.year;
  }
}

TEST(WeekdayName, SundayIsRedAndSaturdayCyan) {
  EXPECT_EQ(weekdayName(0), "\x1b[31m\x93\xfa");  // 日
  EXPECT_EQ(weekdayName(3), "\x90\x85");          // 水
  EXPECT_EQ(weekdayName(6), "\x1b[36m\x93\x79");  // 土
  EXPECT_EQ(weekdayName(7), weekdayName(0));
  EXPECT_EQ(weekdayName(-1), weekdayName(6));
}

TEST(WeekdayOf, FollowsTheDateShownNotTheOffset) {
  // Today is Wednesday 30 June 1999; 25 December 2026 is a Friday whatever the base date.
  const Today today{99, 5, 30, 3};
  DayKey key = resolveDay(today, 11, 25);
  key.yearCarry = 27;
  EXPECT_EQ(weekdayOf(today, key), 5);
  EXPECT_EQ(weekdayOf(today, resolveDay(today, 5, 30 + 3)), 6);  // 3 July 1999, Saturday
}

}  // namespace
}  // namespace pirsut
