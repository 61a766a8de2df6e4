/*
 * Checks the calendar at two levels: the first four tests call its pure functions directly, and
 * the others make whole --ics runs whose bytes land in `fake::terminal().output`. A run test hands
 * a schedule to `run`, expects status 0 and picks lines out of that output; one that runs again
 * calls `fake::reset()` in between. The run tests build their expected UIDs and long summaries
 * with `lineHash`, `appendCalendarText` and `appendFoldedLine`, so they show only that a run
 * agrees with those functions. The literals in the direct tests are what holds the functions
 * themselves to fixed values.
 */
#include "app/ics_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/listing.h"
#include "app/listing_fixture.h"
#include "app/staged_output.h"
#include "schedule/record.h"
#include "schedule/schedule_file.h"
#include "terminal/charset.h"
#include "terminal/fake_terminal.h"

namespace pirsut {
namespace {

// Builds the mask that `CalendarEvent::months` holds, bit 0 for January: {1, 3} gives binary 101.
// An empty list would give 0, which the table below reserves for "no event".
std::uint16_t monthsOf(std::initializer_list<int> months) {
  std::uint16_t bits = 0;
  for (const int month : months) bits = static_cast<std::uint16_t>(bits | record::monthBit(month));
  return bits;
}

// `yearCount` counts from 1900, so 126 is 2026. The mask and the first day answer different
// questions: "*2/29" keeps February in its mask for 2026, since some years have that day, yet
// first shows on 29 April; with 128 (2028, a leap year) it starts on 29 February.
TEST(CalendarEvent, MonthsAndFirstDay) {
  const struct {
    std::string_view line;
    std::int32_t yearCount;
    std::uint16_t months;  // 0: no event
    CivilDate first;
  } cases[] = {
      {"01/01 a\n", 126, monthsOf({1}), {2026, 1, 1}},
      {"12/31 a", 126, monthsOf({12}), {2026, 12, 31}},
      {"p07/03 a\n", 126, monthsOf({7}), {2026, 7, 3}},
      {"02/29 a\n", 126, monthsOf({2}), {2028, 2, 29}},  // the next leap year
      {"02/29 a\n", 128, monthsOf({2}), {2028, 2, 29}},
      {"02/29 a\n", 197, monthsOf({2}), {2104, 2, 29}},  // 2100 is no leap year
      {"*1/25 a\n", 126, monthsOf({1, 3, 5, 7, 9, 11}), {2026, 1, 25}},
      {"*2/25 a\n", 126, monthsOf({2, 4, 6, 8, 10, 12}), {2026, 2, 25}},
      {"*1/31 a\n", 126, monthsOf({1, 3, 5, 7}), {2026, 1, 31}},  // 9 and 11 have no 31st
      {"*2/31 a\n", 126, monthsOf({8, 10, 12}), {2026, 8, 31}},
      {"*2/30 a\n", 126, monthsOf({4, 6, 8, 10, 12}), {2026, 4, 30}},
      {"*2/29 a\n", 126, monthsOf({2, 4, 6, 8, 10, 12}), {2026, 4, 29}},
      {"*2/29 a\n", 128, monthsOf({2, 4, 6, 8, 10, 12}), {2028, 2, 29}},
      {"*3/01 a\n", 126, monthsOf({3, 6, 9, 12}), {2026, 3, 1}},
      {"*7/15 a\n", 126, monthsOf({7}), {2026, 7, 15}},
      {"*./03 a\n", 126, monthsOf({2, 4, 6, 8, 10, 12}), {2026, 2, 3}},  // '.' - '0' = -2
      {"07/03", 126, monthsOf({7}), {2026, 7, 3}},  // no text: an empty summary
      // Never shown: no event.
      {"07/03 10:00-12:00,meeting\n", 126, 0, {}},
      {"02/30 a\n", 126, 0, {}},
      {"04/31 a\n", 126, 0, {}},
      {"*9/31 a\n", 126, 0, {}},
      {"*0/03 a\n", 126, 0, {}},
      {"*A/03 a\n", 126, 0, {}},
      {"P07/03 a\n", 126, 0, {}},
      {"pp07/03 a\n", 126, 0, {}},
      {"7/03 a\n", 126, 0, {}},
      {"13/01 a\n", 126, 0, {}},
      {"# 01/01\n", 126, 0, {}},
      {"\n", 126, 0, {}},
  };
  for (const auto& c : cases) {
    const std::optional<CalendarEvent> event = calendarEvent(c.line, c.yearCount);
    // Whether there is an event at all is settled before it is looked into: a mismatch ends the
    // test here, and the lines that rightly have none are skipped, so an empty optional is never
    // dereferenced.
    ASSERT_EQ(event.has_value(), c.months != 0) << c.line;
    if (!event) continue;
    EXPECT_EQ(event->months, c.months) << c.line;
    EXPECT_EQ(event->first.year, c.first.year) << c.line;
    EXPECT_EQ(event->first.month, c.first.month) << c.line;
    EXPECT_EQ(event->first.day, c.first.day) << c.line;
  }
}

// The C1 case ends in U+00A0, the first character past that range, which has to stay. Its literals
// are split before "2J" because a hex escape takes in every hex digit that follows, so "\x9b2"
// would be read as one escape.
TEST(CalendarText, EscapesAsTextValuesNeed) {
  const struct {
    std::string_view text;
    std::string_view value;
  } cases[] = {
      {"a,b;c\\d", "a\\,b\\;c\\\\d"},
      {"line\nnext", "line\\nnext"},
      {"tab\tkept", "tab\tkept"},
      {"\x01\x1b[m\r\x7f", "\xef\xbf\xbd\xef\xbf\xbd[m\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xc2\x9b"
       "2J\xc2\x80\xc2\x9f\xc2\xa0",
       "\xef\xbf\xbd"
       "2J\xef\xbf\xbd\xef\xbf\xbd\xc2\xa0"},
      {"\"quoted\": ok", "\"quoted\": ok"},
      {"元日", "元日"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendCalendarText(out, c.text);
    EXPECT_EQ(out, c.value) << c.text;
  }
}

// Unfolding (a line end and the blank after it removed) gives the line back; no line is longer
// than 75 octets; every piece is valid UTF-8 on its own.
TEST(FoldedLine, AtSeventyFiveOctetsWithoutSplittingACharacter) {
  // The units take 1, 2, 3 and 4 bytes. Behind the 8 bytes of "SUMMARY:" a first line has 67 left:
  // 67 of "a" fill it exactly, 33 of "é" end it at 74 octets, and 16 of the four-byte character at
  // 72.
  for (const std::string_view unit : {"a", "é", "予", "😀"}) {
    for (std::size_t count = 0; count <= 100; ++count) {
      std::string line = "SUMMARY:";
      for (std::size_t i = 0; i < count; ++i) line += unit;
      std::string folded;
      appendFoldedLine(folded, line);
      ASSERT_TRUE(folded.ends_with("\r\n"));
      std::string unfolded;
      std::size_t start = 0;
      // Each round takes one folded line. After the last CR LF `start` equals the size of
      // `folded`, so the search finds nothing and the loop ends.
      for (std::size_t end; (end = folded.find("\r\n", start)) != std::string::npos;
           start = end + 2) {
        const std::string_view piece = std::string_view{folded}.substr(start, end - start);
        EXPECT_LE(piece.size(), 75u) << line;
        const std::string_view content = start == 0 ? piece : piece.substr(1);
        if (start != 0) {
          EXPECT_EQ(piece.front(), ' ') << line;
        }
        // A line whose length just reaches the limit must not leave a continuation that holds only
        // its blank.
        EXPECT_FALSE(content.empty()) << line;
        for (std::size_t at = 0; at < content.size();) {
          const std::size_t length = utf8CharacterLength(content.substr(at));
          // A length of 0 would leave `at` where it is and the loop without an end, so this has to
          // be an ASSERT.
          ASSERT_GT(length, 0u) << line;
          at += length;
        }
        // A piece is cut short only where the next character would not fit.
        if (end + 2 < folded.size()) {
          // `end + 3` steps over CR, LF and the blank to the character that was moved down. For
          // "é" the first line has 74 octets, and 74 + 2 is over 75.
          EXPECT_GT(piece.size() + utf8CharacterLength(folded.substr(end + 3)), 75u) << line;
        }
        unfolded += content;
      }
      EXPECT_EQ(unfolded, line);
    }
  }
  // The two sides of the limit: 75 octets stay whole, while the 76th goes to a line of its own.
  std::string exact;
  appendFoldedLine(exact, std::string(75, 'x'));
  EXPECT_EQ(exact, std::string(75, 'x') + "\r\n");
  std::string longer;
  appendFoldedLine(longer, std::string(76, 'x'));
  EXPECT_EQ(longer, std::string(75, 'x') + "\r\n x\r\n");
}

// No byte is mixed in for an empty line, so its hash is the starting value. Changing either
// literal would mean changing the UID of every event already handed out.
TEST(LineHash, FnvOneAOfTheLineWithoutItsEnd) {
  EXPECT_EQ(lineHash(""), 0xcbf29ce484222325u);
  EXPECT_EQ(lineHash("a"), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(lineHash("a\n"), lineHash("a"));
  EXPECT_EQ(lineHash("a\r\n"), lineHash("a"));
  EXPECT_NE(lineHash("01/01 a"), lineHash("01/01 b"));
}

// Whole runs through the fake terminal, as the listing's tests make them.
using CalendarRunTest = ListingTest;

// Splits at CR LF and expects `text` to end in one, as a calendar does. Lines are not unfolded: a
// folded property gives only its first line, and its continuations begin with a blank.
std::vector<std::string> linesStartingWith(const std::string& text, std::string_view start) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    if (line.starts_with(start)) found.push_back(line);
    at = end + 2;
  }
  return found;
}

// Three of the records are the same line, ended by LF, by CR LF and by the end of the file. The
// line end is not hashed, so they share one hash and are told apart by the numbers 1 to 3, in file
// order.
TEST_F(CalendarRunTest, EqualLinesGetTheirPositionInTheUid) {
  ASSERT_EQ(run("01/01 a\n01/02 b\n01/01 a\r\n#\n01/01 a", {"--ics", "/S5", "/M"}), 0);
  const std::string& out = fake::terminal().output;
  // Sixteen hex digits and the closing null. The zero padding in the format matters, as the
  // calendar writes leading zeros too.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(lineHash("01/01 a")));
  const std::string uid = std::string{"UID:"} + hash;
  // The second UID, that of "01/02 b", is taken from the output itself, so only the equal lines
  // are compared with a computed hash.
  EXPECT_EQ(linesStartingWith(out, "UID:"),
            (std::vector<std::string>{uid + "-1@pirsut", linesStartingWith(out, "UID:")[1],
                                      uid + "-2@pirsut", uid + "-3@pirsut"}));
  EXPECT_EQ(linesStartingWith(out, "DTSTAMP:"),
            std::vector<std::string>(4, "DTSTAMP:20261220T120000Z"));
  EXPECT_TRUE(
      out.starts_with("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pirsut//Pirsut 0.40//JA"
                      "\r\nCALSCALE:GREGORIAN\r\nBEGIN:VEVENT\r\n"));
  EXPECT_TRUE(out.ends_with("END:VEVENT\r\nEND:VCALENDAR\r\n"));
}

// A file moved from Shift_JIS to UTF-8 (iconv -f CP932 -t UTF-8) keeps its events' UIDs, so a
// calendar program that merges by UID updates them instead of adding them again.
TEST_F(CalendarRunTest, AShiftJisFileAndItsUtf8CopyGiveTheSameUids) {
  // The first and fourth lines are equal, so the position among equals has to survive the
  // conversion as well as the hash.
  const std::string utf8 =
      "01/01 元日\n*1/25 家賃を振り込む\r\n*2/25 家賃を振り込む\n01/01 元日\n"
      "12/24 ～クリスマス～ ①\n07/03 ｶﾅ 10:00";
  CharsetConverter converter;
  // The target comes first: the UTF-8 text is turned into CP932.
  ASSERT_TRUE(converter.open("CP932", "UTF-8"));
  std::string shiftJis;
  ASSERT_TRUE(converter.convert(utf8, shiftJis));
  ASSERT_EQ(run(shiftJis, {"--ics"}), 0);
  // These are copies, so they outlast the reset before the second run.
  const std::vector<std::string> uids = linesStartingWith(fake::terminal().output, "UID:");
  fake::reset();
  ASSERT_EQ(run(utf8, {"--ics"}), 0);
  EXPECT_EQ(linesStartingWith(fake::terminal().output, "UID:"), uids);
  ASSERT_EQ(uids.size(), 6u);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(lineHash("01/01 元日")));
  // Agreement between the two runs does not say which bytes were hashed; these two lines fix it to
  // the UTF-8 text.
  EXPECT_EQ(uids[0], std::string{"UID:"} + hash + "-1@pirsut");
  EXPECT_EQ(uids[3], std::string{"UID:"} + hash + "-2@pirsut");
}

// 30 February does not exist, and a time range right behind the day keeps a record from showing,
// so both are missing from either run. Only the birthday depends on /B.
TEST_F(CalendarRunTest, HiddenBirthdaysAndLinesThatNeverShowAreLeftOut) {
  const std::string schedule =
      "03/14 \x95\xea\x82\xcc\x92\x61\x90\xb6\x93\xfa\n"  // 母の誕生日
      "03/15 x\n02/30 never\n03/16 10:00-12:00,off\n";
  ASSERT_EQ(run(schedule, {"/B", "--ics"}), 0);
  EXPECT_EQ(linesStartingWith(fake::terminal().output, "SUMMARY:"),
            std::vector<std::string>{"SUMMARY:x"});
  fake::reset();
  ASSERT_EQ(run(schedule, {"--ics"}), 0);
  EXPECT_EQ(linesStartingWith(fake::terminal().output, "SUMMARY:"),
            (std::vector<std::string>{"SUMMARY:母の誕生日", "SUMMARY:x"}));
}

// The event of a line longer than a piece is the one the same line would give whole: its
// summary escaped and folded across the pieces' edges (a comma, a character of three bytes at
// every place around the first edge), its UID the whole line's, longer than what the calendar
// holds in memory too; a long line with a birthday after its first piece is left out when
// birthdays are, and the events around it stay as they are.
TEST_F(CalendarRunTest, ALongLineGivesTheEventOfTheWholeLine) {
  constexpr std::size_t kPiece = ScheduleFile::kPieceSize;
  const std::string birthday = "\xe8\xaa\x95\xe7\x94\x9f\xe6\x97\xa5";  // 誕生日 in UTF-8
  for (const std::size_t size : {kPiece + 100, StagedOutput::kHeldInMemory * 3}) {
    // The comma stands at offset `cut`, the three-byte character behind it. From `kPiece - 4`,
    // where the character ends right at the edge, the next two steps split it after two bytes and
    // after one; at `kPiece - 1` the comma is the last byte before the edge.
    for (std::size_t cut = kPiece - 4; cut <= kPiece + 1; ++cut) {
      std::string line = "12/25 ";
      line += std::string(cut - line.size(), 'y') + ",\xe6\x97\xa5;\\";
      line += std::string(size - line.size(), 'z');
      std::string schedule = "12/24 before\n";
      schedule += line;
      schedule += "\r\n12/25 ";
      schedule += std::string(size, 'b');
      // The birthday stands at the very end, so it is found only after earlier parts of the
      // summary were taken in, and those have to be dropped again.
      schedule += birthday;
      schedule += "\n12/26 after";
      fake::reset();
      ASSERT_EQ(run(schedule, {"/B", "--ics"}), 0);
      const std::string& out = fake::terminal().output;
      // The expected summary is made in one go by the whole-line functions; `substr(6)` leaves out
      // "12/25 ".
      std::string summary = "SUMMARY:";
      appendCalendarText(summary, std::string_view{line}.substr(6));
      std::string folded;
      appendFoldedLine(folded, summary);
      char hash[17];
      std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(lineHash(line)));
      const std::string what = std::to_string(size) + " " + std::to_string(cut);
      EXPECT_EQ(linesStartingWith(out, "UID:").size(), 3u) << what;
      EXPECT_EQ(linesStartingWith(out, "UID:")[1], std::string{"UID:"} + hash + "-1@pirsut")
          << what;
      const std::size_t start = out.find("SUMMARY:y");
      ASSERT_NE(start, std::string::npos) << what;
      // The 12 are "END:VEVENT" and its CR LF, so nothing may stand between the summary and the
      // event's end.
      EXPECT_TRUE(out.compare(start, folded.size() + 12, folded + "END:VEVENT\r\n") == 0) << what;
      EXPECT_EQ(linesStartingWith(out, "SUMMARY:before").size(), 1u) << what;
      EXPECT_EQ(out.find("SUMMARY:bb"), std::string::npos) << what;
      EXPECT_TRUE(out.ends_with("SUMMARY:after\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")) << what;
    }
  }
}

}  // namespace
}  // namespace pirsut
