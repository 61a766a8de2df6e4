#include "schedule/scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "schedule/check.h"
#include "schedule/record.h"
#include "schedule/schedule_file.h"
#include "terminal/charset.h"

namespace pirsut {
namespace {

const Today kToday2026{126, 0, 1, 4};  // Thursday 1 January 2026

DayKey day(int month, int dayOfMonth) { return resolveDay(kToday2026, month - 1, dayOfMonth); }

// The months (1 to 12) in which `line` shows on day `dayOfMonth`, as "1 3 5".
std::string monthsShown(std::string_view line, int dayOfMonth,
                        TextEncoding encoding = TextEncoding::kShiftJis) {
  std::string months;
  for (int month = 1; month <= 12; ++month) {
    if (matchRecord(line, day(month, dayOfMonth), encoding)) {
      months += (months.empty() ? "" : " ") + std::to_string(month);
    }
  }
  return months;
}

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

TEST(MatchRecord, RemovalColumnCountsFromTheRecordStart) {
  EXPECT_EQ(monthsShown("07/03 10:00-12:00,x\n", 3), "");   // byte 18 is ","
  EXPECT_EQ(monthsShown("p07/03 10:00-12:00,x\n", 3), "");  // the 19th of the line
  EXPECT_EQ(monthsShown("07/03 10:00-12:0,x\n", 3), "7");   // byte 17
  EXPECT_EQ(monthsShown("07/03 10:00-12:00,", 3), "");      // exactly 18 bytes, no line end
  EXPECT_EQ(monthsShown("07/03 10:00-12:00", 3), "7");      // 17 bytes: no removal column
}

// The quick route of recordDays, for a month and a day of two digits, judges as the route every
// other line takes: every pair of month and day bytes around the fields' edges, in either
// encoding, with and without a "p", a removal column, a line too short, and a character of
// UTF-8 that shifts the columns.
TEST(RecordDays, TheQuickRouteJudgesAsAnyLineIsJudged) {
  const std::string bytes = "/0123456789:*p";
  // What comes between the month and the day, and after the day.
  const std::pair<std::string_view, std::string_view> shapes[] = {
      {"", ""},
      {"/", ""},
      {"/", "/x"},
      {"/", " x\n"},
      {"/", "/10:00-12:00,x\n"},
      {"/", "/10:00-12:00 x\n"},
      {"/", "/\xe6\x97\xa5 12:00,x\n"},
      {"\xe6\x97\xa5", "/12:00,x\n"},  // the day's bytes shifted in the UTF-8 form
  };
  const auto same = [](const record::RecordDays& a, const record::RecordDays& b) {
    return a.months == b.months && a.day == b.day && a.verdict == b.verdict && a.period == b.period;
  };
  int shown = 0;
  for (const char* start : {"", "p"}) {
    for (const char m1 : bytes) {
      for (const char m2 : bytes) {
        for (const char d1 : bytes) {
          for (const char d2 : bytes) {
            for (const auto& [between, after] : shapes) {
              const std::string line = std::string(start) + m1 + m2 + std::string(between) + d1 +
                                       d2 + std::string(after);
              for (const TextEncoding encoding : {TextEncoding::kShiftJis, TextEncoding::kUtf8}) {
                const record::RecordDays quick = record::recordDays(line, encoding);
                ASSERT_TRUE(same(quick, record::judgeAnyLine(line, encoding))) << line;
                shown += quick.shows() ? 1 : 0;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(shown, 1000);
}

TEST(MatchRecord, DayFieldMustMatchExactly) {
  EXPECT_TRUE(matchRecord("02/29 leap\n", resolveDay(Today{124, 0, 1, 1}, 1, 29)));  // 2024
  EXPECT_EQ(monthsShown("*2/31 x\n", 31), "8 10 12");
  EXPECT_EQ(monthsShown("07/32 x\n", 31), "");
}

TEST(MatchRecord, SixRecordsOnFourDays) {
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

TEST(EntryText, StartsAtByteSevenAndStopsAtAZeroByte) {
  EXPECT_EQ(record::entryText("07/03 x\n"), "x\n");
  EXPECT_EQ(record::entryText("p07/03 x\n"), "x\n");
  EXPECT_EQ(record::entryText("07/03\n"), "");
  EXPECT_EQ(record::entryText("07/03xy\n"), "y\n");     // byte 6 is dropped
  EXPECT_EQ(record::entryText("07/03\xb1y\n"), "y\n");  // a half-width katakana too
  // A two-byte character at byte 6 starts the text, but for the full-width blank.
  EXPECT_EQ(record::entryText("07/03\x97\x5c\x92\xe8\n"), "\x97\x5c\x92\xe8\n");  // 予定
  EXPECT_EQ(record::entryText("07/03\x81\x40\x97\x5c\n"), "\x97\x5c\n");
  EXPECT_EQ(record::entryText("p07/03\x81\x40\x97\x5c\n"), "\x97\x5c\n");
  EXPECT_EQ(record::entryText("07/03\x81\x40"), "");
  EXPECT_EQ(record::entryText("07/03\x81\x41x\n"), "\x81\x41x\n");  // 、
  EXPECT_EQ(record::entryText("07/03\x81\n"), "\n");  // a lead byte without its trail byte
  EXPECT_EQ(record::entryText("07/03\x81"), "");
  EXPECT_EQ(record::entryText(std::string_view{"07/03 a\0b\n", 10}), "a");
  EXPECT_EQ(record::entryText("07/03 100% \x1b[31m\n"), "100% \x1b[31m\n");
}

// The Shift_JIS (CP932) form of the UTF-8 `text`, or nothing when CP932 cannot hold it.
std::optional<std::string> shiftJisForm(std::string_view text) {
  CharsetConverter converter;
  std::string out;
  if (!converter.open("CP932", "UTF-8") || !converter.convert(text, out)) return std::nullopt;
  return out;
}

// A UTF-8 line is read as its Shift_JIS form: its columns count the bytes of that form, not its
// own. Each row gives the months the line shows in on the 3rd, its entry text, and what the check
// says of it; where CP932 holds the line, its Shift_JIS form must say the same.
TEST(Utf8Layout, ColumnsCountTheBytesOfTheShiftJisForm) {
  const struct {
    std::string_view line;
    const char* months;
    std::string_view entry;
    LineKind kind;
  } cases[] = {
      // A comma at byte 18 of the UTF-8 bytes, at byte 16 of the Shift_JIS form: shown.
      {"07/03 会議12345,x\n", "7", "会議12345,x\n", LineKind::kShows},
      {"p07/03 会議12345,x\n", "7", "会議12345,x\n", LineKind::kShows},
      // A comma at byte 18 of the Shift_JIS form, at byte 20 of the UTF-8 bytes: switched off.
      {"07/03 会議1234567,x\n", "", "会議1234567,x\n", LineKind::kSwitchedOff},
      {"07/03 会議1234567,", "", "会議1234567,", LineKind::kSwitchedOff},  // the last byte
      {"*1/03 あいうえお1,x\n", "", "あいうえお1,x\n", LineKind::kSwitchedOff},
      // A half-width katakana is one byte in Shift_JIS, three in UTF-8.
      {"07/03 ｶﾅｶﾅ1234567,x\n", "", "ｶﾅｶﾅ1234567,x\n", LineKind::kSwitchedOff},
      {"07/03 ｶﾅｶﾅ12345,x\n", "7", "ｶﾅｶﾅ12345,x\n", LineKind::kShows},
      // A character beside the two-byte one at byte 17: the comma behind it is byte 19.
      {"07/03 1234567890あ,x\n", "7", "1234567890あ,x\n", LineKind::kShows},
      {"07/03 123456789あ,x\n", "", "123456789あ,x\n", LineKind::kSwitchedOff},
      // Characters CP932 cannot hold take two bytes, as a character that it can.
      {"07/03 😀😀😀😀😀1,x\n", "", "😀😀😀😀😀1,x\n", LineKind::kSwitchedOff},
      {"07/03 ü,x\n", "7", "ü,x\n", LineKind::kShows},
      // Fields that are not ASCII, or stand where the Shift_JIS form moves them.
      {"０7/03 x\n", "", " x\n", LineKind::kNeverShows},  // a full-width digit
      {"*あ03 x\n", "", "x\n", LineKind::kNeverShows},
      {"07あ03 x\n", "", " x\n", LineKind::kNeverShows},
      {"07/あ x\n", "", "x\n", LineKind::kNeverShows},
      {"07あ", "", "", LineKind::kNeverShows},  // four bytes of Shift_JIS: too short
      // Byte 6 a two-byte character: the entry text starts with it, but after a full-width
      // blank.
      {"07/03あいう\n", "7", "あいう\n", LineKind::kShows},
      {"07/03あ", "7", "あ", LineKind::kShows},
      {"07/03　いう\n", "7", "いう\n", LineKind::kShows},
      {"07/03　", "7", "", LineKind::kShows},
      {"p07/03　　いう\n", "7", "　いう\n", LineKind::kShows},
      {"07/03😀いう\n", "7", "😀いう\n", LineKind::kShows},
      {"07/03ｱいう\n", "7", "いう\n", LineKind::kShows},             // one byte, like a blank
      {"07/03\xe3\x80いう\n", "7", "\x80いう\n", LineKind::kShows},  // a cut character: two bytes
      // A byte that starts no character counts one, like a stray byte of Shift_JIS.
      {"07/03 \xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff,x\n", "",
       "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff,x\n", LineKind::kSwitchedOff},
      {"07/03 あ\xff"
       "12345678,x\n",
       "",
       "あ\xff"
       "12345678,x\n",
       LineKind::kSwitchedOff},
  };
  for (const auto& c : cases) {
    constexpr TextEncoding kUtf8 = TextEncoding::kUtf8;
    EXPECT_EQ(monthsShown(c.line, 3, kUtf8), c.months) << c.line;
    EXPECT_EQ(record::entryText(c.line, kUtf8), c.entry) << c.line;
    EXPECT_EQ(judgeLine(c.line, kUtf8).kind, c.kind) << c.line;
    const std::optional<std::string> sjis = shiftJisForm(c.line);
    if (!sjis) continue;
    EXPECT_EQ(monthsShown(*sjis, 3), c.months) << c.line;
    EXPECT_EQ(judgeLine(*sjis, TextEncoding::kShiftJis).kind, c.kind) << c.line;
    EXPECT_EQ(shiftJisForm(c.entry), std::string{record::entryText(*sjis)}) << c.line;
  }
}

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

// Runs of days collected in one pass against the same days scanned one at a time.
class DayScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("pirsut_scan_test_" + std::to_string(getpid()) + ".dat");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  void open(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    ASSERT_TRUE(file_.open(path_.string()));
  }

  // Every day's entries, one pass per day.
  std::vector<std::vector<std::string>> oneByOne(const std::vector<DayKey>& days, bool hide) {
    std::vector<std::vector<std::string>> result;
    for (const DayKey& key : days) {
      result.emplace_back();
      scanDay(file_, key, hide,
              [&](std::string_view text, bool) { result.back().emplace_back(text); });
    }
    return result;
  }

  // Every day's entries, collected in runs as the listing asks for them; also counts the passes.
  std::vector<std::vector<std::string>> inRuns(const std::vector<DayKey>& days, bool hide,
                                               std::size_t room, int& passes) {
    std::vector<std::vector<std::string>> result;
    DayScan scan(room);
    passes = 0;
    for (std::size_t first = 0; first < days.size();) {
      const std::span<const DayKey> rest{days.data() + first, days.size() - first};
      const std::size_t collected = scan.collect(file_, rest, hide);
      ++passes;
      if (collected == 0) {
        result.emplace_back();
        scanDay(file_, days[first], hide,
                [&](std::string_view text, bool) { result.back().emplace_back(text); });
        ++first;
        continue;
      }
      for (std::size_t i = 0; i < collected; ++i) {
        result.emplace_back(scan.entries(i).begin(), scan.entries(i).end());
      }
      first += collected;
    }
    return result;
  }

  std::filesystem::path path_;
  ScheduleFile file_;
};

std::vector<DayKey> window(const Today& today, int baseMonth, int baseDay, int first, int last) {
  std::vector<DayKey> days;
  for (int offset = first; offset <= last; ++offset) {
    days.push_back(resolveDay(today, baseMonth, baseDay + offset));
  }
  return days;
}

TEST_F(DayScanTest, ARunEqualsItsDaysOneByOne) {
  // Across a block edge of the reader, but within a piece: a longer line's days are left to a
  // pass of their own.
  const std::string longText(60000, 'L');
  std::string file =
      "12/31 new year's eve\n"
      "01/01 new year\n"
      "*1/01 odd months\n"
      "*2/01 even months\n"
      "*//15 every month\n"
      "*3/31 quarter end\n"
      "p02/28 with a p\n"
      "02/29 leap day\n"
      "01/15 10:00-12:00,removed\n"
      "01/15 10:00-12:0,kept\n"
      "01/15 " +
      longText +
      "\n"
      "# a comment\n"
      "03/01 no line end";
  file.insert(0, std::string(65530, '#') + "\n");  // the records start near a block edge
  open(file);
  const Today today{123, 11, 20, 3};  // 20 December 2023
  const struct {
    const char* name;
    std::vector<DayKey> days;
  } windows[] = {
      {"across a year end and into a leap February", window(today, 11, 20, -10, 90)},
      {"a whole year", window(today, 11, 20, 0, 400)},
      {"backwards from the base", window(today, 0, 1, -40, 5)},
      {"one day", window(today, 1, 29, 0, 0)},
  };
  for (const auto& w : windows) {
    for (const bool hide : {false, true}) {
      int passes = 0;
      const auto expected = oneByOne(w.days, hide);
      EXPECT_EQ(inRuns(w.days, hide, DayScan::kDefaultRoom, passes), expected) << w.name;
      EXPECT_EQ(passes,
                static_cast<int>((w.days.size() + DayScan::kMaxDays - 1) / DayScan::kMaxDays))
          << w.name;
      // A room too small for any day but the emptiest ends a run at almost every day.
      EXPECT_EQ(inRuns(w.days, hide, 40, passes), expected) << w.name << ", small room";
      EXPECT_EQ(inRuns(w.days, hide, 0, passes), expected) << w.name << ", no room";
      const auto daysWithEntries = std::count_if(
          expected.begin(), expected.end(), [](const auto& entries) { return !entries.empty(); });
      EXPECT_GE(passes, daysWithEntries) << w.name << ", no room";
    }
  }
}

TEST_F(DayScanTest, AFullRoomEndsTheRunAtTheLastWholeDay) {
  open("01/02 bb\n01/01 aaaa\n01/03 c\n01/02 b2\n");
  const std::vector<DayKey> days = window(kToday2026, 0, 1, 0, 2);
  const std::size_t cost = DayScan::kEntryCost;
  // Room for 1 January ("aaaa\n") and the first entry of the 2nd, not for its second one.
  DayScan scan(5 + cost + 3 + cost + 2);
  ASSERT_EQ(scan.collect(file_, days, false), 1u);
  EXPECT_EQ(std::vector<std::string_view>(scan.entries(0).begin(), scan.entries(0).end()),
            std::vector<std::string_view>{"aaaa\n"});
  DayScan roomy;
  ASSERT_EQ(roomy.collect(file_, days, false), 3u);
  // A later day's entry that came first gives its room up to an earlier day's.
  open("01/03 cccc\n01/01 a\n");
  DayScan tight(5 + cost);
  ASSERT_EQ(tight.collect(file_, days, false), 2u);
  EXPECT_EQ(tight.entries(0).size(), 1u);
  EXPECT_EQ(tight.entries(1).size(), 0u);
  EXPECT_EQ(std::vector<std::string_view>(roomy.entries(1).begin(), roomy.entries(1).end()),
            (std::vector<std::string_view>{"bb\n", "b2\n"}));
}

// The first block of the file tells Shift_JIS, the whole file UTF-8: the pass that settles it is
// read again in UTF-8, where the comma of "会議1234567,x" stands at byte 18.
// A first block of Shift_JIS lines outvoted by the UTF-8 lines after it: the file is UTF-8 from
// the first pass on.
TEST_F(DayScanTest, TheEncodingIsDecidedBeforeTheFirstPass) {
  std::string bytes;
  while (bytes.size() < ScheduleFile::kBlockSize) bytes += "# \x93\xfa\n";  // 日
  const std::size_t shiftJisLines = bytes.size() / 5;
  for (std::size_t i = 0; i <= shiftJisLines; ++i) bytes += "# 日\n";
  bytes += "07/03 会議1234567,x\n07/03 日\n";
  open(bytes);
  ASSERT_EQ(file_.encoding(), TextEncoding::kUtf8);
  DayScan scan;
  const std::vector<DayKey> days{day(7, 3)};
  ASSERT_EQ(scan.collect(file_, days, false), 1u);
  EXPECT_EQ(std::vector<std::string_view>(scan.entries(0).begin(), scan.entries(0).end()),
            std::vector<std::string_view>{"日\n"});
  open(bytes);
  EXPECT_EQ(oneByOne(days, false), std::vector<std::vector<std::string>>{{"日\n"}});
}

TEST_F(DayScanTest, HiddenBirthdaysAreNotCollected) {
  open("01/01 \x96\x85\x82\xcc\x92\x61\x90\xb6\x93\xfa\n01/01 \x92\x61\x90\xb6\x89\xef\n");
  DayScan scan;
  const std::vector<DayKey> days{day(1, 1)};
  ASSERT_EQ(scan.collect(file_, days, true), 1u);
  EXPECT_EQ(scan.entries(0).size(), 1u);  // 誕生会 stays
  ASSERT_EQ(scan.collect(file_, days, false), 1u);
  EXPECT_EQ(scan.entries(0).size(), 2u);
}

}  // namespace
}  // namespace pirsut
