#include "app/json_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/listing.h"
#include "app/listing_fixture.h"
#include "app/reports.h"
#include "app/texts.h"
#include "app/utf8_text.h"
#include "terminal/fake_terminal.h"

namespace pirsut {
namespace {

std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

TEST(JsonString, EscapesWhatJsonRequiresAndTheControlsBeyondIt) {
  const struct {
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view{"\x00\x01\x1b\x1f", 4}, R"("\u0000\u0001\u001b\u001f")"},
      {"\x7f / ' <", R"("\u007f / ' <")"},  // DEL escaped; the solidus and the rest stay
      // The C1 controls, but not the characters after them.
      {"\xc2\x80\xc2\x9b"
       "2J\xc2\x9f\xc2\xa0\xc3\x80",
       "\"\\u0080\\u009b2J\\u009f\xc2\xa0\xc3\x80\""},
      {"クリスマスイブ", "\"クリスマスイブ\""},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

TEST(Utf8Text, ConvertsShiftJisAndReplacesWhatIsNotValid) {
  const struct {
    std::string_view text;
    TextEncoding encoding;
    std::string_view utf8;
  } cases[] = {
      {"\x83\x4e\x83\x8a\x83\x58\x83\x7d\x83\x58\n", TextEncoding::kShiftJis, "クリスマス"},
      {"\xb1\xb2\xb3", TextEncoding::kShiftJis, "ｱｲｳ"},  // half-width katakana
      {"a\\b~c", TextEncoding::kShiftJis, "a\\b~c"},     // 5C and 7E stay ASCII
      {"\x80\xa0\xfd", TextEncoding::kShiftJis, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"x\x82", TextEncoding::kShiftJis, "x\xef\xbf\xbd"},    // a lead byte at the end
      {"\x82\n", TextEncoding::kShiftJis, "\xef\xbf\xbd"},    // ... before the line end
      {"\x82 A", TextEncoding::kShiftJis, "\xef\xbf\xbd A"},  // no trail byte
      {"\x82\x41", TextEncoding::kShiftJis, "\xef\xbf\xbd"},  // a pair with no character
      {"\x1b[31m", TextEncoding::kShiftJis, "\x1b[31m"},      // colour is kept as bytes
      {"予定\r\n", TextEncoding::kUtf8, "予定"},
      {"a\xff-\xe3\x81", TextEncoding::kUtf8, "a\xef\xbf\xbd-\xef\xbf\xbd\xef\xbf\xbd"},
      {"x\r", TextEncoding::kUtf8, "x\r"},  // a carriage return ends no line
      {"x\n\n", TextEncoding::kUtf8, "x\n"},
      {"x\r\r\n", TextEncoding::kUtf8, "x\r"},
  };
  Utf8Text utf8;
  for (const auto& c : cases) {
    EXPECT_EQ(utf8.convert(c.text, c.encoding), c.utf8) << c.text;
  }
}

// The lines of days as the run writes them: each entry formatted when it is read, and written when
// its day is.
std::string jsonDays(const Today& today, const std::vector<DayKey>& days,
                     const std::vector<std::string_view>& entries,
                     TextEncoding encoding = TextEncoding::kShiftJis) {
  fake::reset();
  const JsonEntryFormatter formatter;
  JsonDayWriter writer(today);
  for (const DayKey& key : days) {
    writer.beginDay(key);
    for (const std::string_view entry : entries) {
      std::string shown;
      formatter.formatEntry(entry, encoding, shown);
      writer.entry(shown, encoding);
    }
    EXPECT_EQ(writer.endDay(), Shown::kWentOn);
  }
  return fake::terminal().output;
}

TEST(JsonDayWriter, DateWeekdayAndEntries) {
  const Today today{126, 11, 20, 0};  // Sunday 20 December 2026
  EXPECT_EQ(jsonDays(today, {resolveDay(today, 11, 24)}, {}),
            "{\"date\":\"2026-12-24\",\"weekday\":4,\"entries\":[]}\n");
  EXPECT_EQ(jsonDays(today, {resolveDay(today, 11, 32)}, {"\x8c\xb3\x93\xfa\n", "a\"b\r\n"}),
            "{\"date\":\"2027-01-01\",\"weekday\":5,\"holiday\":\"元日\",\"entries\":[\"元日\","
            "\"a\\\"b\"]}\n");
  // Sunday is 7, Monday 1; the year runs back across New Year too.
  EXPECT_EQ(jsonDays(today, {resolveDay(today, 11, 20), resolveDay(today, 0, 0)}, {"x\r"},
                     TextEncoding::kUtf8),
            "{\"date\":\"2026-12-20\",\"weekday\":7,\"entries\":[\"x\\r\"]}\n"
            "{\"date\":\"2025-12-31\",\"weekday\":3,\"entries\":[\"x\\r\"]}\n");
  EXPECT_EQ(jsonDays(today, {resolveDay(today, 11, 21)}, {}),
            "{\"date\":\"2026-12-21\",\"weekday\":1,\"entries\":[]}\n");
  // A national holiday's name, and the day off for one on a Sunday, whatever the options.
  const Today may{127, 4, 1, 6};  // Saturday 1 May 2027
  EXPECT_EQ(jsonDays(may, {resolveDay(may, 4, 3)}, {}),
            "{\"date\":\"2027-05-03\",\"weekday\":1,\"holiday\":\"憲法記念日\",\"entries\":[]}\n");
  EXPECT_EQ(jsonDays(may, {resolveDay(may, 4, 2)}, {}),
            "{\"date\":\"2027-05-02\",\"weekday\":7,\"entries\":[]}\n");
  const Today september{126, 8, 1, 2};  // Tuesday 1 September 2026
  EXPECT_EQ(jsonDays(september, {resolveDay(september, 8, 22)}, {}),
            "{\"date\":\"2026-09-22\",\"weekday\":2,\"holiday\":\"国民の休日\",\"entries\":[]}\n");
  const Today early{-1890, 0, 1, 1};  // 1 January of the year 10
  EXPECT_EQ(jsonDays(early, {resolveDay(early, 0, 1)}, {}),
            "{\"date\":\"0010-01-01\",\"weekday\":1,\"entries\":[]}\n");
}

// A day whose entries fill more than a chunk comes out whole all the same, one line.
TEST(JsonDayWriter, ADayOfManyChunks) {
  const Today today{126, 11, 20, 0};
  const std::string text(1000, 'e');
  const std::vector<std::string_view> entries(3 * JsonDayWriter::kChunk / text.size(), text);
  const std::string out = jsonDays(today, {resolveDay(today, 11, 24)}, entries);
  std::string expected = "{\"date\":\"2026-12-24\",\"weekday\":4,\"entries\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) expected += (i > 0 ? ",\"" : "\"") + text + '"';
  expected += "]}\n";
  EXPECT_EQ(out, expected);
}

// Whole runs through the fake terminal, as the listing's tests make them.
using JsonRunTest = ListingTest;

TEST_F(JsonRunTest, OneLinePerDayWithoutTitleOrPager) {
  // 30 days with entries: a listing would stop for a key after 21 lines.
  std::string schedule;
  for (int day = 1; day <= 31; ++day) {
    schedule += "*1/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " odd\n";
  }
  EXPECT_EQ(run(schedule, {"/D1/1", "/E29", "--json", "/B"}), 0);
  const std::string& out = fake::terminal().output;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 30);
  EXPECT_TRUE(out.starts_with(
      "{\"date\":\"2026-01-01\",\"weekday\":4,\"holiday\":\"元日\",\"entries\":[\"odd\"]}\n"));
  EXPECT_TRUE(out.ends_with("{\"date\":\"2026-01-30\",\"weekday\":5,\"entries\":[\"odd\"]}\n"));
  EXPECT_EQ(fake::terminal().keysRead, 0);
  EXPECT_EQ(out.find(texts::kTitleLine.bytes), std::string::npos);
  EXPECT_TRUE(fake::terminal().errors.empty());
}

TEST_F(JsonRunTest, TheLastOfCheckJsonAndIcsWins) {
  EXPECT_EQ(run("12/22 x\n", {"--check", "--json"}), 0);
  EXPECT_TRUE(fake::terminal().output.starts_with("{\"date\":\"2026-12-22\""));
  fake::reset();
  EXPECT_EQ(run("12/22 x\n", {"--json", "--check"}), 0);
  EXPECT_EQ(fake::terminal().output.find("{\"date\""), std::string::npos);
  EXPECT_FALSE(fake::terminal().textToError);
  fake::reset();
  EXPECT_EQ(run("12/22 x\n", {"--json", "--ics"}), 0);
  EXPECT_TRUE(fake::terminal().output.starts_with("BEGIN:VCALENDAR\r\n"));
}

// Reports that end a run asking for JSON or iCalendar go to standard error, whichever word comes
// first, after the banner and the line that names the cause, and leave standard output empty.
TEST_F(JsonRunTest, ReportsGoToStandardError) {
  const std::string banner = std::string{texts::kBannerStart} + std::string{texts::kBannerNotice};
  std::string usage;
  for (const SjisText* line : texts::kUsage) usage += line->bytes;
  const std::string noFile =
      banner + noFileCause("", "") + "\n" + std::string{texts::kNoFileMessage.bytes};
  const struct {
    std::vector<std::string> words;
    int status;
    std::string report;
  } cases[] = {
      {{"--json", "/F"}, 1, noFile},
      {{"/F", "--ics"}, 1, noFile},
      {{"word", "--json"},
       2,
       banner + badOptionCause("word") + "\n" + std::string{texts::kBadOptionMessage.bytes} +
           usage},
      {{"--ics", "/D2/30"},
       3,
       banner + badDateCause("2/30", 2026) + "\n" + std::string{texts::kBadDateMessage.bytes}},
      {{"--json", "/?"}, 0, banner + usage},
  };
  for (const auto& c : cases) {
    fake::reset();
    EXPECT_EQ(run("", c.words), c.status) << ::testing::PrintToString(c.words);
    EXPECT_EQ(fake::terminal().errors, c.report) << ::testing::PrintToString(c.words);
    EXPECT_EQ(fake::terminal().output, "") << ::testing::PrintToString(c.words);
  }
  // Without them, reports stay on standard output.
  fake::reset();
  EXPECT_EQ(run("", {"/F", "-json"}), 1);  // the letter j, passed over
  EXPECT_EQ(fake::terminal().output, banner + std::string{texts::kNoFileMessage.bytes});
  EXPECT_EQ(fake::terminal().errors, noFileCause("", "") + "\n");
}

}  // namespace
}  // namespace pirsut
