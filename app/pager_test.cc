#include "app/pager.h"

#include <gtest/gtest.h>

#include "app/texts.h"
#include "terminal/console.h"
#include "terminal/fake_terminal.h"

namespace pirsut {
namespace {

// The cursor waits behind the prompt; after the key, back to the line's start, and the line
// erased.
const std::string kPromptShown = std::string{texts::kPrompt.bytes};
const std::string kErased = "\r\x1b[K";

// Counts `lines` lines, each written as "L"; returns what the console shows.
std::string countLines(Pager& pager, int lines) {
  for (int i = 0; i < lines; ++i) {
    writeText("L");
    pager.countLineThenWaitAtPageEnd();
  }
  return fake::terminal().output;
}

TEST(Pager, PromptsAfterEveryTwentyFirstCountedLine) {
  fake::reset().keys = "ab";
  Pager pager(false);
  const std::string page(21, 'L');
  EXPECT_EQ(countLines(pager, 20), std::string(20, 'L'));
  EXPECT_EQ(fake::terminal().keysRead, 0);
  EXPECT_EQ(countLines(pager, 1), page + kPromptShown + kErased);
  EXPECT_EQ(fake::terminal().keysRead, 1);
  EXPECT_EQ(countLines(pager, 21), page + kPromptShown + kErased + page + kPromptShown + kErased);
  EXPECT_EQ(fake::terminal().keysRead, 2);
  EXPECT_EQ(pager.countedLines(), 42);
}

// Keys as a terminal sends them: an arrow, Page Down, Home, F1, Insert, Alt and a letter come as
// Escape and the bytes that follow it at once, and go on like any other key.
TEST(Pager, AnyKeyButEscapeAndQGoesOn) {
  for (const std::string keys :
       {"a", "\x03", "\x0d", "\xff", "", "\x1b[B", "\x1b[6~", "\x1b[H", "\x1bOP", "\x1b[2~",
        "\x1b[[A", "\x1bq", "\x1b\x1b[A"}) {  // "" is the end of input
    fake::reset().keys = keys + "k";
    Pager pager(false);
    countLines(pager, 22);
    EXPECT_EQ(fake::terminal().keysRead, 1) << keys;
    EXPECT_EQ(fake::terminal().keys, keys.empty() ? "" : "k") << "the key's bytes left: " << keys;
    EXPECT_EQ(pager.countedLines(), 22);
  }
}

TEST(Pager, EscapeAndQWriteTheAbortTextAndEndTheRun) {
  const std::string ended =
      std::string(21, 'L') + kPromptShown + kErased + std::string{texts::kAbortText.bytes};
  for (const std::string keys : {"\x1b", "\x1b\x1b", "q", "Q"}) {
    fake::reset().keys = keys;
    Pager pager(false);
    try {
      countLines(pager, 30);
      ADD_FAILURE() << "the run went on: " << keys;
    } catch (const fake::RunEnded& end) {
      EXPECT_EQ(end.status, 0);
    }
    EXPECT_EQ(fake::terminal().output, ended) << keys;
  }
}

// A terminal that takes no control sequences (TERM=dumb): blanks as wide as the prompt cover it.
TEST(Pager, ADumbTerminalGetsNoCursorMovement) {
  fake::reset().keys = "kq";
  fake::terminal().dumb = true;
  Pager pager(false);
  const std::string prompt{texts::kPrompt.bytes};
  const std::string erased = "\r" + std::string(16, ' ') + "\r";
  EXPECT_EQ(countLines(pager, 22), std::string(21, 'L') + prompt + erased + "L");
  EXPECT_EQ(fake::terminal().shownBefore, prompt);
  EXPECT_THROW(countLines(pager, 21), fake::RunEnded);
  EXPECT_EQ(fake::terminal().output, std::string(21, 'L') + prompt + erased + std::string(21, 'L') +
                                         prompt + erased + std::string{texts::kAbortText.bytes});
}

// What a stop and continue at the prompt writes again: the prompt.
TEST(Pager, TheWaitIsToldWhatItAnswers) {
  fake::reset().keys = "k";
  Pager pager(false);
  countLines(pager, 21);
  EXPECT_EQ(fake::terminal().shownBefore, kPromptShown);
}

TEST(Pager, APageFitsOnASmallScreen) {
  const struct {
    int rows;
    std::int64_t lines;
  } cases[] = {{0, 21},  {-1, 21}, {1, 1},   {2, 1},   {3, 1},  {4, 2},
               {15, 13}, {22, 20}, {23, 21}, {24, 21}, {60, 21}};
  for (const auto& c : cases) EXPECT_EQ(pageLinesFor(c.rows), c.lines) << c.rows;
}

// The size is looked at for every page, when it begins: a screen made smaller meanwhile gets
// smaller pages from the next on.
TEST(Pager, ThePageSizeFollowsTheScreen) {
  fake::reset().keys = "kkkkk";
  fake::terminal().rows = 15;
  Pager pager(false);
  const auto promptsAfter = [&pager](int lines) {
    countLines(pager, lines);
    return fake::terminal().keysRead;
  };
  EXPECT_EQ(promptsAfter(13), 1);
  fake::terminal().rows = 6;
  EXPECT_EQ(promptsAfter(13), 2);  // the page begun on 15 rows
  EXPECT_EQ(promptsAfter(4), 3);
  fake::terminal().rows = 0;
  EXPECT_EQ(promptsAfter(4), 4);
  EXPECT_EQ(promptsAfter(20), 4);
  EXPECT_EQ(promptsAfter(1), 5);
}

TEST(Pager, PagingOffNeverWaits) {
  fake::reset();
  Pager pager(true);
  EXPECT_EQ(countLines(pager, 100), std::string(100, 'L'));
  EXPECT_EQ(fake::terminal().keysRead, 0);
  EXPECT_EQ(pager.countedLines(), 100);
}

// Output to a file or a pipe: a prompt there would be seen by no one, and the key it waited for
// would be typed by no one.
TEST(Pager, NeverWaitsWhenTheOutputIsNoTerminal) {
  fake::reset().outputIsTerminal = false;
  fake::terminal().keys = "\x1b";
  Pager pager(false);
  EXPECT_EQ(countLines(pager, 100), std::string(100, 'L'));
  EXPECT_EQ(fake::terminal().keysRead, 0);
  EXPECT_EQ(pager.countedLines(), 100);
}

// Past 32,767 lines a count held in 16 bits would wrap, and its prompts would come after lines
// 32,776, 32,797 and on instead of 32,781, 32,802: each prompt is checked where it comes, not
// only how many there were (as many, by then).
TEST(Pager, CountNeverWraps) {
  fake::reset().keys = std::string(1600, 'k');
  Pager pager(false);
  for (int line = 1; line <= 33000; ++line) {
    pager.countLineThenWaitAtPageEnd();
    ASSERT_EQ(fake::terminal().keysRead, line / 21) << "after line " << line;
  }
  EXPECT_EQ(pager.countedLines(), 33000);
}

}  // namespace
}  // namespace pirsut
