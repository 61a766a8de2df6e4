/*
 * Checks how command-line words turn into run settings, and how a run ends when a word asks for
 * help or cannot be accepted. Most cases go through one helper, which clears the fake terminal,
 * builds starting settings for a fixed day, hands the words to readOptions and catches the
 * exception that stands in for the end of the process. The result gathers the status, the settings
 * as they stood at that moment and the text written to both streams. Expected texts are assembled
 * from the same tables of texts the program has, so the tests compare order and choice of lines.
 * readNumber, closestLongWord and requestedOutput are also called directly, since they need no
 * terminal.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/reports.h"
#include "app/texts.h"
#include "terminal/fake_terminal.h"

namespace pirsut {
namespace {

// The value is kept modulo 2^16 and then read as signed: 99999 - 65536 = 34463, which is above
// 32767, so it becomes 34463 - 65536 = -31073. Only one sign is taken, so in "--3" the second "-"
// is the first byte that is no digit and the result is 0. Blanks are skipped before the sign but
// not after it ("- 3" gives 0), and a newline does not count as a blank.
TEST(ReadNumber, DecimalWithOneSignWrappingAtSixteenBits) {
  const std::pair<const char*, std::int16_t> cases[] = {
      {"5", 5},          {"", 0},          {"x", 0},          {"-3", -3},   {"+3", 3},
      {"3x", 3},         {" \t 12", 12},   {"--3", 0},        {"+-3", 0},   {"- 3", 0},
      {"99999", -31073}, {"32767", 32767}, {"32768", -32768}, {"65536", 0}, {"-32768", -32768},
      {"007", 7},        {"1 2", 1},       {"\n5", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(readNumber(text), value) << text;
}

// What one run of readOptions left behind, whether it returned or was ended by a word.
struct Outcome {
  int status = -100;  // -100: the words were all read
  // Words are applied in place one by one, so after an ended run this still holds the effect of
  // the words before the one that ended it.
  RunSettings settings;
  std::string output;
  std::string errors;
};

// Runs readOptions once on a fresh fake terminal. The day is 20 December of `todayYear`: months
// count from 0 and years from 1900, so 2026 is passed as 126. Only the year matters to the /D
// check, which is why it is the one part a test can vary.
Outcome read(const std::vector<std::string>& words, std::int32_t todayYear = 2026) {
  // Without the reset, text written by the case before would still be in the buffers copied below.
  fake::reset();
  Outcome outcome;
  outcome.settings = startSettings({todayYear - 1900, 11, 20, 0}, "", "start.dat");
  try {
    // The settings go in by reference and live outside the try block, so changes made before an
    // exception are kept.
    readOptions(words, outcome.settings, {todayYear - 1900, 11, 20, 0});
  } catch (const fake::RunEnded& end) {
    // Reached only when a word ended the run; otherwise the status keeps its -100, which none of
    // the expected end statuses (0, 2 and 3) equals.
    outcome.status = end.status;
  }
  // Copied after the catch so that both ways out, a normal return and an ended run, deliver their
  // text.
  outcome.output = fake::terminal().output;
  outcome.errors = fake::terminal().errors;
  return outcome;
}

// The first row, without words, fixes the starting window of 2 to 10 that the other rows depart
// from. A letter without a number sets its offset to 0 rather than leaving it alone, as "/S"
// shows, and a repeated letter overwrites: "/S5" then "/S7" gives 7. Unknown letters, and a lone
// "/" or "-", change nothing and do not end the run.
TEST(ReadOptions, WindowAndFlags) {
  const struct {
    std::vector<std::string> words;
    std::int16_t start, end;
    bool hide, pagingOff;
  } cases[] = {
      {{}, 2, 10, false, false},
      {{"/s5"}, 5, 10, false, false},
      {{"-S5"}, 5, 10, false, false},
      {{"-s5"}, 5, 10, false, false},
      {{"/S5", "/S7"}, 7, 10, false, false},
      {{"/S"}, 0, 10, false, false},
      {{"/Sx"}, 0, 10, false, false},
      {{"/S99999"}, -31073, 10, false, false},
      {{"/S", "-3"}, 0, 10, false, false},  // -3 is an option word with the letter 3
      {{"/E15"}, 2, 15, false, false},
      {{"-e-5"}, 2, -5, false, false},
      {{"/b", "/m"}, 2, 10, true, true},
      {{"-B", "-M"}, 2, 10, true, true},
      {{"/Mxyz"}, 2, 10, false, true},
      {{"/X", "/", "-", "/help"}, 2, 10, false, false},
      // a word beginning "/-" keeps the rule of the letters (one beginning "--" is no option)
      {{"/-help", "/-version", "/--help", "/--verbose"}, 2, 10, false, false},
  };
  for (const auto& c : cases) {
    const Outcome outcome = read(c.words);
    const std::string words = ::testing::PrintToString(c.words);
    EXPECT_EQ(outcome.status, -100) << words;
    EXPECT_EQ(outcome.settings.startOffset, c.start) << words;
    EXPECT_EQ(outcome.settings.endOffset, c.end) << words;
    EXPECT_EQ(outcome.settings.hideBirthdays, c.hide) << words;
    EXPECT_EQ(outcome.settings.pagingOff, c.pagingOff) << words;
    // Words that are passed over must be passed over silently, without a banner or message.
    EXPECT_EQ(outcome.output, "") << words;
  }
}

// A /D that is accepted also sets the start offset to 0, so order matters: "/D12/25", "/S3" ends
// with 3, while "/S3", "/D12/25" ends with 0. Without a "/" in the value the day text is empty and
// reads as 0, so "/D1225" and "/D12-25" name no date.
TEST(ReadOptions, BaseDate) {
  const struct {
    std::vector<std::string> words;
    // Decides whether 2/29 exists: accepted for 2024 and 2000, refused for 2026 and for 2100, a
    // century year not divisible by 400.
    std::int32_t year;
    int status;  // -100: accepted
    // The month counts from 0 and the day from 1, so "/D12/25" is expected as 11 and 25.
    std::int16_t month, day, start;
  } cases[] = {
      {{"/D12/25"}, 2026, -100, 11, 25, 0},
      {{"/D12/25", "/S3"}, 2026, -100, 11, 25, 3},
      {{"/S3", "/D12/25"}, 2026, -100, 11, 25, 0},
      {{"/D1/5"}, 2026, -100, 0, 5, 0},
      {{"/D01/05"}, 2026, -100, 0, 5, 0},
      {{"/D1/5x"}, 2026, -100, 0, 5, 0},
      {{"-d4/30"}, 2026, -100, 3, 30, 0},
      {{"/D 4/ 30"}, 2026, -100, 3, 30, 0},
      {{"/D00000000004/000000000030"}, 2026, -100, 3, 30, 0},  // long texts are read whole
      {{"/D2/29"}, 2024, -100, 1, 29, 0},
      {{"/D2/29"}, 2000, -100, 1, 29, 0},
      {{"/D2/29"}, 2026, 3, 11, 20, 2},
      {{"/D2/29"}, 2100, 3, 11, 20, 2},
      {{"/D4/31"}, 2026, 3, 11, 20, 2},
      {{"/D13/1"}, 2026, 3, 11, 20, 2},
      {{"/D0/5"}, 2026, 3, 11, 20, 2},
      {{"/D1/0"}, 2026, 3, 11, 20, 2},
      {{"/D1/32"}, 2026, 3, 11, 20, 2},
      {{"/D-1/5"}, 2026, 3, 11, 20, 2},
      {{"/D1225"}, 2026, 3, 11, 20, 2},
      {{"/D12-25"}, 2026, 3, 11, 20, 2},
      {{"/D"}, 2026, 3, 11, 20, 2},
      {{"/D65537/1"}, 2026, -100, 0, 1, 0},  // 65537 wraps to 1
  };
  for (const auto& c : cases) {
    const Outcome outcome = read(c.words, c.year);
    const std::string words = ::testing::PrintToString(c.words) + " " + std::to_string(c.year);
    EXPECT_EQ(outcome.status, c.status) << words;
    // A refused date ends the run, so only the status is compared for it; the last three columns
    // matter for accepted dates alone.
    if (c.status != -100) continue;
    EXPECT_EQ(outcome.settings.baseMonth, c.month) << words;
    EXPECT_EQ(outcome.settings.baseDay, c.day) << words;
    EXPECT_EQ(outcome.settings.startOffset, c.start) << words;
  }
}

TEST(ReadOptions, ScheduleFile) {
  EXPECT_EQ(read({"/Fa.dat", "/Fb.dat"}).settings.schedulePath, "b.dat");
  EXPECT_EQ(read({"-fplan.dat"}).settings.schedulePath, "plan.dat");
  // A bare /F replaces the starting path with an empty one; it does not fall back to "start.dat".
  EXPECT_EQ(read({"/F"}).settings.schedulePath, "");
  EXPECT_EQ(read({}).settings.schedulePath, "start.dat");
  // A name of 4001 bytes, to show that the path is not cut at some fixed length. It begins with
  // "/", which is no second option because everything behind the letter belongs to the name.
  const std::string longName = "/" + std::string(4000, 'n');
  EXPECT_EQ(read({"/F" + longName}).settings.schedulePath, longName);
}

TEST(ReadOptions, CheckWord) {
  const struct {
    std::vector<std::string> words;
    bool check;
  } cases[] = {
      {{"--check"}, true}, {{"/M", "--check", "/B"}, true}, {{"--check", "/Fplan.dat"}, true},
      {{"-check"}, false},  // the letter c, passed over
      {{"/check"}, false},
  };
  for (const auto& c : cases) {
    const Outcome outcome = read(c.words);
    EXPECT_EQ(outcome.status, -100) << ::testing::PrintToString(c.words);
    // Compared as a yes or no, since the rows without the long word must merely not select the
    // check.
    EXPECT_EQ(outcome.settings.output == OutputKind::kCheck, c.check)
        << ::testing::PrintToString(c.words);
  }
  // Choosing the check leaves the other settings open to later words, here the file to be checked.
  EXPECT_EQ(read({"--check", "/Fplan.dat"}).settings.schedulePath, "plan.dat");
}

// One output for a run, the last word that chooses one wins, and it is known before the words
// are read.
TEST(ReadOptions, TheLastOutputWordWins) {
  // In the last row "--checks" ends the run, but "--check" has already been applied, so the
  // settings caught by the helper still say kCheck.
  const struct {
    std::vector<std::string> words;
    OutputKind output;
  } cases[] = {
      {{}, OutputKind::kListing},
      {{"/M"}, OutputKind::kListing},
      {{"--check"}, OutputKind::kCheck},
      {{"--json"}, OutputKind::kJson},
      {{"--ics"}, OutputKind::kCalendar},
      {{"--json", "--check"}, OutputKind::kCheck},
      {{"--check", "--json"}, OutputKind::kJson},
      {{"--check", "/B", "--ics"}, OutputKind::kCalendar},
      {{"--ics", "--check", "/M"}, OutputKind::kCheck},
      {{"--check", "--checks"}, OutputKind::kCheck},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.words).settings.output, c.output) << ::testing::PrintToString(c.words);
    // The same table serves both functions, which keeps the early answer in step with the one
    // reached by applying the words. requestedOutput ignores words it does not know, so "--checks"
    // does not disturb it.
    EXPECT_EQ(requestedOutput(c.words), c.output) << ::testing::PrintToString(c.words);
  }
}

// With a single "/" or "-" the word is judged by its second byte, "h", which is no option letter;
// it is passed over and the status stays -100.
TEST(ReadOptions, HolidaysWord) {
  const struct {
    std::vector<std::string> words;
    bool holidays;
  } cases[] = {
      {{"--holidays"}, true},           {{"/M", "--holidays", "/B"}, true},
      {{"--json", "--holidays"}, true}, {{"/B"}, false},
      {{"/holidays"}, false},           {{"-holidays"}, false},
  };
  for (const auto& c : cases) {
    const Outcome outcome = read(c.words);
    EXPECT_EQ(outcome.status, -100) << ::testing::PrintToString(c.words);
    EXPECT_EQ(outcome.settings.showHolidays, c.holidays) << ::testing::PrintToString(c.words);
  }
  // It chooses no output of its own.
  EXPECT_EQ(read({"--json", "--holidays"}).settings.output, OutputKind::kJson);
  EXPECT_EQ(read({"--holidays", "/M"}).settings.output, OutputKind::kListing);
  // The last word that chooses an output counts, not the last word: "--holidays" behind "--ics"
  // must not bring the listing back.
  EXPECT_EQ(requestedOutput({"--ics", "--holidays"}), OutputKind::kCalendar);
}

// Joins the `bytes` of each line, the form that is written to the terminal, not the `readable`
// form.
std::string usage() {
  std::string text;
  for (const SjisText* line : texts::kUsage) text += line->bytes;
  return text;
}

// The usage text with the lines of the long words before its last line.
std::string help() {
  std::string text = usage();
  const std::string_view last = texts::kUsage.back()->bytes;
  const std::string longWords =
      std::string{texts::kUsageCheck.bytes} + std::string{texts::kUsageJson.bytes} +
      std::string{texts::kUsageCalendar.bytes} + std::string{texts::kUsageHolidays.bytes} +
      std::string{texts::kUsageMonth.bytes};
  // The text ends with the bytes of the last usage line, so its size less that line's size is the
  // offset at which that line begins.
  text.insert(text.size() - last.size(), longWords);
  return text;
}

std::string banner() {
  return std::string{texts::kBannerStart} + std::string{texts::kBannerNotice};
}

// The lines on standard error for a word that is not an option and for a /D value that is no
// date of `year`.
std::string notAnOption(std::string_view word) {
  // Puts the word in exactly as given. Expected lines for words with control bytes are therefore
  // written out in their tables, where those bytes appear as \x and two hex digits.
  return "pirsut: '" + std::string{word} + "' is not an option (options begin with / or -)\n";
}

std::string notADate(std::string_view value, int year = 2026) {
  return "pirsut: /D value '" + std::string{value} + "' is not a date in " + std::to_string(year) +
         " (give the base date as /Dmm/dd)\n";
}

// Words are applied from left to right, so the first one that ends the run decides: "/?" before
// "/D13/1" gives status 0, and "/D13/1" before "/?" gives 3. Options before it do not matter to
// the text written.
TEST(ReadOptions, WordsThatEndTheRun) {
  // A word that is no option is answered with the usage text as well; a bad date gets the banner
  // and its message only.
  const std::string badOption = banner() + std::string{texts::kBadOptionMessage.bytes} + usage();
  const std::string badDate = banner() + std::string{texts::kBadDateMessage.bytes};
  const struct {
    std::vector<std::string> words;
    int status;
    std::string output;
    std::string errors;
  } cases[] = {
      {{"/?"}, 0, banner() + usage(), ""},
      {{"-?"}, 0, banner() + usage(), ""},
      {{"/?xyz"}, 0, banner() + usage(), ""},
      {{"/?", "abc"}, 0, banner() + usage(), ""},
      {{"/?", "/D13/1"}, 0, banner() + usage(), ""},
      {{"abc"}, 2, badOption, notAnOption("abc")},
      {{"abc", "/?"}, 2, badOption, notAnOption("abc")},
      {{"/S", "3"}, 2, badOption, notAnOption("3")},
      {{""}, 2, badOption, notAnOption("")},
      {{"/D13/1", "/?"}, 3, badDate, notADate("13/1")},
      {{"/D13/1", "abc"}, 3, badDate, notADate("13/1")},
      {{"/?", "--check"}, 0, banner() + usage(), ""},
      {{"--check", "/?"}, 0, banner() + usage(), ""},
      {{"--check", "abc"}, 2, badOption, notAnOption("abc")},
      {{"abc", "--check"}, 2, badOption, notAnOption("abc")},
      {{"--check", "/D2/30"}, 3, badDate, notADate("2/30")},
      {{"--help"}, 0, banner() + help(), ""},
      {{"--help", "abc"}, 0, banner() + help(), ""},
      {{"--help", "--version"}, 0, banner() + help(), ""},
      {{"/S5", "--help", "--", "--foo"}, 0, banner() + help(), ""},
      {{"--version"}, 0, banner(), ""},
      {{"--version", "/?"}, 0, banner(), ""},
      {{"--version", "abc"}, 0, banner(), ""},
      {{"/-help", "--version"}, 0, banner(), ""},
      {{"abc", "--help"}, 2, badOption, notAnOption("abc")},
      {{"abc", "--version"}, 2, badOption, notAnOption("abc")},
      {{"/D13/1", "--version"}, 3, badDate, notADate("13/1")},
  };
  for (const auto& c : cases) {
    const Outcome outcome = read(c.words);
    EXPECT_EQ(outcome.status, c.status) << ::testing::PrintToString(c.words);
    EXPECT_EQ(outcome.output, c.output) << ::testing::PrintToString(c.words);
    EXPECT_EQ(outcome.errors, c.errors) << ::testing::PrintToString(c.words);
  }
}

// A word beginning with "--" that is none of the long options is no option: the line on standard
// error names the long option it is a slip for, the form /F where it names a file the way other
// programs do, or else where the options are shown.
TEST(ReadOptions, WordsBeginningWithTwoDashesThatAreNoOption) {
  const std::string badOption = banner() + std::string{texts::kBadOptionMessage.bytes} + usage();
  // Starts with the closing quote, so a row supplies the text up to the end of the word and
  // appends this.
  const std::string shown = "' is not an option (pirsut --help shows them all)\n";
  // A word in capitals is not accepted as the option, though its distance is 0 after lowering the
  // case: "--HOLIDAYS" ends the run with a hint. The advice about a name standing apart looks only
  // at the word directly before, which must be the bare letter; "/M" in between, or a name already
  // given as in "/Fa.dat", leads back to the general line.
  const struct {
    std::vector<std::string> words;
    std::string errors;
  } cases[] = {
      {{"--holiday"}, "pirsut: '--holiday' is not an option; did you mean --holidays?\n"},
      {{"--hoildays"}, "pirsut: '--hoildays' is not an option; did you mean --holidays?\n"},
      {{"--HOLIDAYS"}, "pirsut: '--HOLIDAYS' is not an option; did you mean --holidays?\n"},
      {{"--helpx"}, "pirsut: '--helpx' is not an option; did you mean --help?\n"},
      {{"--Help"}, "pirsut: '--Help' is not an option; did you mean --help?\n"},
      {{"--help=1"}, "pirsut: '--help=1' is not an option; did you mean --help?\n"},
      {{"--versions"}, "pirsut: '--versions' is not an option; did you mean --version?\n"},
      {{"--jsno"}, "pirsut: '--jsno' is not an option; did you mean --json?\n"},
      {{"--ic"}, "pirsut: '--ic' is not an option; did you mean --ics?\n"},
      {{"--chek", "--help"}, "pirsut: '--chek' is not an option; did you mean --check?\n"},
      {{"--verbose"}, "pirsut: '--verbose" + shown},
      {{"--"}, "pirsut: '--" + shown},
      {{"---help"}, "pirsut: '---help' is not an option; did you mean --help?\n"},
      {{"--s5"}, "pirsut: '--s5" + shown},
      {{"--h"}, "pirsut: '--h" + shown},
      {{"--\x1b[31m"}, "pirsut: '--\\x1b[31m" + shown},
      {{"--file=plan.txt"},
       "pirsut: '--file=plan.txt' is not an option; name the schedule file as /Fplan.txt\n"},
      {{"--file="}, "pirsut: '--file=' is not an option; name the schedule file as /FFILE\n"},
      {{"--file"}, "pirsut: '--file' is not an option; name the schedule file as /FFILE\n"},
      {{"--file=a\nb"},
       "pirsut: '--file=a\\x0ab' is not an option; name the schedule file as /Fa\\x0ab\n"},
      // A name as a word of its own after a /F left without one goes right behind the letter.
      {{"-f", "plan.txt"},
       "pirsut: 'plan.txt' is not an option; the file name goes right behind the letter: "
       "/Fplan.txt\n"},
      {{"/F", "plan.txt"},
       "pirsut: 'plan.txt' is not an option; the file name goes right behind the letter: "
       "/Fplan.txt\n"},
      {{"/Fa.dat", "plan.txt"}, notAnOption("plan.txt")},
      {{"/F", "/M", "plan.txt"}, notAnOption("plan.txt")},
      {{"/E", "plan.txt"}, notAnOption("plan.txt")},
  };
  for (const auto& c : cases) {
    const Outcome outcome = read(c.words);
    EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(c.words);
    // Standard output is the same for each row; only the line on standard error tells the causes
    // apart.
    EXPECT_EQ(outcome.output, badOption) << ::testing::PrintToString(c.words);
    EXPECT_EQ(outcome.errors, c.errors) << ::testing::PrintToString(c.words);
  }
}

// Close: at most two edits and at most a third of the letters of the long option; one alone.
TEST(ClosestLongWord, OneLongOptionCloseEnough) {
  // The third of the letters is what limits short names. "--he" is two edits from "help", and 3 *
  // 2 = 6 exceeds its 4 letters, so nothing is suggested; "--hel" needs one edit, and 3 is within
  // 4. Two neighbours swapped count as one edit, as in "--verison". "--icson" is two edits from
  // both "ics" and "json", too many for either. An empty result stands for no suggestion.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"--holiday", "--holidays"},
      {"--holidyas", "--holidays"},
      {"--olidays", "--holidays"},
      {"--hollidays", "--holidays"},
      {"--HoliDays=1", "--holidays"},
      {"--ics", "--ics"},
      {"--iccs", "--ics"},
      {"--icss", "--ics"},
      {"--is", "--ics"},
      {"--cheque", ""},
      {"--checks", "--check"},
      {"--vers", ""},
      {"--verison", "--version"},
      {"--hel", "--help"},
      {"--he", ""},
      {"--h", ""},
      {"--x", ""},
      {"--", ""},
      {"--holy", ""},
      {"--jso", "--json"},
      {"--js", ""},
      {"--icson", ""},
  };
  for (const auto& [word, closest] : cases) EXPECT_EQ(closestLongWord(word), closest) << word;
}

// --month goes with the listing and every option of it, but with no output for other programs
// nor the check, whichever comes first: as a word that is not an option, with its own cause.
TEST(ReadOptions, MonthWord) {
  EXPECT_TRUE(read({"--month"}).settings.showMonths);
  EXPECT_TRUE(read({"/M", "--month", "--holidays", "/B"}).settings.showMonths);
  // "--months" is a slip that ends the run, so the flag is never set.
  EXPECT_FALSE(read({"--months"}).settings.showMonths);
  // Read as the letter m, which turns paging off and ignores the rest of the word.
  EXPECT_FALSE(read({"/month"}).settings.showMonths);
  const std::string badOption = banner() + std::string{texts::kBadOptionMessage.bytes} + usage();
  const struct {
    std::vector<std::string> words;
    // The output word named in the message. The clash is looked for after all words are read, so
    // it is the last one chosen: "--json", "--month", "--check" names "--check".
    std::string_view other;
  } cases[] = {
      {{"--month", "--json"}, "--json"},
      {{"--ics", "--month"}, "--ics"},
      {{"--month", "/M", "--check"}, "--check"},
      {{"--json", "--month", "--check"}, "--check"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = read(c.words);
    EXPECT_EQ(outcome.status, 2) << ::testing::PrintToString(c.words);
    EXPECT_EQ(outcome.output, badOption) << ::testing::PrintToString(c.words);
    EXPECT_EQ(outcome.errors,
              "pirsut: --month goes with the listing only, not with " + std::string{c.other} + "\n")
        << ::testing::PrintToString(c.words);
  }
  // Words that end the run before do so as without it.
  EXPECT_EQ(read({"--month", "--json", "--help"}).status, 0);
}

// The line on standard error names the word or the value as it was typed, its bytes unchanged,
// and the year the date was looked for in.
TEST(ReadOptions, CausesNameTheWordOrTheValue) {
  // The value is quoted whole, including what the number reader skips or stops at: " 4/31x" keeps
  // its leading blank and its "x". The row for 2028 is a leap year, so the date is accepted and
  // nothing is written.
  const struct {
    std::vector<std::string> words;
    std::int32_t year;
    std::string errors;
  } cases[] = {
      {{"\x83\x74 x"}, 2026, notAnOption("\x83\x74 x")},
      {{"-d2/29"}, 2027, notADate("2/29", 2027)},
      {{"/D2/29"}, 2028, ""},
      {{"/D"}, 2026, notADate("")},
      {{"/D 4/31x"}, 2026, notADate(" 4/31x")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.words, c.year).errors, c.errors) << ::testing::PrintToString(c.words);
  }
}

TEST(ReadOptions, UsageTextReadsAsWritten) {
  std::string readable;
  // Joins the `readable` form, so the expected text below can be written as ordinary characters in
  // this source instead of the bytes sent to the terminal.
  for (const SjisText* line : texts::kUsage) readable += line->readable;
  EXPECT_EQ(readable,
            "usage : pirsut [option]\n"
            "option\n"
            "       /?      簡単な使い方を表示します\n"
            "       /M      more機能をOFF\n"
            "       /Dmm/dd 月日の仮設定をします\n"
            "       /Sn     始めの日を指定します。当日からの差で指定\n"
            "       /En     終わりの日を指定します。当日からの差で指定\n"
            "       /B      誕生日を表示しない\n"
            "       /Ffilename  データファイル名を指定します\n"
            "\n"
            "default : pirsut /S2 /E15\n");
}

}  // namespace
}  // namespace pirsut
