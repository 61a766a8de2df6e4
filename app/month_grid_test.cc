#include "app/month_grid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "schedule/entry_days.h"
#include "schedule/schedule_file.h"
#include "terminal/charset.h"

namespace pirsut {
namespace {

std::string toUtf8(std::string_view shiftJis) {
  CharsetConverter converter;
  EXPECT_TRUE(converter.open("UTF-8", "CP932"));
  std::string out;
  EXPECT_TRUE(converter.convert(shiftJis, out)) << shiftJis;
  return out;
}

// Visits a window of `days` days from 1 January 2027 over `path`, wanting the entry days of
// `months`, as the grid over the listing does; what the listing's pass told it.
EntryDays entryDaysOf(const std::filesystem::path& path, std::uint16_t months, bool hideBirthdays,
                      int days) {
  struct NoFormatter final : EntryFormatter {
    void formatEntry(std::string_view, TextEncoding, std::string&) const override {}
    void formatPiece(std::string_view, TextEncoding, Part, PieceCarry&,
                     std::string&) const override {}
  } formatter;
  struct MarksVisitor final : DaySink {
    void entryPiece(std::string_view, TextEncoding) override {}
    void beginDay(const DayKey&) override { EXPECT_TRUE(told) << "marks before the first day"; }
    void entry(std::string_view, TextEncoding) override {}
    Shown endDay() override { return Shown::kWentOn; }
    std::uint16_t monthsToMark() const override { return months; }
    Shown entryDaysRead(const EntryDays& days) override {
      EXPECT_FALSE(told) << "told once";
      told = true;
      found = days;
      return Shown::kWentOn;
    }
    std::uint16_t months = 0;
    bool told = false;
    EntryDays found;
  } visitor;
  visitor.months = months;
  const Today today{127, 0, 1, 5};  // Friday 1 January 2027
  RunSettings settings;
  settings.baseMonth = 0;
  settings.baseDay = 1;
  settings.startOffset = 0;
  settings.endOffset = static_cast<std::int16_t>(days - 1);
  settings.hideBirthdays = hideBirthdays;
  ScheduleFile file;
  EXPECT_TRUE(file.open(path.string()));
  std::string failure;
  EXPECT_TRUE(visitWindow(settings, today, file, formatter, visitor, failure)) << failure;
  EXPECT_TRUE(visitor.told);
  EXPECT_EQ(file.close(), 0);
  return visitor.found;
}

std::vector<std::string> readable(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string& line : lines) out.push_back(toUtf8(line));
  return out;
}

// Columns on a console that shows a two-byte character in two: the escape sequences take none.
int columns(std::string_view shiftJis) {
  int count = 0;
  for (std::size_t at = 0; at < shiftJis.size(); ++at) {
    if (shiftJis[at] == '\x1b') {
      at = shiftJis.find('m', at);
    } else if (shiftJis[at] != '\n') {
      count += isShiftJisLeadByte(static_cast<unsigned char>(shiftJis[at])) ? 2 : 1;
      if (count > 0 && isShiftJisLeadByte(static_cast<unsigned char>(shiftJis[at]))) ++at;
    }
  }
  return count;
}

MonthGridView plainView(CivilDate first, CivilDate last) {
  MonthGridView view;
  view.first = first;
  view.last = last;
  view.today = {2026, 2, 3};
  view.colour = false;
  return view;
}

TEST(MonthGrid, GridsSideBySideAsTheWidthAllows) {
  struct Case {
    int columns;
    int grids;
  };
  // 22 columns a grid, its Saturday's mark and the blank after it; the last needs but 21.
  for (const Case& c : {Case{80, 3}, Case{40, 1}, Case{200, 9}, Case{64, 2}, Case{65, 3},
                        Case{43, 2}, Case{42, 1}, Case{20, 1}, Case{1, 1}}) {
    EXPECT_EQ(gridsPerRow(c.columns), c.grids) << c.columns;
  }
}

TEST(MonthGrid, MonthsTouchedByTheWindow) {
  EXPECT_EQ(monthsTouched({2026, 12, 20}, {2027, 1, 5}), 0x801);
  EXPECT_EQ(monthsTouched({2026, 2, 1}, {2026, 2, 28}), 0x2);
  EXPECT_EQ(monthsTouched({2026, 3, 31}, {2027, 2, 1}), 0xfff);
}

// February 2026 starts on a Sunday and takes four rows; without colour a day that holds an
// entry has "*" behind it, a Saturday's in the gap after the grid.
TEST(MonthGrid, SundayFirstWithMarksWithoutColour) {
  EntryDays marks;
  marks.add(0x2, 3);
  marks.add(0x2, 14);
  marks.add(0x2, 1);
  const std::vector<std::string> expected{
      "     2026年 2月\n",
      "日 月 火 水 木 金 土\n",
      " 1* 2  3* 4  5  6  7\n",
      " 8  9 10 11 12 13 14*\n",
      "15 16 17 18 19 20 21\n",
      "22 23 24 25 26 27 28\n",
      "\n",
  };
  EXPECT_EQ(readable(monthGridLines(plainView({2026, 2, 1}, {2026, 2, 10}), marks)), expected);
}

// August 2026 starts on a Saturday: six rows. Beside it, the grid of September, shorter, and
// the titles of December and January centred over theirs.
TEST(MonthGrid, MonthsSideBySide) {
  MonthGridView view = plainView({2026, 8, 1}, {2026, 9, 3});
  const std::vector<std::string> expected{
      "     2026年 8月            2026年 9月\n",
      "日 月 火 水 木 金 土  日 月 火 水 木 金 土\n",
      "                   1         1  2  3  4  5\n",
      " 2  3  4  5  6  7  8   6  7  8  9 10 11 12\n",
      " 9 10 11 12 13 14 15  13 14 15 16 17 18 19\n",
      "16 17 18 19 20 21 22  20 21 22 23 24 25 26\n",
      "23 24 25 26 27 28 29  27 28 29 30\n",
      "30 31\n",
      "\n",
  };
  EXPECT_EQ(readable(monthGridLines(view, {})), expected);
  view.columns = 40;
  const std::vector<std::string> lines = readable(monthGridLines(view, {}));
  ASSERT_EQ(lines.size(), 17u);
  EXPECT_EQ(lines[9], "     2026年 9月\n");
}

// Every line fits the width it is laid out in, and a grid's columns stand where they stand in
// the first: a character of two bytes taken as one column would shift what follows it.
TEST(MonthGrid, LinesFitTheirWidth) {
  for (const int width : {40, 64, 65, 80, 120, 200}) {
    MonthGridView view = plainView({2026, 1, 1}, {2026, 12, 31});
    view.columns = width;
    view.holidayNames = true;
    for (const bool colour : {false, true}) {
      view.colour = colour;
      EntryDays marks;
      marks.add(0xfff, 7);  // the 7th of every month: some are Saturdays, marked in the gap
      for (const std::string& line : monthGridLines(view, marks)) {
        EXPECT_LE(columns(line), width) << width << " " << toUtf8(line);
      }
    }
  }
}

TEST(MonthGrid, ColoursAsTheDateLines) {
  MonthGridView view = plainView({2026, 2, 10}, {2026, 2, 20});
  view.colour = true;
  view.today = {2026, 2, 14};
  EntryDays marks;
  marks.add(0x2, 3);
  marks.add(0x2, 12);
  const std::vector<std::string> lines = monthGridLines(view, marks);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1],
            "\x1b[31m\x93\xfa\x1b[m \x8c\x8e \x89\xce \x90\x85 \x96\xd8 \x8b\xe0 "
            "\x1b[36m\x93\x79\x1b[m\n");
  // Outside the window dim, an entry's day underlined (bold too, inside it); Sunday red.
  EXPECT_EQ(lines[2],
            "\x1b[2;31m 1\x1b[m \x1b[2m 2\x1b[m \x1b[2;4m 3\x1b[m \x1b[2m 4\x1b[m \x1b[2m 5\x1b[m "
            "\x1b[2m 6\x1b[m \x1b[2;36m 7\x1b[m\n");
  // 11 February, 建国記念の日, a Wednesday in red; today, a Saturday, reversed.
  EXPECT_EQ(lines[3],
            "\x1b[2;31m 8\x1b[m \x1b[2m 9\x1b[m 10 \x1b[31m11\x1b[m \x1b[1;4m12\x1b[m 13 "
            "\x1b[7;36m14\x1b[m\n");
  // 23 February, 天皇誕生日, a Monday.
  EXPECT_EQ(lines[5].substr(0, 25), "\x1b[2;31m22\x1b[m \x1b[2;31m23\x1b[m");
}

// September 2026: 敬老の日 on Monday 21, 秋分の日 on Wednesday 23, and the 国民の休日 between.
// May 2026: 憲法記念日 on the Sunday, and its 振替休日 on Wednesday 6.
TEST(MonthGrid, HolidayNamesWrappedAtTheGridsWidth) {
  EXPECT_EQ(readable({holidayNameLines(2026, 9)}),
            (std::vector<std::string>{"21日 敬老の日", "22日 国民の休日", "23日 秋分の日"}));
  EXPECT_EQ(readable(holidayNameLines(2026, 5)),
            (std::vector<std::string>{" 3日 憲法記念日", " 4日 みどりの日", " 5日 こどもの日",
                                      " 6日 振替休日"}));
  EXPECT_EQ(readable(holidayNameLines(2026, 1)),
            (std::vector<std::string>{" 1日 元日", "12日 成人の日"}));
  EXPECT_EQ(readable(holidayNameLines(2026, 11)),
            (std::vector<std::string>{" 3日 文化の日", "23日 勤労感謝の日"}));
  // A name longer than the grid goes on under itself.
  EXPECT_EQ(
      readable(holidayNameLines(1959, 4)),
      (std::vector<std::string>{"10日 皇太子明仁親王", "     の結婚の儀", "29日 天皇誕生日"}));
  EXPECT_TRUE(holidayNameLines(2026, 6).empty());
}

// Under the grids of a row, the holidays of each month stand under its own grid.
TEST(MonthGrid, HolidayLinesUnderTheirGrids) {
  MonthGridView view = plainView({2026, 12, 20}, {2027, 1, 5});
  view.holidayNames = true;
  const std::vector<std::string> lines = readable(monthGridLines(view, {}));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "     2026年12月            2027年 1月\n");
  EXPECT_EQ(lines[8], "                       1日 元日\n");
  EXPECT_EQ(lines[9], "                      11日 成人の日\n");
}

TEST(MonthGrid, EntryDaysFromTheRecordsThatShow) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "pirsut_month_grid_test.dat";
  std::ofstream(path, std::ios::binary) << "02/03 a\n"
                                           "*2/10 every even month\n"
                                           "*1/11 every odd month\n"
                                           "03/04 10:00-12:00,off\n"
                                           "p03/05 behind a p\n"
                                           "03/06 \x96\x85\x82\xcc\x92\x61\x90\xb6\x93\xfa\n"
                                           "# 03/07 a comment\n";
  for (const bool hideBirthdays : {false, true}) {
    // February and March, from a window of their days and of a day of January alone.
    for (const int days : {1, 90}) {
      const EntryDays found = entryDaysOf(path, 0x6, hideBirthdays, days);
      EXPECT_TRUE(found.holds(2, 3));
      EXPECT_TRUE(found.holds(2, 10));
      EXPECT_FALSE(found.holds(3, 10));
      EXPECT_TRUE(found.holds(3, 11));
      EXPECT_FALSE(found.holds(4, 10)) << "April is not asked for";
      EXPECT_FALSE(found.holds(3, 4));
      EXPECT_TRUE(found.holds(3, 5));
      EXPECT_EQ(found.holds(3, 6), !hideBirthdays);
      EXPECT_FALSE(found.holds(3, 7));
    }
  }
  std::filesystem::remove(path);
}

// A file of 3 MiB is read in parts at once where the machine has the processors: every record
// counts, whichever part its line starts in, the first and the last line of the file too, and a
// birthday whose text runs past the end of a part is found in it.
TEST(MonthGrid, EntryDaysOfALargeFile) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "pirsut_month_grid_large_test.dat";
  std::string bytes = "01/01 first\n";
  const std::string filler = "# " + std::string(60, 'x') + "\n";
  constexpr std::size_t kSize = std::size_t{3} << 20;
  for (int day = 2; bytes.size() < kSize; ++day) {
    while (bytes.size() % (std::size_t{1} << 18) > filler.size()) bytes += filler;
    if (day <= 28) bytes += "03/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " x\n";
    bytes += filler;
  }
  // Across the middle of the file, where two parts meet whatever their number: a long text
  // with the birthday at its end.
  const std::size_t middle = bytes.size() / 2 - 100;
  bytes.insert(bytes.find('\n', middle) + 1, "04/01 " + std::string(ScheduleFile::kPieceSize, 'y') +
                                                 "\x96\x85\x82\xcc\x92\x61\x90\xb6\x93\xfa\n");
  bytes += "12/31 last";
  std::ofstream(path, std::ios::binary) << bytes;
  for (const bool hideBirthdays : {false, true}) {
    // A year's window, and one of a day: the birthday's day listed, and not.
    for (const int days : {1, 365}) {
      const EntryDays found = entryDaysOf(path, 0xfff, hideBirthdays, days);
      EXPECT_TRUE(found.holds(1, 1));
      EXPECT_TRUE(found.holds(12, 31));
      EXPECT_EQ(found.holds(4, 1), !hideBirthdays);
      for (int day = 2; day <= 12; ++day) EXPECT_TRUE(found.holds(3, day)) << day;
      EXPECT_FALSE(found.holds(3, 29));
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace pirsut
