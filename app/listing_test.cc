#include "app/listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/listing_fixture.h"
#include "app/pager.h"
#include "app/reports.h"
#include "app/settings.h"
#include "app/texts.h"
#include "terminal/console_encoder.h"
#include "terminal/fake_terminal.h"
#include "terminal/open_failure_words.h"

namespace pirsut {
namespace {

TEST_F(ListingTest, DateLinesByteForByte) {
  const Today today{99, 5, 30, 3};  // Wednesday 30 June 1999
  EXPECT_EQ(dateLine(today, resolveDay(today, 5, 32)), dateLineOf(1999, 7, 2, "\x8b\xe0"));
  EXPECT_EQ(dateLine(today, resolveDay(today, 5, 40)), dateLineOf(1999, 7, 10, "\x1b[36m\x93\x79"));
  EXPECT_EQ(dateLine(today, resolveDay(today, 5, 34)), dateLineOf(1999, 7, 4, "\x1b[31m\x93\xfa"));
  EXPECT_EQ(dateLine(today, resolveDay(today, 11, 32)), dateLineOf(2000, 1, 1, "\x1b[36m\x93\x79"));
  // The first date line of the 30 June 1999 run, written out.
  EXPECT_EQ(dateLine(today, resolveDay(today, 5, 32)),
            "                                   1999\x94\x4e 7\x8c\x8e 2\x93\xfa  "
            "\x8b\xe0\x97\x6a\x93\xfa\x1b[m\n");
}

// A holiday's date line: the weekday in red, and a blank and the name before the closing reset.
std::string holidayLineOf(int year, int month, int day, std::string_view weekday,
                          std::string_view name) {
  std::string line = dateLineOf(year, month, day, "\x1b[31m" + std::string{weekday});
  line.insert(line.size() - 4, " " + std::string{name});
  return line;
}

TEST_F(ListingTest, HolidayDateLines) {
  const Today today{126, 3, 20, 1};  // Monday 20 April 2026
  const auto day = [&](int month, int number) { return resolveDay(today, month - 1, number); };
  // 憲法記念日 on a Sunday, みどりの日 on the Monday, the day off for the Sunday on Wednesday.
  EXPECT_EQ(dateLine(today, day(5, 3), true),
            holidayLineOf(2026, 5, 3, "\x93\xfa", "\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa"));
  EXPECT_EQ(dateLine(today, day(5, 4), true),
            holidayLineOf(2026, 5, 4, "\x8c\x8e", "\x82\xdd\x82\xc7\x82\xe8\x82\xcc\x93\xfa"));
  EXPECT_EQ(dateLine(today, day(5, 6), true),
            holidayLineOf(2026, 5, 6, "\x90\x85", "\x90\x55\x91\xd6\x8b\x78\x93\xfa"));
  // A Saturday that is no holiday keeps its cyan; one that is turns red.
  EXPECT_EQ(dateLine(today, day(5, 2), true), dateLineOf(2026, 5, 2, "\x1b[36m\x93\x79"));
  EXPECT_EQ(dateLine(today, day(12, 32 + 365), true),
            holidayLineOf(2028, 1, 1, "\x93\x79", "\x8c\xb3\x93\xfa"));
  // Without the word a holiday's line is any other day's.
  EXPECT_EQ(dateLine(today, day(5, 3), false), dateLineOf(2026, 5, 3, "\x1b[31m\x93\xfa"));
  EXPECT_EQ(dateLine(today, day(5, 4)), dateLineOf(2026, 5, 4, "\x8c\x8e"));
  // 1 January 2026, written out.
  const Today newYear{126, 0, 1, 4};  // Thursday 1 January 2026
  EXPECT_EQ(dateLine(newYear, resolveDay(newYear, 0, 1), true),
            "                                   2026\x94\x4e 1\x8c\x8e 1\x93\xfa  "
            "\x1b[31m\x96\xd8\x97\x6a\x93\xfa \x8c\xb3\x93\xfa\x1b[m\n");
}

TEST_F(ListingTest, DefaultWindowIsTwoToTenDaysAfterToday) {
  // Sunday 20 December 2026: the window runs from Tuesday 22 December to Wednesday 30.
  ASSERT_EQ(run("12/22 a\n*2/30 b\n"), 0);
  std::string expected = kTitle;
  const std::string_view weekdays[] = {"\x89\xce", "\x90\x85",         "\x96\xd8",
                                       "\x8b\xe0", "\x1b[36m\x93\x79", "\x1b[31m\x93\xfa",
                                       "\x8c\x8e", "\x89\xce",         "\x90\x85"};
  for (int i = 0; i < 9; ++i) {
    expected += dateLineOf(2026, 12, 22 + i, weekdays[i]);
    if (i == 0) expected += kEntry + "a\n\x1b[m";
    if (i == 8) expected += kEntry + "b\n\x1b[m";
    expected += kSeparator;
  }
  EXPECT_EQ(output(), expected);
}

TEST_F(ListingTest, EntriesInFileOrderOnEveryDayTheyFallOn) {
  fake::terminal().today = {126, 0, 1, 4};  // Thursday 1 January 2026
  ASSERT_EQ(run("*1/03 odd\n01/03 fixed\np01/04 p\n*2/03 even\n01/04 10:00-12:00,x\n",
                {"/S2", "/E3", "/M"}),
            0);
  EXPECT_EQ(output(), kTitle + dateLineOf(2026, 1, 3, "\x1b[36m\x93\x79") + kEntry + "odd\n\x1b[m" +
                          kEntry + "fixed\n\x1b[m" + kSeparator +
                          dateLineOf(2026, 1, 4, "\x1b[31m\x93\xfa") + kEntry + "p\n\x1b[m" +
                          kSeparator);
}

// Where the console's conversion takes nothing but the text, the entries are made in the output's
// bytes as the file is read: the listing is what the console would make of the one in Shift_JIS,
// on a terminal and batched, for entries in a run, too long for one, and in pieces (which the
// console converts).
TEST_F(ListingTest, EntriesConvertedAsTheyAreReadAreWhatTheConsoleMakesOfThem) {
  ConsoleEncoder utf8;
  ASSERT_TRUE(utf8.setTarget("C.UTF-8", "UTF-8"));
  std::string schedule =
      "12/20 \x89\xef\x8b\x63 (\xab) \x1b[33mcolour\x1b[m\n"  // 会議, half-width, colour
      "12/20 bad \x80\xa0\xfd and a lead at the end \x93\n"
      "12/20 CR LF \x93\xfa\r\n"
      "p12/21 period \x93\xfa\n"
      "12/21 ";
  for (int i = 0; i < 120; ++i) schedule += "\x93\xfa";  // too long for a run in UTF-8
  schedule += "\n12/22 ";
  for (int i = 0; i < 40000; ++i) schedule += "\x93\xfa";  // in pieces
  schedule += "\n";
  for (const bool terminal : {true, false}) {
    fake::reset().outputIsTerminal = terminal;
    ASSERT_EQ(run(schedule, {"/S0", "/E2", "/M"}), 0);
    const std::string shiftJis = output();
    fake::reset().outputIsTerminal = terminal;
    fake::terminal().conversion = utf8.conversion();
    ASSERT_EQ(run(schedule, {"/S0", "/E2", "/M"}), 0);
    std::string expected;
    utf8.conversion().append(shiftJis, TextEncoding::kShiftJis, expected);
    EXPECT_EQ(output(), expected) << terminal;
    // The whole entries and the date lines came converted; the pieces of the long one did not.
    const std::string& byTheConsole = fake::terminal().convertedByTheConsole;
    EXPECT_EQ(byTheConsole.find("\x89\xef\x8b\x63"), std::string::npos);
    EXPECT_EQ(byTheConsole.find("\x94\x4e"), std::string::npos);  // 年 of the date lines
    EXPECT_NE(byTheConsole.find("\x93\xfa\x93\xfa"), std::string::npos);
  }
}

TEST_F(ListingTest, EmptyFileGivesDateAndSeparatorLinesOnly) {
  fake::terminal().environment["PIRSUT"] = writeSchedule("");
  ASSERT_EQ(run("", {"/S0", "/E0"}), 0);
  EXPECT_EQ(output(), kTitle + dateLineOf(2026, 12, 20, "\x1b[31m\x93\xfa") + kSeparator);
}

TEST_F(ListingTest, NextYearAndPreviousYearShowTheirYear) {
  fake::terminal().today = {126, 11, 30, 3};  // Wednesday 30 December 2026
  ASSERT_EQ(run("01/01 new year\n", {"/S2", "/E2"}), 0);
  EXPECT_NE(output().find(dateLineOf(2027, 1, 1, "\x8b\xe0")), std::string::npos);
  fake::reset().today = {126, 0, 1, 4};  // Thursday 1 January 2026
  ASSERT_EQ(run("12/31 old year\n", {"/S-1", "/E-1"}), 0);
  EXPECT_NE(output().find(dateLineOf(2025, 12, 31, "\x90\x85")), std::string::npos);
  EXPECT_NE(output().find("old year"), std::string::npos);
}

TEST_F(ListingTest, MissingFileGivesTheBannerAndTheMessageOnly) {
  fake::terminal().environment["PIRSUT"] = (dir_ / "missing.dat").string();
  EXPECT_EQ(run(""), 1);
  EXPECT_EQ(output(), std::string{texts::kBannerStart} + std::string{texts::kBannerNotice} +
                          std::string{texts::kNoFileMessage.bytes});
}

TEST_F(ListingTest, UnreadableFilesAreReportedLikeMissingOnes) {
  for (const std::string& path : {std::string{}, dir_.string(), (dir_ / "x" / "y").string()}) {
    fake::reset().environment["PIRSUT"] = path;
    EXPECT_EQ(run(""), 1) << path;
    EXPECT_EQ(output().find(texts::kTitleLine.bytes), std::string::npos);
  }
}

// Standard output keeps its report; standard error names the path as it was used and the
// system's reason, and a run that succeeds writes nothing there.
TEST_F(ListingTest, TheLineOnStandardErrorNamesThePathAndTheReason) {
#ifdef _WIN32  // in cmd's syntax and PowerShell's
  const std::string hint =
      " (name the schedule file with set PIRSUT=FILE in cmd, $env:PIRSUT = \"FILE\" in "
      "PowerShell, or /FFILE)\n";
#else
  const std::string hint = " (name the schedule file with PIRSUT=FILE or /FFILE)\n";
#endif
  const struct {
    std::string path;
    std::vector<std::string> words;
    std::string errors;
  } cases[] = {
      {(dir_ / "missing.dat").string(),
       {},
       "pirsut: cannot open " + (dir_ / "missing.dat").string() + ": " + noSuchFileWords()},
      {dir_.string(), {"--check"}, "pirsut: cannot open " + dir_.string() + ": " + aFolderWords()},
      {"", {}, "pirsut: cannot open the schedule file: its name is empty"},
      {"x",
       {"/F" + (dir_ / "x" / "y").string()},
       "pirsut: cannot open " + (dir_ / "x" / "y").string() + ": " + noSuchFolderWords()},
      {writeSchedule("12/22 x\n"), {"/M"}, ""},
      // Control bytes of the name are shown, not sent to the terminal.
      {(dir_ / "a\x1b]0;t\a\nb").string(),
       {},
       "pirsut: cannot open " + (dir_ / "a\\x1b]0;t\\x07\\x0ab").string() + ": " + badNameWords()},
  };
  for (const auto& c : cases) {
    fake::reset().environment["PIRSUT"] = c.path;
    run("", c.words);
    EXPECT_EQ(fake::terminal().errors, c.errors.empty() ? "" : c.errors + hint) << c.path;
  }
}

TEST_F(ListingTest, WholeSixteenBitWindowIsListed) {
  ASSERT_EQ(run("", {"/S32760", "/E32767", "/M"}), 0);
  std::size_t blocks = 0;
  for (std::size_t at = 0; (at = output().find(kSeparator, at)) != std::string::npos; ++at) {
    ++blocks;
  }
  EXPECT_EQ(blocks, 8u);
}

TEST_F(ListingTest, CheckWritesTheFindingsInsteadOfAListing) {
  const struct {
    std::string schedule;
    std::vector<std::string> words;
    int status;
  } cases[] = {
      {"07/03 a\n", {"--check"}, 0},
      {"# plan\n02/29 a\n07/03 10:00-12:00,b\n", {"--check"}, 0},
      {"07/03 a\n7/03 b\n", {"--check"}, 4},
      {"7/03 b\n", {"/S0", "/E400", "--check", "/B"}, 4},
  };
  for (const auto& c : cases) {
    fake::reset();
    EXPECT_EQ(run(c.schedule, c.words), c.status) << c.schedule;
    EXPECT_EQ(output().find(texts::kTitleLine.bytes), std::string::npos) << c.schedule;
    EXPECT_EQ(output().find(texts::kSeparatorLine.bytes), std::string::npos) << c.schedule;
    EXPECT_NE(output().find(texts::kCheckLinesReadLabel.bytes), std::string::npos) << c.schedule;
  }
}

TEST_F(ListingTest, CheckNeverWaitsForAKey) {
  std::string schedule;
  for (int i = 0; i < 50; ++i) schedule += "7/03 x\n";
  fake::terminal().keys = "\x1b";
  EXPECT_EQ(run(schedule, {"--check"}), 4);
  EXPECT_EQ(fake::terminal().keysRead, 0);
  EXPECT_EQ(output().find(texts::kPrompt.bytes), std::string::npos);
}

TEST_F(ListingTest, CheckOfAFileThatCannotBeOpened) {
  for (const std::string& path : {(dir_ / "missing.dat").string(), dir_.string()}) {
    fake::reset().environment["PIRSUT"] = path;
    EXPECT_EQ(run("", {"--check"}), 1) << path;
    EXPECT_EQ(output(), std::string{texts::kBannerStart} + std::string{texts::kBannerNotice} +
                            std::string{texts::kNoFileMessage.bytes});
  }
}

TEST(CauseLines, ControlBytesOfAWordOrValueAreShownAsHexadecimal) {
  EXPECT_EQ(badOptionCause("a\x1b[2J\r"),
            "pirsut: 'a\\x1b[2J\\x0d' is not an option (options begin with / or -)");
  EXPECT_EQ(
      badDateCause("2/30\n\x7f", 2026),
      "pirsut: /D value '2/30\\x0a\\x7f' is not a date in 2026 (give the base date as /Dmm/dd)");
  EXPECT_EQ(keptChangingCause("a\x1b]0;t\a.dat"), std::string{texts::kKeptChangingStart} +
                                                      "a\\x1b]0;t\\x07.dat" +
                                                      std::string{texts::kKeptChangingEnd});
  // What is no text in the terminal's character set, C1 controls and bidirectional overrides.
  fake::reset().errorCharset = ShownCharset::kUtf8;
  EXPECT_EQ(
      badOptionCause("\xc2\x9b"
                     "2J\xe2\x80\xae\x9b\xe4\xba\x88"),
      "pirsut: '\\u009b2J\\u202e\\x9b\xe4\xba\x88' is not an option (options begin with / or -)");
  fake::reset();
  EXPECT_EQ(cannotReadCause("\x80\x97\x5c", "x"), "pirsut: cannot read \\x80\x97\x5c: x");
}

TEST(EntryLine, WritesOneWholeConsoleLine) {
  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"x\n", "        \x1b[37mx\n\x1b[m"},
      {"x\r\n", "        \x1b[37mx\r\n\x1b[m"},
      {"x", "        \x1b[37mx\n\x1b[m"},  // the line end is added where the text has none
      {"", "        \x1b[37m\n\x1b[m"},
      {"%s %d\n", "        \x1b[37m%s %d\n\x1b[m"},
      // Colour written into the file works; any other escape is only shown.
      {"\x1b[31mred\x1b[m \x1b]0;title\a \x1b[2J\x1b\n",
       "        \x1b[37m\x1b[31mred\x1b[m ^[]0;title^G ^[[2J^[\n\x1b[m"},
      // A carriage return but that of a CR LF line end, and the other control bytes, are shown.
      {"OVERWRITE\rEND\r\n", "        \x1b[37mOVERWRITE^MEND\r\n\x1b[m"},
      {"x\r", "        \x1b[37mx^M\n\x1b[m"},
      {"x\r\r\n", "        \x1b[37mx^M\r\n\x1b[m"},
      {"\a\b\x0e\x0f\x7f\x1b[8mhidden\n", "        \x1b[37m^G^H^N^O^?^[[8mhidden\n\x1b[m"},
  };
  for (const auto& c : cases) EXPECT_EQ(entryLine(c.text), c.written);
  // A C1 control is one in UTF-8 alone.
  EXPECT_EQ(entryLine("\xc2\x9b"
                      "2J\r\n",
                      TextEncoding::kUtf8),
            "        \x1b[37m^[[2J\r\n\x1b[m");
  EXPECT_EQ(entryLine("\xc2\x9b"
                      "2J\r\n"),
            "        \x1b[37m\xc2\x9b"
            "2J\r\n\x1b[m");
}

TEST_F(ListingTest, HiddenBirthdaysAreNotCounted) {
  // A date line, 19 entries (one a birthday) and a separator: 21 lines, 20 with the birthday
  // hidden, which is one short of a prompt.
  std::string schedule = "12/20 \x92\x61\x90\xb6\x93\xfa\n";
  for (int i = 0; i < 18; ++i) schedule += "12/20 x\n";
  ASSERT_EQ(run(schedule, {"/S0", "/E0", "/B"}), 0);
  EXPECT_EQ(fake::terminal().keysRead, 0);
  fake::reset();
  ASSERT_EQ(run(schedule, {"/S0", "/E0"}), 0);
  EXPECT_EQ(fake::terminal().keysRead, 1);
}

// The pager counts every line of a day whose entries are handed over together, the prompt in
// the middle of the day or after its separator; a file renamed over at the prompt is read again
// for the days after it, the day of the prompt listed as it was read. Output that is no terminal
// never waits, and gets the same lines.
TEST_F(ListingTest, AKeyWaitInTheMiddleOfADayOrAtItsEnd) {
  const auto version = [](const std::string& name, int entries) {
    std::string bytes;
    for (int i = 0; i < entries; ++i) bytes += "12/20 " + name + " " + std::to_string(i) + "\n";
    return bytes + "12/21 " + name + " next\n12/22 " + name + " last\n";
  };
  const std::string prompt =
      std::string{texts::kPrompt.bytes} + std::string{texts::kPromptErased.bytes};
  const std::string path = (dir_ / "schedule.dat").string();
#ifdef _WIN32
  constexpr bool kRenamedOver = false;  // an open file is not renamed over there
#else
  constexpr bool kRenamedOver = true;
#endif
  // 25 entries: the 21st line is an entry; 19: the separator.
  for (const int entries : {25, 19}) {
    for (const bool terminal : {true, false}) {
      fake::reset().outputIsTerminal = terminal;
      fake::terminal().environment["PIRSUT"] = path;
      std::ofstream(path, std::ios::binary) << version("old", entries);
      fake::terminal().keys = "  ";
      fake::terminal().onKeyWait = [&] {
        if (!kRenamedOver) return;
        const std::string other = (dir_ / "other.dat").string();
        std::ofstream(other, std::ios::binary) << version("new", entries);
        std::filesystem::rename(other, path);
      };
      ASSERT_EQ(run("", {"/S0", "/E2"}), 0);
      std::vector<std::string> lines{dateLineOf(2026, 12, 20, "\x1b[31m\x93\xfa")};
      for (int i = 0; i < entries; ++i)
        lines.push_back(kEntry + "old " + std::to_string(i) + "\n\x1b[m");
      lines.push_back(kSeparator);
      const std::string after = terminal && kRenamedOver ? "new" : "old";
      lines.push_back(dateLineOf(2026, 12, 21, "\x8c\x8e"));
      lines.push_back(kEntry + after + " next\n\x1b[m");
      lines.push_back(kSeparator);
      lines.push_back(dateLineOf(2026, 12, 22, "\x89\xce"));
      lines.push_back(kEntry + after + " last\n\x1b[m");
      lines.push_back(kSeparator);
      std::string expected = kTitle;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        expected += lines[i];
        if (terminal && i + 1 == kPageLines) expected += prompt;
      }
      EXPECT_EQ(output(), expected) << entries << ", terminal " << terminal;
      EXPECT_EQ(fake::terminal().keysRead, terminal ? 1 : 0);
    }
  }
}

TEST(StartSettings, ScheduleFileChoice) {
  const Today today{126, 11, 20, 0};
  const struct {
    const char* directory;
    std::optional<std::string> variable;
    const char* userDirectory;
    const char* path;
    const char* userPath;
  } cases[] = {
      {"", std::nullopt, "", "Welmar.dat", ""},
      {"/opt/pirsut/bin/", std::nullopt, "", "/opt/pirsut/bin/Welmar.dat", ""},
      {"/", std::nullopt, "", "/Welmar.dat", ""},
      {"/opt/pirsut/bin/", "/home/me/plan.dat", "", "/home/me/plan.dat", ""},
      {"", "plan.dat", "", "plan.dat", ""},
      {"/opt/", "", "", "", ""},  // an empty value is an empty name
      {"/usr/bin/", std::nullopt, "/home/me/.local/share/pirsut/", "/usr/bin/Welmar.dat",
       "/home/me/.local/share/pirsut/Welmar.dat"},
      // A file named by the variable is the only one tried, even when its name is empty.
      {"/usr/bin/", "plan.dat", "/home/me/.local/share/pirsut/", "plan.dat", ""},
      {"/usr/bin/", "", "/home/me/.local/share/pirsut/", "", ""},
  };
  for (const auto& c : cases) {
    const RunSettings settings = startSettings(today, c.directory, c.variable, c.userDirectory);
    EXPECT_EQ(settings.schedulePath, c.path) << c.directory;
    EXPECT_EQ(settings.userSchedulePath, c.userPath) << c.directory << " " << c.userDirectory;
    EXPECT_EQ(settings.startOffset, 2);
    EXPECT_EQ(settings.endOffset, 10);
    EXPECT_EQ(settings.baseMonth, 11);
    EXPECT_EQ(settings.baseDay, 20);
  }
}

}  // namespace
}  // namespace pirsut
