#include "app/pager.h"

#include <gtest/gtest.h>

#include "app/texts.h"
#include "terminal/console.h"
#include "terminal/fake_terminal.h"

namespace pirsut {
namespace {

const std::string kPromptLine = std::string{texts::kPrompt.bytes} + "\n";
// Up over the prompt, and its line erased.
const std::string kUpAndErase = "\x1bM\x1b[K";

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
  EXPECT_EQ(countLines(pager, 1), page + kPromptLine + kUpAndErase);
  EXPECT_EQ(fake::terminal().keysRead, 1);
  EXPECT_EQ(countLines(pager, 21),
            page + kPromptLine + kUpAndErase + page + kPromptLine + kUpAndErase);
  EXPECT_EQ(fake::terminal().keysRead, 2);
  EXPECT_EQ(pager.countedLines(), 42);
}

TEST(Pager, AnyKeyButEscapeGoesOn) {
  for (const std::string keys : {"a", "\x03", "\x0d", "\xff", ""}) {  // "" is the end of input
    fake::reset().keys = keys;
    Pager pager(false);
    countLines(pager, 22);
    EXPECT_EQ(fake::terminal().keysRead, 1);
    EXPECT_EQ(pager.countedLines(), 22);
  }
}

TEST(Pager, EscapeWritesTheAbortTextAndEndsTheRun) {
  fake::reset().keys = "\x1b[A";  // the first byte of a cursor key answers the prompt
  Pager pager(false);
  try {
    countLines(pager, 30);
    FAIL() << "the run went on";
  } catch (const fake::RunEnded& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(fake::terminal().output, std::string(21, 'L') + kPromptLine + kUpAndErase +
                                         std::string{texts::kAbortText.bytes});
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
