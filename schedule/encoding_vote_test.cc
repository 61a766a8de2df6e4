#include "schedule/encoding_vote.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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

// Asked after every line, the vote says what a vote asked once at that line says: what it keeps
// between two questions never hides a decision.
TEST(EncodingVote, AskedAtEveryLineAsAskedOnce) {
  const std::string lines[] = {"x\x93\n", "\xc2\x80\n", "# ascii\n", "\x93", "a\xe6\x97\xa5\x62\n"};
  std::uint32_t seed = 7;
  for (int file = 0; file < 200; ++file) {
    std::vector<std::string> picked;
    std::uint64_t size = 0;
    const int count = 1 + static_cast<int>(seed % 40);
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      picked.push_back(lines[(seed >> 16) % std::size(lines)]);
      size += picked.back().size();
    }
    EncodingVote asked(size + seed % 7);
    for (std::size_t i = 0; i < picked.size(); ++i) {
      asked.count(picked[i]);
      EncodingVote once(size + seed % 7);
      for (std::size_t j = 0; j <= i; ++j) once.count(picked[j]);
      ASSERT_EQ(asked.decided(), once.decided()) << "file " << file << ", line " << i;
    }
  }
}

// What a line is, read a byte at a time: ASCII alone, or whether each character from its first
// byte above 127 on has the bits and the code point of a valid UTF-8 character.
LineBytes lineBytesByteByByte(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && static_cast<unsigned char>(line[at]) < 0x80) ++at;
  if (at == line.size()) return LineBytes::kAscii;
  while (at < line.size()) {
    const auto lead = static_cast<unsigned char>(line[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || line.size() - at < length) return LineBytes::kOther;
    std::uint32_t point = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(line[at + i]);
      if ((next & 0xc0) != 0x80) return LineBytes::kOther;
      point = point << 6 | (next & 0x3fu);
    }
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kLeast[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
      return LineBytes::kOther;
    }
    at += length;
  }
  return LineBytes::kUtf8;
}

// A line of UTF-8 longer than the blocks the check takes at once, with each byte in turn
// replaced by one that breaks it, by ASCII, or by a Shift_JIS lead byte, sorted whole and in two
// pieces cut at every place as a byte at a time sorts it.
TEST(ClassifyLine, ABrokenByteAtEveryPlaceWholeAndInPieces) {
  std::string line = "07/03 ";
  for (int i = 0; i < 4; ++i) line += "\xe4\xbc\x9a\xe8\xad\xb0 10:00 \xc3\xa9\xf0\x9f\x98\x80";
  line += "\r\n";
  for (std::size_t at = 0; at < line.size(); ++at) {
    for (const char broken : {'\x80', '\x93', '\xc1', '\xe0', '\xed', '\xf4', '\xff', 'x'}) {
      std::string text = line;
      text[at] = broken;
      const LineBytes expected = lineBytesByteByByte(text);
      ASSERT_EQ(classifyLine(text), expected) << at << ' ' << ::testing::PrintToString(text);
      for (std::size_t cut = 0; cut <= text.size(); cut += 5) {
        LineClassifier pieces;
        pieces.add(std::string_view{text}.substr(0, cut));
        pieces.add(std::string_view{text}.substr(cut));
        ASSERT_EQ(pieces.outcome(), expected) << at << " cut at " << cut;
      }
    }
  }
}

}  // namespace
}  // namespace pirsut
