#include "schedule/check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "schedule/scan.h"
#include "schedule/schedule_file.h"
#include "text/line_end.h"

namespace pirsut {
namespace {

using R = CheckReason;

// The months of a bit set (bit 0 = January) as "2 4 6".
std::string monthList(std::uint16_t months) {
  std::string list;
  for (int month = 1; month <= 12; ++month) {
    if ((months & (1u << (month - 1))) == 0) continue;
    list += (list.empty() ? "" : " ") + std::to_string(month);
  }
  return list;
}

TEST(JudgeLine, EveryReason) {
  const struct {
    std::string_view line;
    LineKind kind;
    std::vector<CheckReason> reasons;
    const char* periodMonths = "";
  } cases[] = {
      {"07/03 x\n", LineKind::kShows, {}},
      {"07-03 x\n", LineKind::kShows, {}},  // the separators are never looked at
      {"p07/03 x\n", LineKind::kShows, {}},
      {"07/03\n", LineKind::kShows, {}},
      {"07/03", LineKind::kShows, {}},  // five bytes, no line end
      {"01/31 x\n", LineKind::kShows, {}},
      {"12/31 x\n", LineKind::kShows, {}},
      {"*2/31 x\n", LineKind::kShows, {}, "2 4 6 8 10 12"},  // August, October, December
      {"*6/31 x\n", LineKind::kShows, {}, "6 12"},           // December
      {"*3/10 x\n", LineKind::kShows, {}, "3 6 9 12"},
      {"*2/29 x\n", LineKind::kShows, {}, "2 4 6 8 10 12"},  // every year, in April at least
      // The month field.
      {"7/03 x\n", LineKind::kNeverShows, {R::kBadMonth}},
      {"00/03 x\n", LineKind::kNeverShows, {R::kBadMonth}},
      {"13/03 x\n", LineKind::kNeverShows, {R::kBadMonth}},
      {"1a/03 x\n", LineKind::kNeverShows, {R::kBadMonth}},
      {"0 /03 x\n", LineKind::kNeverShows, {R::kBadMonth}},
      {"13/32 x\n", LineKind::kNeverShows, {R::kBadMonth}},  // the first fault is the one told
      // The day field.
      {"07/3 x\n", LineKind::kNeverShows, {R::kBadDay}},
      {"07/00 x\n", LineKind::kNeverShows, {R::kBadDay}},
      {"07/32 x\n", LineKind::kNeverShows, {R::kBadDay}},
      {"07/0\n", LineKind::kNeverShows, {R::kBadDay}},  // the line feed is byte 5
      {"*2/99 x\n", LineKind::kNeverShows, {R::kBadDay}},
      // A day that none of the months has.
      {"02/30 x\n", LineKind::kNeverShows, {R::kNoSuchDay}},
      {"02/31 x\n", LineKind::kNeverShows, {R::kNoSuchDay}},
      {"04/31 x\n", LineKind::kNeverShows, {R::kNoSuchDay}},
      {"06/31 x\n", LineKind::kNeverShows, {R::kNoSuchDay}},
      {"09/31 x\n", LineKind::kNeverShows, {R::kNoSuchDay}},
      {"11/31 x\n", LineKind::kNeverShows, {R::kNoSuchDay}},
      {"*9/31 x\n", LineKind::kNeverShows, {R::kNoSuchDay}},
      {"*</30 x\n", LineKind::kShows, {R::kOddPeriod}, "12"},
      // The leading "p".
      {"P07/03 x\n", LineKind::kNeverShows, {R::kCapitalP}},
      {"pP07/03 x\n", LineKind::kNeverShows, {R::kCapitalP}},
      {"pp07/03 x\n", LineKind::kNeverShows, {R::kSecondP}},
      {"P\n", LineKind::kNeverShows, {R::kCapitalP}},
      // Too short to hold a day field.
      {"0\n", LineKind::kNeverShows, {R::kTooShort}},
      {"07/0", LineKind::kNeverShows, {R::kTooShort}},
      {"*1/\n", LineKind::kNeverShows, {R::kTooShort}},
      {"p\n", LineKind::kNeverShows, {R::kTooShort}},
      {"p", LineKind::kNeverShows, {R::kTooShort}},
      {"p07/0", LineKind::kNeverShows, {R::kTooShort}},  // counted from the record start
      // Period bytes that select no month.
      {"*0/03 x\n", LineKind::kNeverShows, {R::kNoMonth}},
      {"*A/03 x\n", LineKind::kNeverShows, {R::kNoMonth}},
      {"*=/03 x\n", LineKind::kNeverShows, {R::kNoMonth}},  // 13
      {"*#/03 x\n", LineKind::kNeverShows, {R::kNoMonth}},  // 13
      {"* /03 x\n", LineKind::kNeverShows, {R::kNoMonth}},
      {"*\x82/03 x\n", LineKind::kNeverShows, {R::kNoMonth}},
      {"*0/32 x\n", LineKind::kNeverShows, {R::kNoMonth}},
      // Period bytes that are no digits but select months.
      {"*//03 x\n", LineKind::kShows, {R::kOddPeriod}, "1 2 3 4 5 6 7 8 9 10 11 12"},
      {"*./03 x\n", LineKind::kShows, {R::kOddPeriod}, "2 4 6 8 10 12"},
      {"*-/03 x\n", LineKind::kShows, {R::kOddPeriod}, "3 6 9 12"},
      {"*:/03 x\n", LineKind::kShows, {R::kOddPeriod}, "10"},
      {"*;/03 x\n", LineKind::kShows, {R::kOddPeriod}, "11"},
      {"*$/03 x\n", LineKind::kShows, {R::kOddPeriod}, "12"},
      {"*;/31 x\n", LineKind::kNeverShows, {R::kNoSuchDay}},  // November has 30 days
      // Notes on records that show.
      {"02/29 x\n", LineKind::kShows, {R::kLeapYearsOnly}},
      {"*1/03 x\n", LineKind::kShows, {R::kOddMonthsOnly}, "1 3 5 7 9 11"},
      {"p*1/03 x\n", LineKind::kShows, {R::kOddMonthsOnly}, "1 3 5 7 9 11"},
      // The comma at byte 18, counted from the record start.
      {"07/03 10:00-12:00,x\n", LineKind::kSwitchedOff, {R::kRemovedByComma}},
      {"p07/03 10:00-12:00,x\n", LineKind::kSwitchedOff, {R::kRemovedByComma}},
      {"07/03 10:00-12:0,x\n", LineKind::kShows, {}},  // byte 17
      {"07/03 10:00-12:00,", LineKind::kSwitchedOff, {R::kRemovedByComma}},
      {"02/29 10:00-12:00,x\n", LineKind::kSwitchedOff, {R::kRemovedByComma, R::kLeapYearsOnly}},
      {"*1/03 10:00-12:00,x\n",
       LineKind::kSwitchedOff,
       {R::kRemovedByComma, R::kOddMonthsOnly},
       "1 3 5 7 9 11"},
      {"*./03 10:00-12:00,x\n",
       LineKind::kSwitchedOff,
       {R::kRemovedByComma, R::kOddPeriod},
       "2 4 6 8 10 12"},
      {"02/30 10:00-12:00,x\n", LineKind::kNeverShows, {R::kNoSuchDay}},  // the fault counts
      // Comments: lines that do not start like a record.
      {"", LineKind::kComment, {}},
      {"\n", LineKind::kComment, {}},
      {"\r\n", LineKind::kComment, {}},
      {"# 07/03 x\n", LineKind::kComment, {}},
      {"; x\n", LineKind::kComment, {}},
      {" 1. x\n", LineKind::kComment, {}},  // a list, not a date behind a blank
      {"  x\n", LineKind::kComment, {}},
      {"\x8c\xa9\x8f\x6f\x82\xb5\n", LineKind::kComment, {}},  // 見出し
      {"\x1a", LineKind::kComment, {}},
      {"Q07/03 x\n", LineKind::kComment, {}},
      {std::string_view{"\0"
                        "07/03 x\n",
                        9},
       LineKind::kComment,
       {}},
  };
  for (const auto& c : cases) {
    const LineVerdict verdict = judgeLine(c.line, TextEncoding::kShiftJis);
    EXPECT_EQ(verdict.kind, c.kind) << c.line;
    EXPECT_EQ(verdict.reasons, c.reasons) << c.line;
    EXPECT_EQ(monthList(verdict.periodMonths), c.periodMonths) << c.line;
  }
}

// A line of any kind, a comment too, that is not valid in the file's encoding gets a note; one
// with a fault keeps the fault alone.
TEST(JudgeLine, NotesBytesNotValidInTheFilesEncoding) {
  constexpr TextEncoding kSjis = TextEncoding::kShiftJis;
  constexpr TextEncoding kUtf8 = TextEncoding::kUtf8;
  const struct {
    std::string_view line;
    TextEncoding encoding;
    LineKind kind;
    std::vector<CheckReason> reasons;
  } cases[] = {
      {"07/03 \x93\xfa\n", kSjis, LineKind::kShows, {}},  // 日
      {"07/03 \x93\xfa\n", kUtf8, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \xe6\x97\xa5\n", kUtf8, LineKind::kShows, {}},  // 日
      {"07/03 \xe6\x97\xa5\n", kSjis, LineKind::kShows, {}},  // 0xE6 0x97, then 0xA5 alone
      {"07/03 \xb1\xb2\x81\x40\x9f\xfc\xe0\x7e\xfc\x80\n", kSjis, LineKind::kShows, {}},
      // Shift_JIS: bytes that are no character, a lead byte without its trail byte.
      {"07/03 \x80\n", kSjis, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \xa0\n", kSjis, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \xfd\n", kSjis, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \xff\n", kSjis, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \x81\x7f\n", kSjis, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \x81\x3f\n", kSjis, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \x81\xfd\n", kSjis, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \x82\n", kSjis, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \x82", kSjis, LineKind::kShows, {R::kNotInEncoding}},
      // UTF-8: a stray continuation byte, an unfinished, overlong or surrogate form.
      {"07/03 \x97\n", kUtf8, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \xe6\x97\n", kUtf8, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \xe6\x97", kUtf8, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \xc0\x80\n", kUtf8, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \xed\xa0\x80\n", kUtf8, LineKind::kShows, {R::kNotInEncoding}},
      {"07/03 \xf4\x90\x80\x80\n", kUtf8, LineKind::kShows, {R::kNotInEncoding}},
      // Every kind but a fault.
      {"# \x80\n", kSjis, LineKind::kComment, {R::kNotInEncoding}},
      {"\x93\xfa\n", kUtf8, LineKind::kComment, {R::kNotInEncoding}},
      {"7/03 \x80\n", kSjis, LineKind::kNeverShows, {R::kBadMonth}},
      {"02/29 \x80\n", kSjis, LineKind::kShows, {R::kLeapYearsOnly, R::kNotInEncoding}},
      {"07/03 10:00-12:00,\x80\n",
       kSjis,
       LineKind::kSwitchedOff,
       {R::kRemovedByComma, R::kNotInEncoding}},
  };
  for (const auto& c : cases) {
    const LineVerdict verdict = judgeLine(c.line, c.encoding);
    EXPECT_EQ(verdict.kind, c.kind) << c.line;
    EXPECT_EQ(verdict.reasons, c.reasons) << c.line;
  }
}

// What people type for a date that the layout cannot read: full-width digits, blanks before the
// date, a period of two digits, the text where the separator belongs. Each line in Shift_JIS and
// in UTF-8.
TEST(JudgeLine, NamesMistypedDates) {
  const struct {
    std::string_view shiftJis;
    std::string_view utf8;
    LineKind kind;
    std::vector<CheckReason> reasons;
  } cases[] = {
      // ０７/０２ 全角数字 (full-width digits), also behind a "p" or in one field only.
      {"\x82\x4f\x82\x56/\x82\x4f\x82\x51 x\n",
       "\xef\xbc\x90\xef\xbc\x97/\xef\xbc\x90\xef\xbc\x92 x\n",
       LineKind::kNeverShows,
       {R::kFullWidthDigits}},
      {"\x82\x4f\x82\x56\x81\x5e\x82\x4f\x82\x51 x\n",  // ０７／０２
       "\xef\xbc\x90\xef\xbc\x97\xef\xbc\x8f\xef\xbc\x90\xef\xbc\x92 x\n",
       LineKind::kNeverShows,
       {R::kFullWidthDigits}},
      {"p\x82\x4f\x82\x56/02 x\n",
       "p\xef\xbc\x90\xef\xbc\x97/02 x\n",
       LineKind::kNeverShows,
       {R::kFullWidthDigits}},
      {"07/\x82\x4f\x82\x51 x\n",
       "07/\xef\xbc\x90\xef\xbc\x92 x\n",
       LineKind::kNeverShows,
       {R::kFullWidthDigits}},
      {"\x81\x96\x82\x50/25 x\n",
       "\xef\xbc\x8a\xef\xbc\x91/25 x\n",
       LineKind::kNeverShows,
       {R::kFullWidthDigits}},  // ＊１/25
      // A heading that starts with a full-width number is no date: １月の予定.
      {"\x82\x50\x8c\x8e\x82\xcc\x97\x5c\x92\xe8\n",
       "\xef\xbc\x91\xe6\x9c\x88\xe3\x81\xae\xe4\xba\x88\xe5\xae\x9a\n",
       LineKind::kComment,
       {}},
      // A date behind blanks, tabs or a full-width blank.
      {" 07/02 x\n", " 07/02 x\n", LineKind::kNeverShows, {R::kLeadingBlank}},
      {"\t*1/25 x\n", "\t*1/25 x\n", LineKind::kNeverShows, {R::kLeadingBlank}},
      {"  p07/02 x\n", "  p07/02 x\n", LineKind::kNeverShows, {R::kLeadingBlank}},
      {"\x81\x40"
       "07/02 x\n",
       "\xe3\x80\x80"
       "07/02 x\n",
       LineKind::kNeverShows,
       {R::kLeadingBlank}},
      {" \x82\x4f\x82\x56/02 x\n",
       " \xef\xbc\x90\xef\xbc\x97/02 x\n",
       LineKind::kNeverShows,
       {R::kLeadingBlank}},  // the first fault from the left
      // *10/05: the period is one digit; *1005 names the 5th and shows.
      {"*10/05 x\n", "*10/05 x\n", LineKind::kNeverShows, {R::kPeriodOneDigit}},
      {"*12/25 x\n", "*12/25 x\n", LineKind::kNeverShows, {R::kPeriodOneDigit}},
      {"*1005 x\n", "*1005 x\n", LineKind::kShows, {R::kOddMonthsOnly}},
      {"12/3x x\n", "12/3x x\n", LineKind::kNeverShows, {R::kBadDay}},
      // The text at byte 6: 07/02テキスト, 12/24あいう, 07/02text, 07/02ｱｲｳ. A character of one
      // byte there is lost, one of two starts the text, a full-width blank is the separator.
      {"07/02\x83\x65\x83\x4c\x83\x58\x83\x67\n",
       "07/02\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88\n",
       LineKind::kShows,
       {R::kTextAtSeparator}},
      {"12/24\x82\xa0\x82\xa2\x82\xa4\n",
       "12/24\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\n",
       LineKind::kShows,
       {R::kTextAtSeparator}},
      {"12/24\x81\x40\x82\xa0\n",
       "12/24\xe3\x80\x80\xe3\x81\x82\n",
       LineKind::kShows,
       {R::kWideBlankAfterDate}},
      {"02/29\x81\x40x\n",
       "02/29\xe3\x80\x80x\n",
       LineKind::kShows,
       {R::kWideBlankAfterDate, R::kLeapYearsOnly}},
      {"07/02\xb1\xb2\n",
       "07/02\xef\xbd\xb1\xef\xbd\xb2\n",
       LineKind::kShows,
       {R::kNoBlankAfterDate}},
      {"07/02text\n", "07/02text\n", LineKind::kShows, {R::kNoBlankAfterDate}},
      {"07/0212:00\n", "07/0212:00\n", LineKind::kShows, {R::kNoBlankAfterDate}},
      {"02/29x y\n", "02/29x y\n", LineKind::kShows, {R::kNoBlankAfterDate, R::kLeapYearsOnly}},
      // A blank, a tab, punctuation or the line end at byte 6 is a separator.
      {"07/02\ttext\n", "07/02\ttext\n", LineKind::kShows, {}},
      {"07/02:text\n", "07/02:text\n", LineKind::kShows, {}},
      {"07/02\r\n", "07/02\r\n", LineKind::kShows, {}},
  };
  for (const auto& c : cases) {
    for (const auto& [line, encoding] :
         {std::pair{c.shiftJis, TextEncoding::kShiftJis}, std::pair{c.utf8, TextEncoding::kUtf8}}) {
      const LineVerdict verdict = judgeLine(line, encoding);
      EXPECT_EQ(verdict.kind, c.kind) << line;
      EXPECT_EQ(verdict.reasons, c.reasons) << line;
    }
  }
}

TEST(JudgeLine, FaultsAndNotesAreToldApart) {
  for (const CheckReason reason :
       {R::kCapitalP, R::kSecondP, R::kTooShort, R::kBadMonth, R::kBadDay, R::kNoMonth,
        R::kNoSuchDay, R::kFullWidthDigits, R::kLeadingBlank, R::kPeriodOneDigit}) {
    EXPECT_FALSE(isNote(reason)) << static_cast<int>(reason);
  }
  for (const CheckReason reason :
       {R::kNoBlankAfterDate, R::kWideBlankAfterDate, R::kTextAtSeparator, R::kRemovedByComma,
        R::kLeapYearsOnly, R::kOddMonthsOnly, R::kOddPeriod, R::kNotInEncoding}) {
    EXPECT_TRUE(isNote(reason)) << static_cast<int>(reason);
  }
}

// Whether the listing shows `line` on some day of 2024 (a leap year) or of 2025.
struct Shown {
  bool leapYear = false;
  bool commonYear = false;
};
Shown shownByTheListing(std::string_view line) {
  Shown shown;
  for (std::int32_t day = 1; day <= 366; ++day) {
    shown.leapYear = shown.leapYear || matchRecord(line, resolveDay(Today{124, 0, 1, 0}, 0, day));
    if (day <= 365) {
      shown.commonYear =
          shown.commonYear || matchRecord(line, resolveDay(Today{125, 0, 1, 0}, 0, day));
    }
  }
  return shown;
}

// The check and the listing must agree on every line: what the check says shows is what the
// listing shows on some day, and "leap years only" is what it shows in a leap year alone.
TEST(JudgeLine, AgreesWithTheListingOnEveryPeriodByteMonthAndDay) {
  std::vector<std::string> lines;
  const std::string days[] = {"00", "01", "15", "28", "29", "30", "31", "32", "3", "3a"};
  for (const std::string& day : days) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string line{"*"};
      line += static_cast<char>(byte);
      lines.push_back(line.append("/").append(day).append(" x\n"));
    }
    for (int month = 0; month <= 13; ++month) {
      std::string field = month < 10 ? "0" : "";
      field += std::to_string(month);
      for (const std::string_view start : {"", "p", "P"}) {
        lines.push_back(std::string{start}.append(field).append("/").append(day).append(" x\n"));
      }
      lines.push_back(std::string{field}.append("/").append(day).append(" 10:00-12:00,x\n"));
    }
  }
  for (const std::string& line : lines) {
    const LineVerdict verdict = judgeLine(line, TextEncoding::kShiftJis);
    const Shown shown = shownByTheListing(line);
    EXPECT_EQ(verdict.kind == LineKind::kShows, shown.leapYear) << line;
    const bool leapOnly = std::find(verdict.reasons.begin(), verdict.reasons.end(),
                                    R::kLeapYearsOnly) != verdict.reasons.end();
    if (verdict.kind == LineKind::kShows) {
      EXPECT_EQ(leapOnly, !shown.commonYear) << line;
    }
    if (verdict.kind == LineKind::kSwitchedOff) {
      std::string withoutComma = line;
      withoutComma[17] = ' ';
      EXPECT_TRUE(shownByTheListing(withoutComma).leapYear) << line;
    }
  }
}

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("pirsut_check_test_" + std::to_string(getpid()) + ".dat");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // The findings as handed over, each with a copy of its text, and the figures.
  struct Report {
    std::vector<CheckFinding> findings;
    std::vector<std::string> texts;
    CheckCounts counts;
  };

  // Keeps each finding with its text, whole or joined from its pieces.
  struct Collector final : CheckSink {
    void finding(const CheckFinding& finding) override {
      report.findings.push_back(finding);
      report.texts.emplace_back(finding.inPieces ? pieces : std::string{finding.text});
    }
    void textPiece(std::string_view piece) override {
      pieces += piece;
      bytesHanded += piece.size();
    }
    void lineDone() override {
      pieces.clear();
      ++linesHanded;
    }
    Report report;
    std::string pieces;
    std::size_t linesHanded = 0;  // lines longer than a piece whose text was handed over
    std::size_t bytesHanded = 0;
  };

  Report check(std::string_view bytes) { return collect(bytes).report; }

  Collector collect(std::string_view bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    ScheduleFile file;
    EXPECT_TRUE(file.open(path_.string()));
    Collector collector;
    collector.report.counts = checkSchedule(file, collector);
    return collector;
  }

  std::filesystem::path path_;
};

// The findings of a report as "line:reason" with the reason's number, e.g. "3:4 5:8".
std::string findingsOf(const std::vector<CheckFinding>& findings) {
  std::string list;
  for (const CheckFinding& finding : findings) {
    if (!list.empty()) list += ' ';
    list +=
        std::to_string(finding.lineNumber) + ":" + std::to_string(static_cast<int>(finding.reason));
  }
  return list;
}

std::string found(std::initializer_list<std::pair<int, CheckReason>> findings) {
  std::string list;
  for (const auto& [line, reason] : findings) {
    if (!list.empty()) list += ' ';
    list += std::to_string(line) + ":" + std::to_string(static_cast<int>(reason));
  }
  return list;
}

TEST_F(CheckTest, FindingsFiguresAndStatus) {
  const struct {
    const char* name;
    std::string file;
    std::string findings;
    std::size_t read, shown, neverShown, switchedOff, comments;
    int status;
  } cases[] = {
      {"empty file", "", "", 0, 0, 0, 0, 0, kStatusOk},
      {"comments only", "# a\n; b\n\n\x8c\xa9\x8f\x6f\x82\xb5\n \n\r\n", "", 6, 0, 0, 0, 6,
       kStatusOk},
      {"records that show", "01/01 a\r\n*2/31 b\r\np07/03 c", "", 3, 3, 0, 0, 0, kStatusOk},
      {"notes do not count", "02/29 a\n*1/03 b\n*./03 c\n07/03 10:00-12:00,d\n",
       found({{1, R::kLeapYearsOnly},
              {2, R::kOddMonthsOnly},
              {3, R::kOddPeriod},
              {4, R::kRemovedByComma}}),
       4, 3, 0, 1, 0, kStatusOk},
      {"one fault is enough", "# plan\n07/03 a\n02/30 b\n", found({{3, R::kNoSuchDay}}), 3, 1, 1, 0,
       1, kStatusNeverShows},
      {"every figure", "# plan\n\n7/03 a\n07/03 b\n07/03 10:00-12:00,c\nP07/03 d\n*0/01 e\n",
       found({{3, R::kBadMonth}, {5, R::kRemovedByComma}, {6, R::kCapitalP}, {7, R::kNoMonth}}), 7,
       1, 3, 1, 2, kStatusNeverShows},
      {"a fault on the last line without a line end", "07/03 a\n07/3 b", found({{2, R::kBadDay}}),
       2, 1, 1, 0, 0, kStatusNeverShows},
      {"a long line is one line", "07/03 " + std::string(300, 'x') + "\n07/3\n",
       found({{2, R::kBadDay}}), 2, 1, 1, 0, 0, kStatusNeverShows},
      // "*1" and "*2" of the same day mean every month: no note on either.
      {"pair", "*1/25 a\n*2/25 a\n", "", 2, 2, 0, 0, 0, kStatusOk},
      {"pair, *2 first", "*2/25 a\n# x\n*1/25 a\n", "", 3, 2, 0, 0, 1, kStatusOk},
      {"pair with p", "p*1/25 a\np*2/25 a\n", "", 2, 2, 0, 0, 0, kStatusOk},
      {"pair, *2 switched off", "*1/25 a\n*2/25 10:00-12:00,a\n", found({{2, R::kRemovedByComma}}),
       2, 1, 0, 1, 0, kStatusOk},
      {"*2 of another day", "*1/25 a\n*2/26 a\n", found({{1, R::kOddMonthsOnly}}), 2, 2, 0, 0, 0,
       kStatusOk},
      {"two *1 of one day, one *2", "*1/25 a\n*1/25 b\n*2/25 c\n", "", 3, 3, 0, 0, 0, kStatusOk},
      {"*2 that never shows", "*1/05 a\n*2/5 a\n", found({{1, R::kOddMonthsOnly}, {2, R::kBadDay}}),
       2, 1, 1, 0, 0, kStatusNeverShows},
      {"a Shift_JIS line in a UTF-8 file",
       "07/03 \xe6\x97\xa5\n# \x93\xfa\n07/04 \xe6\x97\xa5\n07/05 \x93\xfa\n07/06 \xe6\x97\xa5\n",
       found({{2, R::kNotInEncoding}, {4, R::kNotInEncoding}}), 5, 4, 0, 0, 1, kStatusOk},
      {"*. is not *2", "*1/25 a\n*./25 a\n", found({{1, R::kOddMonthsOnly}, {2, R::kOddPeriod}}), 2,
       2, 0, 0, 0, kStatusOk},
  };
  for (const auto& c : cases) {
    const Report report = check(c.file);
    EXPECT_EQ(findingsOf(report.findings), c.findings) << c.name;
    EXPECT_EQ(report.counts.linesRead, c.read) << c.name;
    EXPECT_EQ(report.counts.shown, c.shown) << c.name;
    EXPECT_EQ(report.counts.neverShown, c.neverShown) << c.name;
    EXPECT_EQ(report.counts.switchedOff, c.switchedOff) << c.name;
    EXPECT_EQ(report.counts.comments, c.comments) << c.name;
    EXPECT_EQ(c.status == kStatusNeverShows, report.counts.neverShown > 0) << c.name;
  }
}

TEST_F(CheckTest, FindingsHoldTheLineWithoutItsLineEnd) {
  static constexpr char kFile[] =
      "7/03 a\r\n7/03 b\n7/03 c\0d\n7/03 \x1b[31m%s\r\n7/03 e\n7/03 f\r\r\n7/03 g\r";
  const Report report = check(std::string_view{kFile, sizeof kFile - 1});
  ASSERT_EQ(report.texts.size(), 7u);
  EXPECT_EQ(report.texts[0], "7/03 a");
  EXPECT_EQ(report.texts[1], "7/03 b");
  EXPECT_EQ(report.texts[2], "7/03 c");  // up to the zero byte, like an entry text
  EXPECT_EQ(report.texts[3], "7/03 \x1b[31m%s");
  EXPECT_EQ(report.texts[4], "7/03 e");
  // Only a carriage return before the line feed belongs to the line end, as in --json.
  EXPECT_EQ(report.texts[5], "7/03 f\r");
  EXPECT_EQ(report.texts[6], "7/03 g\r");
}

// A line longer than a piece is judged and shown as the same line would be whole: each line
// below is made longer than a piece with its first bytes, then a byte that matters (a zero byte,
// one of no encoding, a character, a line end) cut at the piece's edge at every place near it.
TEST_F(CheckTest, ALineLongerThanAPieceIsJudgedAsAWholeOne) {
  constexpr std::size_t kPiece = ScheduleFile::kPieceSize;
  const std::string blanks(kPiece - 3, ' ');
  std::string wideBlanks;  // ideographic spaces in UTF-8 up to the edge and past it
  while (wideBlanks.size() < kPiece + 4) wideBlanks += "\xe3\x80\x80";
  const struct {
    const char* name;
    std::string start;
  } starts[] = {
      {"a note", "07/03x"},
      {"a fault", "P07/03 "},
      {"two notes", "02/29 10:00-12:00,"},
      {"a comment", "# "},
      {"a date behind blanks past the first piece", blanks + "   07/03 "},
      {"blanks to the edge, then a date", blanks + "07/03 "},
      {"blanks past the edge, then text", std::string(kPiece + 9, '\t') + "x "},
      {"full-width digits behind wide blanks", wideBlanks + "\xef\xbc\x90\xef\xbc\x97/03 "},
      {"a UTF-8 record", "07/03 \xe6\x97\xa5"},
  };
  const std::string_view edges[] = {
      {"\0", 1}, "\x80", "\x93\xfa", "\xe6\x97\xa5", "\x1b[31m", "\r\n", "y",
  };
  for (const auto& start : starts) {
    for (const std::string_view edge : edges) {
      for (std::size_t cut = kPiece - 4; cut <= kPiece + 2; ++cut) {
        std::string line = start.start;
        const std::size_t fill = cut > line.size() ? cut - line.size() : 0;
        line += std::string(fill, 'y');
        line += edge;
        if (edge.back() != '\n') line += std::string(300, 'z') + "\n";
        const std::string file = "07/03 a\n" + line + "P07/03 after";
        const Report report = check(file);
        std::vector<std::string> texts;
        std::string findings;
        // The same line whole, then the lines around it.
        ScheduleFile opened;  // for the encoding its lines decide
        ASSERT_TRUE(opened.open(path_.string()));
        const LineVerdict whole = judgeLine(line, opened.encoding());
        const std::string_view shown = withoutLineEnd(line);
        const std::string text{shown.substr(0, shown.find('\0'))};
        for (const CheckReason reason : whole.reasons) {
          findings += (findings.empty() ? "2:" : " 2:") + std::to_string(static_cast<int>(reason));
          texts.push_back(text);
        }
        findings +=
            (findings.empty() ? "3:" : " 3:") + std::to_string(static_cast<int>(R::kCapitalP));
        texts.emplace_back("P07/03 after");
        const std::string what = std::string{start.name} + ", cut at " + std::to_string(cut) +
                                 ", edge byte " +
                                 std::to_string(static_cast<unsigned char>(edge[0]));
        EXPECT_EQ(findingsOf(report.findings), findings) << what;
        EXPECT_TRUE(report.texts == texts) << what;
        EXPECT_EQ(report.counts.linesRead, 3u) << what;
      }
    }
  }
}

// The text of a line longer than a piece is handed over where the line may be reported, never
// where its first bytes tell it is not; where only its later pieces tell (a byte of no encoding
// at its end, a date behind blanks that fill the first piece), from that line on. The findings
// hold the whole line's text all the same.
TEST_F(CheckTest, ALongLinesTextIsHandedOverOnlyWhereItMayBeReported) {
  const std::string filler(3 * ScheduleFile::kPieceSize, 'y');
  const std::string clean = "07/03 " + filler + "\n";
  const std::string lateFault = "07/04 " + filler + "\x80\n";
  const std::string behindBlanks = std::string(ScheduleFile::kPieceSize, ' ') + "07/05 " + filler;
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string findings;
    std::size_t linesHanded;
  } cases[] = {
      {"nothing to report",
       {clean, "# " + filler + "\n", "*1/05 " + filler + "\n", "*2/05 a\n"},
       "",
       0},
      {"told by the first bytes",
       {clean, "07/03x" + filler + "\n", clean},
       found({{2, R::kNoBlankAfterDate}}),
       1},
      {"an unpaired *1",
       {"*1/06 " + filler + "\n", "*2/05 a\n"},
       found({{1, R::kOddMonthsOnly}}),
       1},
      {"told by the last piece",
       {clean, lateFault, clean, "07/03 a\n"},
       found({{2, R::kNotInEncoding}}),
       2},
      {"a date behind blanks",
       {clean, behindBlanks + "\n", clean},
       found({{2, R::kLeadingBlank}}),
       2},
  };
  for (const auto& c : cases) {
    std::string file;
    for (const std::string& line : c.lines) file += line;
    const Collector collector = collect(file);
    EXPECT_EQ(findingsOf(collector.report.findings), c.findings) << c.name;
    EXPECT_EQ(collector.linesHanded, c.linesHanded) << c.name;
    if (c.linesHanded == 0) {
      EXPECT_EQ(collector.bytesHanded, 0u) << c.name;
    }
    for (std::size_t i = 0; i < collector.report.findings.size(); ++i) {
      const std::string_view line = c.lines[collector.report.findings[i].lineNumber - 1];
      EXPECT_EQ(collector.report.texts[i], withoutLineEnd(line)) << c.name;
    }
  }
}

}  // namespace
}  // namespace pirsut
