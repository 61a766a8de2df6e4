/*
 * Checks how schedule records are matched to days, cut down to their text and written to the
 * console. The matching tests build a day key, pass it with a raw record to `matchRecord`, and
 * compare the months or record numbers that come back as text. The display tests run `showEntry`
 * against the fake terminal, whose state is shared between tests, so they reset it before writing
 * and then compare its exact bytes with the pager's line count. Non-ASCII text is mostly spelled
 * as Shift_JIS byte escapes, because the code under test works on bytes.
 */
#include "schedule/schedule.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/fake_terminal.h"
#include "terminal/pager.h"

namespace pirsut {
namespace {

// `resolveDay` takes years since 1900 and months from 0, so `day(7, 3)` passes (126, 6, 3), which
// is 3 July 2026. That year has no 29 February.
DayKey day(int month, int dayOfMonth) { return resolveDay(126, month - 1, dayOfMonth); }

// The months (1 to 12) in which `line` shows on day `dayOfMonth`, as "1 3 5".
std::string monthsShown(std::string_view line, int dayOfMonth) {
  std::string months;
  for (int month = 1; month <= 12; ++month) {
    // All twelve months are asked for, even when `dayOfMonth` does not exist in some of them, as
    // with 31 in February.
    if (matchRecord(line, day(month, dayOfMonth))) {
      months += (months.empty() ? "" : " ") + std::to_string(month);
    }
  }
  return months;
}

// In the "*" rows the period is the distance of the next character from '0', and a record shows in
// months divisible by it: "*3" gives 3, 6, 9 and 12. The digit '1' is the exception and means odd
// months, while '/', also at distance 1, gives all twelve. A distance above 12, as for 'A', leaves
// no month.
TEST(MatchRecord, OneLineFiles) {
  const struct {
    const char* line;
    const char* months;  // the months in which it shows on the 3rd
  } cases[] = {
      {"07/03 x\n", "7"},
      {"07-03 x\n", "7"},  // the separators are never looked at
      {"07.03 x\n", "7"},
      {"7/03 x\n", ""},  // the month needs two digits
      {"07/3 x\n", ""},  // the day too
      {"p07/03 x\n", "7"},
      {"P07/03 x\n", ""},
      {"pp07/03 x\n", ""},  // one "p" only
      {"*1/03 x\n", "1 3 5 7 9 11"},
      {"*2/03 x\n", "2 4 6 8 10 12"},
      {"*3/03 x\n", "3 6 9 12"},
      {"*4/03 x\n", "4 8 12"},
      {"*5/03 x\n", "5 10"},
      {"*6/03 x\n", "6 12"},
      {"*7/03 x\n", "7"},
      {"*8/03 x\n", "8"},
      {"*9/03 x\n", "9"},
      {"*0/03 x\n", ""},                            // period 0 selects nothing
      {"*//03 x\n", "1 2 3 4 5 6 7 8 9 10 11 12"},  // |'/' - '0'| = 1
      {"*./03 x\n", "2 4 6 8 10 12"},               // 2
      {"*:/03 x\n", "10"},                          // 10
      {"*</03 x\n", "12"},                          // 12
      {"*A/03 x\n", ""},                            // 17
      {"07/03 10:00-12:00,x\n", ""},                // byte 18 is ","
      {"p07/03 10:00-12:00,x\n", ""},               // counted from the record start
      {"07/03 10:00-12:0,x\n", "7"},                // byte 17
      {"07/03\n", "7"},                             // an empty entry text
      {"07/03", "7"},                               // no line end at all
      {"07/0", ""},                                 // no whole day field
      {"13/03 x\n", ""},
      {"", ""},
      {"\n", ""},
      {"\x1a", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(monthsShown(c.line, 3), c.months) << c.line;
}

TEST(MatchRecord, DayFieldMustMatchExactly) {
  // Calls `resolveDay` directly because the year fixed in `day` is not a leap year.
  EXPECT_TRUE(matchRecord("02/29 leap\n", resolveDay(124, 1, 29)));  // 2024
  // Months 2, 4 and 6 fit the period but have no 31st, so the record must not show there or slip
  // to a neighbouring day.
  EXPECT_EQ(monthsShown("*2/31 x\n", 31), "8 10 12");
  EXPECT_EQ(monthsShown("07/32 x\n", 31), "");
}

// The fifth record never shows, since its 18th byte is a comma. On 7/3 the fourth shows because
// July is odd; on 8/3 it does not, which leaves that day empty.
TEST(MatchRecord, WorkedExample) {
  const char* lines[] = {
      "07/03 \x8e\x95\x88\xe3\x8e\xd2 10:00\r\n",                            // 歯医者 10:00
      "p07/03 \x8f\x91\x97\xde\x82\xf0\x8f\x6f\x82\xb7\r\n",                 // 書類を出す
      "*2/15 \x89\xc6\x92\xc0\x82\xf0\x90\x55\x82\xe8\x8d\x9e\x82\xde\r\n",  // 家賃を振り込む
      "*1/03 \x8c\x8e\x97\xe1\x89\xef\r\n",                                  // 月例会
      "07/03 10:00-12:00,\x91\xc5\x8d\x87\x82\xb9\r\n",      // 10:00-12:00,打合せ
      "08/15 \x96\x85\x82\xcc\x92\x61\x90\xb6\x93\xfa\r\n",  // 妹の誕生日
  };
  const struct {
    int month, dayOfMonth;
    const char* shown;  // line numbers
  } days[] = {{7, 3, "1 2 4"}, {8, 15, "3 6"}, {8, 3, ""}, {9, 3, "4"}};
  for (const auto& d : days) {
    std::string shown;
    for (int i = 0; i < 6; ++i) {
      if (matchRecord(lines[i], day(d.month, d.dayOfMonth))) {
        shown += (shown.empty() ? "" : " ") + std::to_string(i + 1);
      }
    }
    EXPECT_EQ(shown, d.shown) << d.month << "/" << d.dayOfMonth;
  }
}

// Bytes are counted from 1, after a leading "p" if there is one. In "07/03\n" the line feed is
// itself byte 6, so nothing remains.
TEST(EntryText, StartsAtByteSevenAndStopsAtAZeroByte) {
  EXPECT_EQ(entryText("07/03 x\n"), "x\n");
  EXPECT_EQ(entryText("p07/03 x\n"), "x\n");
  EXPECT_EQ(entryText("07/03\n"), "");
  EXPECT_EQ(entryText("07/03\x97\x5c\x92\xe8\n"), "\x5c\x92\xe8\n");  // byte 6 is dropped
  // The explicit length of 10 carries the bytes beyond the zero into the view; a plain literal
  // would end at the zero and test nothing.
  EXPECT_EQ(entryText(std::string_view{"07/03 a\0b\n", 10}), "a");
  EXPECT_EQ(entryText("07/03 100% \x1b[31m\n"), "100% \x1b[31m\n");
}

// In the row starting 83 92, those two bytes form one character, so the word's first byte is only
// a trail byte there and the match must fail. B1 is a whole character by itself, so the same word
// after it counts.
TEST(IsBirthdayEntry, OnlyAtACharacterBoundary) {
  const struct {
    const char* text;
    TextEncoding encoding;
    bool birthday;
  } cases[] = {
      {"\x96\x85\x82\xcc\x92\x61\x90\xb6\x93\xfa\n", TextEncoding::kShiftJis, true},  // 妹の誕生日
      {"\x92\x61\x90\xb6\x93\xfa", TextEncoding::kShiftJis, true},                    // 誕生日
      {"\x92\x61\x90\xb6\x89\xef\n", TextEncoding::kShiftJis, false},                 // 誕生会
      {"\x83\x92\x61\x90\xb6\x93\xfa\n", TextEncoding::kShiftJis, false},  // ヲa生日: across
      {"a\x92\x61\x90\xb6\x93\xfa", TextEncoding::kShiftJis, true},
      {"\xb1\x92\x61\x90\xb6\x93\xfa", TextEncoding::kShiftJis, true},  // after a half-width ｱ
      {"\x92\x61\x90\xb6\x93", TextEncoding::kShiftJis, false},
      {"", TextEncoding::kShiftJis, false},
      {"妹の誕生日\n", TextEncoding::kUtf8, true},
      {"誕生会\n", TextEncoding::kUtf8, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isBirthdayEntry(c.text, c.encoding), c.birthday) << c.text;
}

// The colour reset comes after the line end, whether that came with the text or was added. The "%s
// %d" row shows that text is not taken as a format string.
TEST(ShowEntry, WritesOneWholeConsoleLine) {
  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"x\n", "        \x1b[37mx\n\x1b[m"}, {"x\r\n", "        \x1b[37mx\r\n\x1b[m"},
      {"x", "        \x1b[37mx\n\x1b[m"},  // the line end is added where the text has none
      {"", "        \x1b[37m\n\x1b[m"},     {"%s %d\n", "        \x1b[37m%s %d\n\x1b[m"},
  };
  for (const auto& c : cases) {
    // Output from the previous case would otherwise still stand before this one's.
    fake::reset();
    Pager pager(false);
    showEntry(c.text, TextEncoding::kShiftJis, false, pager);
    EXPECT_EQ(fake::terminal().output, c.written);
    EXPECT_EQ(pager.countedLines(), 1);
  }
}

TEST(ShowEntry, HiddenBirthdaysAreNotCounted) {
  fake::reset();
  Pager pager(false);
  // With the third argument true, a birthday entry leaves no trace: not even the indent or colour
  // codes are written.
  showEntry("\x92\x61\x90\xb6\x93\xfa\n", TextEncoding::kShiftJis, true, pager);
  EXPECT_EQ(fake::terminal().output, "");
  EXPECT_EQ(pager.countedLines(), 0);
  showEntry("\x92\x61\x90\xb6\x93\xfa\n", TextEncoding::kShiftJis, false, pager);
  showEntry("\xe8\xaa\x95\xe7\x94\x9f\xe6\x97\xa5\n", TextEncoding::kUtf8, true, pager);  // 誕生日
  // Of the three calls only the second, with hiding off, adds a line; the last is hidden by the
  // word's UTF-8 form.
  EXPECT_EQ(pager.countedLines(), 1);
  EXPECT_EQ(pager.countedLines(), 1);
}

}  // namespace
}  // namespace pirsut
