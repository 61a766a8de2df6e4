/*
 * Checks how ColourOnTerminal judges from written bytes whether a colour may still be on. A table
 * runs lists of writes through a fresh follower for each case; a separate test asks between
 * writing and follow, where the answer is more cautious.
 */
#include "terminal/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pirsut {
namespace {

// Whether the follower finds a colour on after `writes`, each written whole.
bool onAfter(const std::vector<std::string>& writes) {
  ColourOnTerminal colour;
  for (const std::string& bytes : writes) {
    // Announced first and followed once out, the order writeFollowed keeps around a real write.
    colour.writing(bytes);
    colour.follow(bytes);
  }
  return colour.mayBeOn();
}

TEST(ColourOnTerminal, FollowsTheColourOverWhatWasWritten) {
  const struct {
    const char* what;
    // Each string is one write, so "\x1b[3" and then "7mabc" must join into ESC [37m across two
    // follow calls.
    std::vector<std::string> writes;
    // True also covers doubt: after "abc\x1b" the sequence is unfinished, so a colour may be on.
    bool on;
  } cases[] = {
      {"nothing written", {}, false},
      {"plain text", {"abc\n"}, false},
      {"an entry's colour", {"        \x1b[37mabc"}, true},
      {"ended with ESC [m", {"\x1b[37mabc\x1b[m\n"}, false},
      {"ended with ESC [0m", {"\x1b[45mprompt\x1b[0m"}, false},
      {"ended with ESC [;m", {"\x1b[33m==\x1b[;m"}, false},
      {"a colour after a reset", {"\x1b[m\x1b[31m"}, true},
      {"ended in a later write", {"\x1b[37mabc", "def\x1b[m"}, false},
      {"the erase is no colour", {"\x1b[45mprompt\x1b[0m", "\r\x1b[K"}, false},
      {"the erase keeps a colour on", {"\x1b[37mabc", "\x1b[K"}, true},
      {"the reverse index keeps it off", {"\x1bM\x1b[K"}, false},
      {"a colour cut between writes", {"\x1b[3", "7mabc"}, true},
      {"a reset cut between writes", {"\x1b[37mabc\x1b[", "m"}, false},
      {"a write that ends in ESC", {"abc\x1b"}, true},
      {"a write that ends in ESC [", {"abc\x1b["}, true},
      {"an ESC that begins another sequence", {"\x1b\x1b[37m"}, true},
  };
  for (const auto& test : cases) EXPECT_EQ(onAfter(test.writes), test.on) << test.what;
}

// A handler that runs while a write is going out cannot know how far it came.
TEST(ColourOnTerminal, AWriteInProgressThatHoldsAnEscapeMayTurnAColourOn) {
  ColourOnTerminal colour;
  colour.writing("abc\x1b[m");
  EXPECT_TRUE(colour.mayBeOn());
  colour.follow("abc\x1b[m");
  EXPECT_FALSE(colour.mayBeOn());
  // Without an ESC in it, even an unfinished write leaves the colour off.
  colour.writing("abc\n");
  EXPECT_FALSE(colour.mayBeOn());
}

}  // namespace
}  // namespace pirsut
