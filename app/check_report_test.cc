/*
 * Runs writeCheckReport over schedule files written to a temporary path and compares the bytes
 * that reach the fake terminal, the counts and the status with the expected ones. The fixture's
 * check writes and opens the file, makes the report and returns its counts, and the test then
 * looks at the terminal's output. That output is global state, so a test that compares the output
 * of more than one check resets it in between. Report texts are Shift_JIS and go through readable
 * before they are compared with UTF-8 literals, or are compared as raw bytes.
 */
#include "app/check_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/exit_status.h"
#include "app/staged_output.h"
#include "app/texts.h"
#include "schedule/schedule_file.h"
#include "terminal/charset.h"
#include "terminal/fake_terminal.h"
#include "text/shown_text.h"

namespace pirsut {
namespace {

class CheckReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    // The process id keeps test processes that run at the same time off each other's file.
    path_ = std::filesystem::temp_directory_path() /
            ("pirsut_check_report_test_" + std::to_string(getpid()) + ".dat");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Checks a file of `bytes`, writing the report to the fake console.
  CheckCounts check(std::string_view bytes) {
    // The unnamed stream is destroyed at the end of this statement, so the bytes are flushed and
    // closed before the file is opened below. Binary mode keeps \r\n as given.
    std::ofstream(path_, std::ios::binary) << bytes;
    ScheduleFile file;
    EXPECT_TRUE(file.open(path_.string()));
    CheckCounts counts;
    std::string failure;
    EXPECT_TRUE(writeCheckReport(file, counts, failure)) << failure;
    return counts;
  }

  std::filesystem::path path_;
};

TEST_F(CheckReportTest, StatusTellsWhetherALineNeverShows) {
  EXPECT_EQ(checkStatus(check("")), kStatusOk);
  // A comment, an entry removed by its comma and a leap day count under other figures than
  // neverShown, the only one checkStatus looks at.
  EXPECT_EQ(checkStatus(check("07/03 a\n# comment\n07/03 10:00-12:00,off\n02/29 leap\n")),
            kStatusOk);
  EXPECT_EQ(checkStatus(check("07/03 a\n7/03 b\n")), kStatusNeverShows);
}

// The console bytes read back as UTF-8.
std::string readable(std::string_view shiftJis) {
  CharsetConverter converter;
  EXPECT_TRUE(converter.open("UTF-8", "CP932"));
  std::string out;
  EXPECT_TRUE(converter.convert(shiftJis, out));
  return out;
}

TEST_F(CheckReportTest, ReportLines) {
  check(
      "# \x97\x5c\x92\xe8\n"  // 予定
      "7/03 a\r\n"
      "*./03 \x96\x85\n"  // 妹
      "*1/25 b\n"
      "02/29 c\n"
      "P07/03 d\n"
      "07/03 10:00-12:00,e\n"
      "*0/01 f\n"
      "04/31 g\n"
      "07/3 h\n"
      "pp07/03 i\n"
      "0/1\n"
      "*//05 j");
  EXPECT_EQ(readable(fake::terminal().output),
            "2行目 表示されない: 月は01から12か、*と周期です: 7/03 a\n"
            "3行目 注意: 周期が数字でないです(選ぶ月: 2 4 6 8 10 12): *./03 妹\n"
            "4行目 注意: *1は奇数月だけです(毎月なら*2も): *1/25 b\n"
            "5行目 注意: うるう年にだけ表示します: 02/29 c\n"
            "6行目 表示されない: 大文字のPは飛ばせないです: P07/03 d\n"
            "7行目 注意: 18バイト目のカンマで消えています: 07/03 10:00-12:00,e\n"
            "8行目 表示されない: 周期がどの月も選ばないです: *0/01 f\n"
            "9行目 表示されない: 選んだ月にその日がないです: 04/31 g\n"
            "10行目 表示されない: 日は01から31の二桁です: 07/3 h\n"
            "11行目 表示されない: 飛ばせるpはひとつだけです: pp07/03 i\n"
            "12行目 表示されない: 短すぎて日付が読めないです: 0/1\n"
            "13行目 注意: 周期が数字でないです(選ぶ月: 1 2 3 4 5 6 7 8 9 10 11 12): *//05 j\n"
            "13行を読みました: 表示できる 4行、表示されない 7行、カンマで消した 1行、"
            "コメントと空行 1行\n");
}

// The note on bytes that are not valid names the file's encoding.
TEST_F(CheckReportTest, BytesNotValidInTheFilesEncoding) {
  check("07/03 \x93\xfa\n07/04 x\x80\n");  // 日
  std::string_view output = fake::terminal().output;
  // The output is converted in two parts around \x80, so that readable never has to convert that
  // byte.
  EXPECT_EQ(readable(output.substr(0, output.find('\x80'))),
            "2行目 注意: Shift_JISとして読めないバイトがあります: 07/04 x");
  EXPECT_EQ(readable(output.substr(output.find('\x80') + 1)),
            "\n2行を読みました: 表示できる 2行、表示されない 0行、カンマで消した 0行、"
            "コメントと空行 0行\n");
  fake::reset();
  check("07/03 \xe6\x97\xa5\n07/04 \xe6\x97\xa5\n# \x93\xfa\n");  // 日, then 日 in Shift_JIS
  // The view is taken anew, since the reset and the second check change the string it looked into.
  output = fake::terminal().output;
  EXPECT_EQ(output.substr(0, output.find('\n') + 1),
            "3" + std::string{texts::kCheckLineMark.bytes} +
                std::string{texts::kCheckNoteMark.bytes} + std::string{texts::kCheckNotUtf8.bytes} +
                ": # \x93\xfa\n");
  EXPECT_EQ(readable(texts::kCheckNotUtf8.bytes), "UTF-8として読めないバイトがあります");
}

TEST_F(CheckReportTest, NothingToReportWritesTheSummaryOnly) {
  check("");
  EXPECT_EQ(readable(fake::terminal().output),
            "0行を読みました: 表示できる 0行、表示されない 0行、カンマで消した 0行、"
            "コメントと空行 0行\n");
}

// A line longer than a piece is reported as it would be whole, behind each of its findings: its
// text longer than the report holds in memory too (so that it goes through the temporary file),
// with a colour sequence across a piece's edge that still colours and escapes that are shown.
// A long line with nothing to report leaves nothing behind.
TEST_F(CheckReportTest, ALongLineIsReportedWhole) {
  constexpr std::size_t kPiece = ScheduleFile::kPieceSize;
  const std::string note =
      std::string{texts::kCheckLineMark.bytes} + std::string{texts::kCheckNoteMark.bytes};
  const std::string noBlank{texts::kCheckNoBlankAfterDate.bytes};
  const std::string notShiftJis{texts::kCheckNotShiftJis.bytes};
  for (const std::size_t size : {kPiece + 100, StagedOutput::kHeldInMemory * 3}) {
    // The five bytes of \x1b[31m start at offset cut, so offset kPiece falls on each of them in
    // turn, from the m back to the escape, and last just before the sequence.
    for (std::size_t cut = kPiece - 4; cut <= kPiece + 1; ++cut) {
      std::string text = "07/03x";
      text += std::string(cut - text.size(), 'y') + "\x1b[31mred\x1b[m\x1b]0;title\x07";
      // At most kPiece + 22 bytes come before this padding, so with the smaller size the
      // subtraction cannot wrap below zero.
      text += std::string(size - text.size(), 'z') + "\x80";
      const std::string quiet = "07/03 " + std::string(size, 'q') + "\n";
      fake::reset();
      std::string file = quiet;
      file += text;
      file += "\r\n";
      file += quiet;
      file += "# x\x80";
      const CheckCounts counts = check(file);
      std::string shown;
      appendShownEntry(shown, text, TextEncoding::kShiftJis);
      // Makes sure of the reference itself: the colour passes unchanged while the title's escape
      // is shown as ^[.
      ASSERT_NE(shown.find("\x1b[31mred\x1b[m^[]0;title"), std::string::npos);
      std::string expected;
      for (const std::string* reason : {&noBlank, &notShiftJis}) {
        expected += "2";
        expected += note;
        expected += *reason;
        expected += ": ";
        expected += shown;
        expected += "\n";
      }
      expected += "4";
      expected += note;
      expected += notShiftJis;
      expected += ": # x\x80\n";
      const std::string& output = fake::terminal().output;
      EXPECT_TRUE(output.compare(0, expected.size(), expected) == 0) << size << " " << cut;
      // std::min keeps substr from throwing when the output is shorter than expected, as the
      // failed check above does not end the test.
      EXPECT_EQ(readable(output.substr(std::min(output.size(), expected.size()))),
                "4行を読みました: 表示できる 3行、表示されない 0行、カンマで消した 0行、"
                "コメントと空行 1行\n")
          << size << " " << cut;
      EXPECT_EQ(counts.linesRead, 4u);
    }
  }
}

}  // namespace
}  // namespace pirsut
