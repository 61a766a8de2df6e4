#include "schedule/encoding_vote.h"

#include <gtest/gtest.h>

#include <string>

namespace pirsut {
namespace {

// The vote stops only where no lines that could follow would change its outcome: the bytes left
// after a Shift_JIS line of 3 bytes hold two lines of UTF-8 from 5 bytes on ("\xc2\x80\n" and a
// last "\xc2\x80"), and a Shift_JIS line needs 2 ("\x93\n") or, the last, 1.
TEST(EncodingVote, DecidedWhereTheRestCanNoLongerChangeIt) {
  const struct {
    std::string first;
    std::uint64_t rest;  // bytes of the file after the first line
    bool decided;
    TextEncoding outcome;
  } cases[] = {
      {"x\x93\n", 0, true, TextEncoding::kShiftJis},
      {"x\x93\n", 4, true, TextEncoding::kShiftJis},   // one line of UTF-8 at the most: a tie
      {"x\x93\n", 5, false, TextEncoding::kShiftJis},  // two could follow and outvote it
      {"x\xc2\x80\n", 0, true, TextEncoding::kUtf8},
      {"x\xc2\x80\n", 1, false, TextEncoding::kUtf8},  // one Shift_JIS byte ties it
      {"# ascii\n", 0, true, TextEncoding::kShiftJis},
      {"# ascii\n", 1, true, TextEncoding::kShiftJis},  // one byte is no UTF-8 character
      {"# ascii\n", 2, false, TextEncoding::kShiftJis},
  };
  for (const auto& c : cases) {
    EncodingVote vote(c.first.size() + c.rest);
    vote.count(c.first);
    EXPECT_EQ(vote.decided(), c.decided) << c.first << " + " << c.rest;
    EXPECT_EQ(vote.outcome(), c.outcome) << c.first << " + " << c.rest;
  }
  // And so it goes: two lines of UTF-8 in the bytes left turn the vote.
  EncodingVote vote(9);
  vote.count("x\x93\n");
  vote.count("\xc2\x80\n");
  EXPECT_FALSE(vote.decided());
  vote.count("\xc2\x80\n");
  EXPECT_TRUE(vote.decided());
  EXPECT_EQ(vote.outcome(), TextEncoding::kUtf8);
  EXPECT_FALSE(EncodingVote(0).decided());  // a size not known: to the end
}

}  // namespace
}  // namespace pirsut
